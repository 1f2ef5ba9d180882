#!/usr/bin/python3
"""The real program on machines that are not set up for it: it works, or it says in
one line what is wrong and ends with exit status 1; never a crash, a hang or a
process that outlives it.

Usage: hostile.py PROGRAM [display | bus | address-space | destroyed]"""

import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile

from e2e import (SELECTION_TITLE, SHEET_TITLE, START_BUTTON, STEP_TIMEOUT, Failure, Session, expect, one_use,
                 run_atspi)

SKIPPED = 77  # ctest's SKIP_RETURN_CODE for this file's roads


def one_line(stderr, what, prefix="kakomon-saiten: "):
    """The program's whole complaint: one line, naming what is wrong."""
    lines = [line for line in stderr.splitlines() if line.strip()]
    expect(len(lines) == 1 and lines[0].startswith(prefix), f"{what}: one line on standard error (got {lines[:5]})")
    return lines[0]


def ended_with_one_line(code, stderr, what, names, prefix="kakomon-saiten: "):
    expect(code == 1, f"{what}: exit status 1 (got {code}{', a signal' if code < 0 else ''})")
    line = one_line(stderr, what, prefix)
    for word in names:
        expect(word in line, f"{what}: the line names {word!r}: {line}")


def run_alone(program, env, preexec=None):
    """Runs the program to its end (or kills it after a while): exit code and standard error."""
    with tempfile.TemporaryFile("w+") as err:
        app = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err,
                               preexec_fn=preexec)
        try:
            code = app.wait(timeout=STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            app.kill()
            app.wait()
            raise Failure("the program neither started nor ended (a hang)")
        err.seek(0)
        return code, err.read()


def launch_with_stderr(s, prefix=(), preexec=None):
    s.err = tempfile.TemporaryFile("w+")
    s.app = subprocess.Popen([*prefix, s.program], env=s.env, stdin=subprocess.DEVNULL, stderr=s.err,
                             preexec_fn=preexec)
    s.procs.append(s.app)


def stderr_of(s):
    s.err.seek(0)
    return s.err.read()


def dead_display():
    n = 987
    while os.path.exists(f"/tmp/.X11-unix/X{n}") or os.path.exists(f"/tmp/.X{n}-lock"):
        n += 1
    return f":{n}"


def run_display(program):
    """No display, a dead one, Wayland without a compositor, and a display Qt cannot paint on."""
    dead = dead_display()
    cases = (  # what, environment (None: unset), what the line must name
        ("no display", {"DISPLAY": None, "WAYLAND_DISPLAY": None, "QT_QPA_PLATFORM": None},
         ["DISPLAY is not set", "DISPLAY"]),
        ("a dead X display", {"DISPLAY": dead, "WAYLAND_DISPLAY": None, "QT_QPA_PLATFORM": None},
         [f'"{dead}"', "DISPLAY"]),
        ("Wayland without a compositor", {"DISPLAY": None, "WAYLAND_DISPLAY": None, "QT_QPA_PLATFORM": "wayland"},
         ['"wayland-0"', "WAYLAND_DISPLAY"]),
    )
    runtime = tempfile.mkdtemp(prefix="hostile-")  # empty: no compositor's socket in it
    os.chmod(runtime, 0o700)
    try:
        for what, changes, names in cases:
            env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
            for k, v in changes.items():
                env.pop(k, None) if v is None else env.__setitem__(k, v)
            code, stderr = run_alone(program, env)
            ended_with_one_line(code, stderr, what, names)
    finally:
        shutil.rmtree(runtime, ignore_errors=True)

    s = Session(program, depth=8)
    try:
        launch_with_stderr(s)
        s.wait("the program ends on an 8-bit display", lambda: s.app.poll() is not None)
        ended_with_one_line(s.app.returncode, stderr_of(s), "an 8-bit X display",
                            [f'"{s.env["DISPLAY"]}"', "8-bit", "24"])
    finally:
        s.close()


def processes_on(display):
    """Processes whose environment names this X display (what an autolaunched bus keeps)."""
    found = set()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if f"DISPLAY={display}".encode() in f.read().split(b"\0"):
                    found.add(int(pid))
        except OSError:
            pass
    return found


def tree(folder):
    if not os.path.isdir(folder):
        return []
    return sorted(os.path.relpath(os.path.join(d, n), folder) for d, ds, fs in os.walk(folder) for n in ds + fs)


def run_bus(program):
    """No session bus: no bus is launched, no program run, nothing written under HOME or
    XDG_RUNTIME_DIR, whether HOME is empty, missing or read-only."""
    root = os.geteuid() == 0
    for what in ("an empty HOME", "a missing HOME", "a read-only HOME"):
        s = Session(program, bus=False)
        homes = tempfile.mkdtemp(prefix="hostile-home-")
        home = os.path.join(homes, "home")
        if what != "a missing HOME":
            os.mkdir(home, 0o700)
        if what == "a read-only HOME":
            os.chmod(home, 0o500)
            if root:  # root writes into any folder whatever its mode; none may write into /proc
                print("note: as root, /proc stands for the read-only HOME")
                home = "/proc"
        for k in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"):
            s.env.pop(k, None)
        s.env["HOME"] = home
        s.env["ASAN_OPTIONS"] = ":".join(filter(None, [s.env.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
        own_home = home.startswith(homes)  # /proc changes by itself and takes no files
        before_home, before_runtime = tree(home) if own_home else [], tree(s.tmp)
        before = processes_on(s.env["DISPLAY"])
        log = os.path.join(homes, "exec.log")
        try:
            s.launch(("strace", "-f", "-qq", "-o", log, "-e", "trace=execve"))
            one_use(s)
            expect(s.app.returncode == 0, f"{what}: the program ends with exit code 0")
            execs = [line for line in open(log) if "execve(" in line and "= -1" not in line]
            expect(len(execs) == 1, f"{what}: the program runs no other program ({[e.strip() for e in execs][1:]})")
            stray = processes_on(s.env["DISPLAY"]) - before
            expect(not stray, f"{what}: no process outlives the program ({sorted(stray)})")
            if own_home:
                expect(tree(home) == before_home, f"{what}: nothing is written under HOME ({tree(home)[:5]})")
            expect(tree(s.tmp) == before_runtime,
                   f"{what}: nothing is written under XDG_RUNTIME_DIR ({tree(s.tmp)[:5]})")
        finally:
            for pid in processes_on(s.env["DISPLAY"]) - before:  # a launched bus, stopped by its PID
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            s.close()
            if own_home and os.path.isdir(home):
                os.chmod(home, 0o700)
            shutil.rmtree(homes, ignore_errors=True)


def run_user_bus(program):
    """The per-user bus in XDG_RUNTIME_DIR, with DBUS_SESSION_BUS_ADDRESS unset, is a
    bus all the same: a screen reader still reaches the program through it."""
    s = Session(program, bus=False)
    try:
        out = subprocess.run(["dbus-daemon", "--session", "--fork", f"--address=unix:path={s.tmp}/bus",
                              "--print-pid=1"], capture_output=True, text=True, env=s.env, timeout=STEP_TIMEOUT,
                             check=True)
        s.bus_pid = int(out.stdout.split()[0])
        s.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        run_atspi(s)
    finally:
        s.close()


def run_buses(program):
    run_bus(program)
    run_user_bus(program)


def sanitized(program):
    with open(program, "rb") as f:
        return b"__asan_init" in f.read()


def limit_address_space(kb):
    return lambda: resource.setrlimit(resource.RLIMIT_AS, (kb * 1024, kb * 1024))


def run_address_space(program):
    """Under an address-space limit (ulimit -v) the program works, or it says so at start."""
    if sanitized(program):
        print("SKIP: AddressSanitizer reserves terabytes of shadow address space, so no address-space limit can "
              "be tried on this build; the plain build runs this road")
        return SKIPPED
    for kb in (700000, 240000):
        s = Session(program)
        try:
            launch_with_stderr(s, preexec=limit_address_space(kb))
            one_use(s)
            expect(s.app.returncode == 0, f"ulimit -v {kb}: a whole use ends with exit code 0")
        finally:
            s.close()
    for kb in (180000, 110000):
        s = Session(program)
        try:
            launch_with_stderr(s, preexec=limit_address_space(kb))
            s.wait("the program ends", lambda: s.app.poll() is not None)
            ended_with_one_line(s.app.returncode, stderr_of(s), f"ulimit -v {kb}", ["ulimit -v"])
        finally:
            s.close()
    return 0


def destroy(s, wid):
    """What another X client can do to any window: destroy it."""
    s.d.create_resource_object("window", wid).destroy()
    s.d.sync()


def kill_client(s, wid):
    """What xkill does: the X server closes the connection of the window's client."""
    subprocess.run(["xdotool", "windowkill", str(wid)], env=s.env, timeout=STEP_TIMEOUT, check=True)


def run_destroyed(program):
    """Either window's X window destroyed by another client, shown or hidden: the program ends."""
    def selection(s):
        return s.shown(SELECTION_TITLE)

    def shown_sheet(s):
        s.click(s.shown(SELECTION_TITLE), START_BUTTON)
        s.wait("the sheet", lambda: s.shown(SHEET_TITLE))
        return s.shown(SHEET_TITLE)

    def hidden_sheet(s):
        sheet = shown_sheet(s)
        s.close_window(sheet)
        s.wait("the selection window returns", lambda: s.shown(SELECTION_TITLE))
        return s.find(SHEET_TITLE)

    cases = (  # what, which window, done how, what the line names, how it starts (Qt's own line for a lost link)
        ("the selection window destroyed", selection, destroy, ["destroyed"], "kakomon-saiten: "),
        ("the shown sheet destroyed", shown_sheet, destroy, ["destroyed"], "kakomon-saiten: "),
        ("the hidden sheet destroyed", hidden_sheet, destroy, ["destroyed"], "kakomon-saiten: "),
        ("the sheet's client killed", shown_sheet, kill_client, ["X11 connection"], ""),
    )
    for what, target, action, names, prefix in cases:
        s = Session(program)
        if action is kill_client:
            # Qt ends the program itself with exit(1) when the link breaks; what is still
            # allocated then is no leak, and LeakSanitizer's report is not the program's line.
            s.env["ASAN_OPTIONS"] = ":".join(filter(None, [s.env.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
        try:
            launch_with_stderr(s)
            s.wait("the selection window", lambda: s.shown(SELECTION_TITLE))
            wid = target(s)
            expect(wid is not None, f"{what}: the window has an X window")
            action(s, wid)
            s.wait(f"the program ends: {what}", lambda: s.app.poll() is not None)
            ended_with_one_line(s.app.returncode, stderr_of(s), what, names, prefix)
        finally:
            s.close()


def main():
    program = os.path.abspath(sys.argv[1])
    roads = {"display": run_display, "bus": run_buses, "address-space": run_address_space,
             "destroyed": run_destroyed}
    road = roads.get(sys.argv[2] if len(sys.argv) > 2 else "")
    if not road:
        print(__doc__)
        return 2
    try:
        result = road(program)
    except (Failure, subprocess.SubprocessError) as e:
        print(f"FAIL {sys.argv[2]}: {e}")
        return 1
    if result == SKIPPED:
        return SKIPPED
    print(f"PASS {sys.argv[2]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

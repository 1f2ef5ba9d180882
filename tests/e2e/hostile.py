#!/usr/bin/python3
"""The real program on machines that are not set up for it: it works, or it says in
one line what is wrong and ends with exit status 1; never a crash, a hang or a
process that outlives it.

Usage: hostile.py PROGRAM [display | authorisation | bus | silent-bus | streams | threads | settings | messages |
                          address-space | destroyed]"""

import os
import re
import resource
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile

from e2e import (SELECTION_TITLE, SHEET_TITLE, START_BUTTON, STEP_TIMEOUT, Failure, Session, expect, one_use,
                 run_atspi)

SKIPPED = 77  # ctest's SKIP_RETURN_CODE for this file's roads


def one_line(stderr, what):
    """The program's whole complaint: one line, naming what is wrong."""
    lines = [line for line in stderr.splitlines() if line.strip()]
    expect(len(lines) == 1 and lines[0].startswith("kakomon-saiten: "),
           f"{what}: one line on standard error (got {lines[:5]})")
    return lines[0]


def ended_with_one_line(code, stderr, what, names):
    expect(code == 1, f"{what}: exit status 1 (got {code}{', a signal' if code < 0 else ''})")
    line = one_line(stderr, what)
    for word in names:
        expect(word in line, f"{what}: the line names {word!r}: {line}")
    return line


def window_size(s, wid):
    g = s.d.create_resource_object("window", wid).get_geometry()
    return g.width, g.height


def works(s, what):
    """The selection window at its designed size, and a whole use that ends with exit code 0."""
    s.wait(f"{what}: the selection window", lambda: s.shown(SELECTION_TITLE))
    size = window_size(s, s.shown(SELECTION_TITLE))
    expect(size == (442, 270), f"{what}: the selection window at its normal size (got {size[0]} x {size[1]})")
    one_use(s)
    said = stderr_of(s).strip().splitlines()[-60:] if s.app.returncode and hasattr(s, "err") else []
    expect(s.app.returncode == 0, f"{what}: a whole use ends with exit code 0 (got {s.app.returncode}{said or ''})")


def works_or_refuses(s, what, names):
    """Either the program works, or it ends with exit status 1 and one line naming `names`: never a hang."""
    s.wait(f"{what}: the selection window, or the program ends",
           lambda: s.app.poll() is not None or s.shown(SELECTION_TITLE))
    if s.app.poll() is None:
        works(s, what)
        lines = [line for line in stderr_of(s).splitlines() if line.strip()]
        expect(len(lines) <= 1 and all(line.startswith("kakomon-saiten: ") for line in lines),
               f"{what}: at most the program's one line on standard error (got {lines[:5]})")
    else:
        ended_with_one_line(s.app.returncode, stderr_of(s), what, names)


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


def launch_with_stderr(s, prefix=(), preexec=None, args=()):
    s.err = tempfile.TemporaryFile("w+")
    s.app = subprocess.Popen([*prefix, s.program, *args], env=s.env, stdin=subprocess.DEVNULL, stderr=s.err,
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
            line = ended_with_one_line(code, stderr, what, names)
            expect("refused" not in line, f"{what}: no server there is not a refusal: {line}")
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


def write_cookie(path, cookie):
    """An Xauthority file with one MIT-MAGIC-COOKIE-1 for this host's local displays, whatever their number."""
    def field(data):
        return struct.pack(">H", len(data)) + data
    family_local = 256
    with open(path, "wb") as f:
        f.write(struct.pack(">H", family_local) + field(socket.gethostname().encode()) + field(b"") +
                field(b"MIT-MAGIC-COOKIE-1") + field(cookie))


def run_authorisation(program):
    """An X server that lets in only the holders of its cookie: with the cookie the program works;
    without it (a stale XAUTHORITY, a wrong cookie, none at all) one line says that the server
    refused and what to do, and Xlib's own line is held back."""
    keys = tempfile.mkdtemp(prefix="hostile-auth-")
    good, wrong, home = (os.path.join(keys, n) for n in ("good", "wrong", "home"))
    write_cookie(good, bytes(range(16)))
    write_cookie(wrong, bytes(range(16, 32)))
    os.mkdir(home, 0o700)
    cases = (  # what, XAUTHORITY (None: unset, with an empty HOME), what the line must name besides
        ("the server's cookie", good, None),
        ("a stale XAUTHORITY", os.path.join(keys, "gone"), ['"' + os.path.join(keys, "gone") + '"']),
        ("a wrong cookie", wrong, ["MIT-MAGIC-COOKIE-1"]),
        ("no cookie at all", None, ["XAUTHORITY is not set"]),
    )
    outer = os.environ.get("XAUTHORITY")
    os.environ["XAUTHORITY"] = good  # this script's own X connection
    try:
        for what, xauthority, names in cases:
            s = Session(program, server_args=("-auth", good))
            try:
                s.env.pop("XAUTHORITY", None) if xauthority is None else s.env.__setitem__("XAUTHORITY", xauthority)
                s.env["HOME"] = home
                launch_with_stderr(s)
                if names is None:
                    works(s, what)
                    continue
                s.wait(f"{what}: the program ends", lambda: s.app.poll() is not None)
                ended_with_one_line(s.app.returncode, stderr_of(s), what,
                                    ["refused", f'"{s.env["DISPLAY"]}"', "XAUTHORITY", "xhost", *names])
            finally:
                s.close()
    finally:
        os.environ.pop("XAUTHORITY") if outer is None else os.environ.__setitem__("XAUTHORITY", outer)
        shutil.rmtree(keys, ignore_errors=True)


def silent_socket(path):
    """A Unix socket that takes connections and never answers: a hung bus."""
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.bind(path)
    sock.listen()
    return sock


def run_silent_bus(program):
    """A session bus, or accessibility bus, that takes the connection and never answers: the program
    works without it and says so in one line."""
    cases = (  # what, the variable that names the hung bus (None: the per-user bus of XDG_RUNTIME_DIR),
        # whether its socket has an abstract name instead of a path, what the line names
        ("a hung session bus", "DBUS_SESSION_BUS_ADDRESS", False, "session bus"),
        ("a hung session bus of an abstract name", "DBUS_SESSION_BUS_ADDRESS", True, "session bus"),
        ("a hung per-user bus", None, False, "session bus"),
        ("a hung accessibility bus", "AT_SPI_BUS_ADDRESS", False, "accessibility bus"),
    )
    for what, variable, abstract, named in cases:
        s = Session(program, bus=variable == "AT_SPI_BUS_ADDRESS")
        path = os.path.join(s.tmp, "bus")
        sock = silent_socket("\0" + path if abstract else path)
        try:
            if variable:
                s.env[variable] = f"unix:{'abstract' if abstract else 'path'}={path}"
            else:
                s.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
            launch_with_stderr(s)
            works(s, what)
            line = one_line(stderr_of(s), what)
            expect(named in line and "screen readers" in line, f"{what}: the line names the {named}: {line}")
        finally:
            sock.close()
            s.close()


def closing(*fds):
    return lambda: [os.close(fd) for fd in fds]


def run_streams(program):
    """Standard streams closed at start while Qt has something to warn about: the program works,
    with each closed stream on /dev/null."""
    cases = (  # what, streams closed, changes to the environment (None: unset)
        ("standard error closed, XDG_RUNTIME_DIR unset", (2,), {"XDG_RUNTIME_DIR": None}),
        ("standard error closed, an unknown style", (2,), {"QT_STYLE_OVERRIDE": "no-such-style"}),
        ("all three closed, an unknown style", (0, 1, 2), {"QT_STYLE_OVERRIDE": "no-such-style"}),
    )
    for what, fds, changes in cases:
        s = Session(program)
        try:
            for k, v in changes.items():
                s.env.pop(k, None) if v is None else s.env.__setitem__(k, v)
            s.app = subprocess.Popen([s.program], env=s.env, preexec_fn=closing(*fds))
            s.procs.append(s.app)
            s.wait(f"{what}: the selection window", lambda: s.shown(SELECTION_TITLE))
            # Not a file the program opened since: whatever is written to the stream lands nowhere.
            opened = {fd: os.readlink(f"/proc/{s.app.pid}/fd/{fd}") for fd in fds}
            expect(all(path == "/dev/null" for path in opened.values()),
                   f"{what}: the closed streams are /dev/null (got {opened})")
            works(s, what)
        finally:
            s.close()


def limit_processes(n, uid):
    def limit():
        if uid is not None:  # root is not held to the limit: a user of its own is
            os.setgroups([])
            os.setgid(uid)
            os.setuid(uid)
        resource.setrlimit(resource.RLIMIT_NPROC, (n, n))
    return limit


def run_threads(program):
    """Too low a limit on processes (ulimit -u), wherever the first thread fails: one line, or it works."""
    uid = 40000 + os.getpid() % 20000 if os.geteuid() == 0 else None  # no other process counts against it
    for n in (1, 2, 3, 4, 6):
        s = Session(program)
        try:
            if uid is not None:
                os.chown(s.tmp, uid, uid)
            s.env["HOME"] = s.tmp
            launch_with_stderr(s, preexec=limit_processes(n, uid))
            works_or_refuses(s, f"ulimit -u {n}", ["ulimit -u"])
        finally:
            s.close()


def run_settings(program):
    """Qt settings a user may have made globally: a platform that shows no window on the desktop is
    refused in one line; a scale Qt cannot show the windows at is ignored or refused."""
    # (The command line reaches no Qt option at all: e2e.settings.arguments.)
    platforms = (  # what, QT_QPA_PLATFORM
        ("offscreen", "offscreen"),
        ("minimal", "minimal"),
        ("eglfs", "eglfs"),
        ("vnc", "vnc:addr=127.0.0.1"),  # if it opened one, a port on this machine alone
        ("linuxfb", "linuxfb"),
        ("offscreen after xcb", "xcb;offscreen"),
    )
    for what, platform in platforms:
        s = Session(program)
        try:
            s.env["QT_QPA_PLATFORM"] = platform
            launch_with_stderr(s)
            s.wait(f"the platform {what}: the program ends", lambda: s.app.poll() is not None)
            ended_with_one_line(s.app.returncode, stderr_of(s), f"the platform {what}",
                                [f'"{what.split()[0]}"', "xcb", "wayland", "QT_QPA_PLATFORM"])
        finally:
            s.close()
    for what, changes in (("xcb by name", {"QT_QPA_PLATFORM": "xcb"}), ("Wayland first, then xcb",
                                                                       {"QT_QPA_PLATFORM": "wayland;xcb"})):
        s = Session(program)
        try:
            s.env.update(changes)
            s.env["WAYLAND_DISPLAY"] = "no-such-compositor"
            launch_with_stderr(s)
            works(s, what)
        finally:
            s.close()
    scales = [("QT_SCALE_FACTOR", v) for v in ("0", "0.0001", "-1", "nan", "1000")]
    for variable, value in [*scales, ("QT_SCREEN_SCALE_FACTORS", "0.0001")]:
        s = Session(program)
        try:
            s.env[variable] = value
            launch_with_stderr(s)
            works_or_refuses(s, f"{variable}={value}", [variable])
        finally:
            s.close()


def run_messages(program):
    """What Qt says while the program opens the display is passed on as Qt writes it, also in
    the fields of a user's QT_MESSAGE_PATTERN."""
    style = "QApplication: invalid style override 'no-such-style' passed, ignoring it."
    cases = (  # what, QT_MESSAGE_PATTERN (None: Qt's own), how Qt writes the warning
        ("Qt's own pattern", None, re.escape(style)),
        # Qt writes a file or function it does not know as "unknown", never as nothing.
        ("a pattern with file and function", "[%{file}|%{function}] %{message}",
         r"\[[^|\]]+\|[^|\]]+\] " + re.escape(style)),
    )
    for what, pattern, written in cases:
        s = Session(program)
        try:
            s.env["QT_STYLE_OVERRIDE"] = "no-such-style"
            if pattern:
                s.env["QT_MESSAGE_PATTERN"] = pattern
            launch_with_stderr(s)
            works(s, what)
            lines = stderr_of(s).splitlines()
            expect(lines and re.fullmatch(written, lines[0]), f"{what}: Qt's warning as Qt writes it (got {lines[:2]})")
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


def end_server(s, wid):
    """What a logout does to the X server under a running program."""
    s.procs[0].kill()
    s.procs[0].wait()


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

    cases = (  # what, which window, done how, what the line names
        ("the selection window destroyed", selection, destroy, ["destroyed"]),
        ("the shown sheet destroyed", shown_sheet, destroy, ["destroyed"]),
        ("the hidden sheet destroyed", hidden_sheet, destroy, ["destroyed"]),
        ("the sheet's client killed", shown_sheet, kill_client, ["lost the connection", "X server"]),
        ("the X server ended", shown_sheet, end_server, ["lost the connection", "X server"]),
    )
    for what, target, action, names in cases:
        s = Session(program)
        if action in (kill_client, end_server):
            # The program ends at once when the link breaks; what is still allocated then
            # is no leak, and LeakSanitizer's report is not the program's line.
            s.env["ASAN_OPTIONS"] = ":".join(filter(None, [s.env.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
        try:
            launch_with_stderr(s)
            s.wait("the selection window", lambda: s.shown(SELECTION_TITLE))
            wid = target(s)
            expect(wid is not None, f"{what}: the window has an X window")
            action(s, wid)
            s.wait(f"the program ends: {what}", lambda: s.app.poll() is not None)
            ended_with_one_line(s.app.returncode, stderr_of(s), what, names)
        finally:
            s.close()


def main():
    program = os.path.abspath(sys.argv[1])
    roads = {"display": run_display, "authorisation": run_authorisation, "bus": run_buses,
             "silent-bus": run_silent_bus, "streams": run_streams, "threads": run_threads, "settings": run_settings,
             "messages": run_messages, "address-space": run_address_space, "destroyed": run_destroyed}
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

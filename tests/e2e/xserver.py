#!/usr/bin/python3
"""The real program and its X server under Xvfb.

Usage: xserver.py PROGRAM [dies-at-start RUNS | wm-name]

dies-at-start: the X server killed 0 to 40 ms after the program opened its connection,
    RUNS times, then once while each window is shown: each run ends with exit status 1
    and the program's one line, never a crash.
wm-name: under the C, POSIX, C.UTF-8, EUC-JP and Shift_JIS locales (the Japanese ones
    made for the test from the machine's locale sources), WM_NAME of both windows
    reads as their title."""

import os
import re
import random
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import SELECTION_TITLE, SHEET_TITLE, START_BUTTON, STEP_TIMEOUT, Failure, Session, expect  # noqa: E402
from Xlib import X  # noqa: E402


def run_dies_at_start(program, runs):
    seen, bad = {}, 0
    for i in range(runs):
        s = Session(program)
        try:
            xvfb = s.procs[0]
            clients = lambda: len(os.listdir(f"/proc/{xvfb.pid}/fd"))  # noqa: E731
            before = clients()
            err = tempfile.TemporaryFile("w+")
            # Qt's own exit on a broken connection leaves its objects allocated: no leak.
            s.env["ASAN_OPTIONS"] = ":".join(filter(None, [s.env.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
            s.app = subprocess.Popen([program], env=s.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=err)
            s.procs.append(s.app)
            deadline = time.monotonic() + STEP_TIMEOUT
            while clients() <= before and time.monotonic() < deadline:  # the program's connection
                time.sleep(0.0005)
            time.sleep(random.uniform(0, 0.040))
            xvfb.kill()
            xvfb.wait()
            try:
                code = s.app.wait(timeout=STEP_TIMEOUT)
            except subprocess.TimeoutExpired:
                code = "no end"
            err.seek(0)
            lines = [line for line in err.read().splitlines() if line.strip()]
            good = code == 1 and len(lines) == 1 and lines[0].startswith("kakomon-saiten: ")
            bad += not good
            what = (f"exit status {code}{' (a signal)' if isinstance(code, int) and code < 0 else ''}, "
                    f"{len(lines)} line(s): {lines[0].split(';')[0].replace(s.env['DISPLAY'], ':N') if lines else ''}")
            seen[what] = seen.get(what, 0) + 1
        finally:
            s.close()
    for what, count in sorted(seen.items(), key=lambda kv: -kv[1]):
        print(f"  {count:3} x {what}")
    expect(not bad, f"{runs} runs, each ended with exit status 1 and the program's one line ({bad} did not)")
    for moment, reach in (("the selection window shown", lambda s: None),
                          ("the sheet shown", lambda s: s.click(s.shown(SELECTION_TITLE), START_BUTTON) or
                           s.wait("the sheet", lambda: s.shown(SHEET_TITLE)))):
        s = Session(program)
        try:
            s.env["ASAN_OPTIONS"] = ":".join(filter(None, [s.env.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
            err = tempfile.TemporaryFile("w+")
            s.app = subprocess.Popen([program], env=s.env, stdin=subprocess.DEVNULL, stderr=err)
            s.procs.append(s.app)
            s.wait("the selection window", lambda: s.shown(SELECTION_TITLE))
            reach(s)
            s.procs[0].kill()
            s.procs[0].wait()
            s.wait("the program ends", lambda: s.app.poll() is not None)
            err.seek(0)
            lines = [line for line in err.read().splitlines() if line.strip()]
            expect(s.app.returncode == 1 and len(lines) == 1 and lines[0].startswith("kakomon-saiten: "),
                   f"the X server killed with {moment}: exit status 1 and one line "
                   f"(got {s.app.returncode}, {lines[:3]})")
        finally:
            s.close()


def decode_compound_text(s, wid):
    """What Xlib reads in the window's WM_NAME, through xprop in a UTF-8 locale: compound
    text may designate any of its character sets (Xlib's own converter picks GB 2312 for
    kanji under the C locale), and a window manager reads it through Xlib too."""
    env = {k: v for k, v in s.env.items() if not k.startswith("LC_") and k not in ("LANG", "LOCPATH")}
    env["LC_ALL"] = "C.UTF-8"
    out = subprocess.run(["xprop", "-id", str(wid), "-notype", "WM_NAME"], env=env, capture_output=True,
                         text=True, timeout=10).stdout.strip()
    m = re.fullmatch(r'WM_NAME = "(.*)"', out)
    return m.group(1).replace('\\"', '"').replace("\\\\", "\\") if m else out


def wm_name(s, wid):
    w = s.d.create_resource_object("window", wid)
    prop = w.get_full_property(s.d.intern_atom("WM_NAME"), X.AnyPropertyType)
    kind = s.d.get_atom_name(prop.property_type)
    data = bytes(prop.value)
    text = {"STRING": lambda: data.decode("latin-1"), "UTF8_STRING": lambda: data.decode("utf-8", "replace"),
            "COMPOUND_TEXT": lambda: decode_compound_text(s, wid)}.get(kind, lambda: repr(data))()
    return kind, data, text


def locales(folder):
    """The locales to try, the Japanese ones made into `folder` (LOCPATH) when the machine can."""
    found = [("LANG=C", {"LANG": "C"}), ("LC_ALL=POSIX", {"LC_ALL": "POSIX"}),
             ("C.UTF-8", {"LANG": "C.UTF-8"})]
    for name, charmap in (("ja_JP.EUC-JP", "EUC-JP"), ("ja_JP.SJIS", "SHIFT_JIS")):
        made = subprocess.run(["localedef", "-c", "--no-warnings=ascii", "-i", "ja_JP", "-f", charmap,
                               os.path.join(folder, name)], capture_output=True, text=True)
        if os.path.isdir(os.path.join(folder, name)):
            found.append((name, {"LC_ALL": name, "LOCPATH": folder}))
        else:
            print(f"note: {name} cannot be made here ({made.stderr.strip()[:100]}); not tried")
    return found


def run_wm_name(program):
    folder = tempfile.mkdtemp(prefix="locales-")
    failed = []
    try:
        for what, env in locales(folder):
            s = Session(program)
            for k in ("LANG", "LC_ALL", "LC_CTYPE", "LANGUAGE"):
                s.env.pop(k, None)
            s.env.update(env)
            try:
                s.launch()
                s.wait("the selection window", lambda: s.shown(SELECTION_TITLE))
                form1 = s.shown(SELECTION_TITLE)
                s.click(form1, START_BUTTON)
                s.wait("the sheet", lambda: s.shown(SHEET_TITLE))
                for title, wid in ((SELECTION_TITLE, form1), (SHEET_TITLE, s.shown(SHEET_TITLE))):
                    kind, data, text = wm_name(s, wid)
                    ok = text == title
                    print(f"{'ok' if ok else 'FAIL'}: {what}: WM_NAME of {title}: {kind} {data[:24]!r}... reads {text!r}")
                    if not ok:
                        failed.append(f"{what} {title}")
            finally:
                s.close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    if failed:
        raise Failure(f"WM_NAME does not read as the title: {failed}")


def main():
    program = os.path.abspath(sys.argv[1])
    mode = sys.argv[2] if len(sys.argv) > 2 else ""
    try:
        if mode == "dies-at-start":
            run_dies_at_start(program, int(sys.argv[3]) if len(sys.argv) > 3 else 40)
        elif mode == "wm-name":
            run_wm_name(program)
        else:
            print(__doc__)
            return 2
    except (Failure, subprocess.SubprocessError) as e:
        print(f"FAIL {mode}: {e}")
        return 1
    print(f"PASS {mode}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""What a person sees: on a real X server (Xvfb) under a window manager (openbox) at
1366 x 768, the time from the release of a click on the start button to the first
screen grab that equals the settled sheet, for the sheet's first show and later shows,
and from the process's start to the selection window's complete first picture (its
focus mark included). The program, the same design built of stock widgets, and the
floor (a window of the selection window's size with Japanese text, whose button shows a
bare window of the sheet's size) run alternately, one process each per round, so that
the machine's drift affects all alike.

Usage: onscreen.py PROGRAM UI_BENCH_BINARY [ROUNDS]"""

import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from e2e import SELECTION_TITLE, SHEET_TITLE, START_BUTTON, Session  # noqa: E402
from Xlib import X  # noqa: E402
from Xlib.ext import xtest  # noqa: E402

LATER_SHOWS = 3
READING = 1.0  # seconds a user looks at a window before pressing; the idle build runs then
SETTLED = 1.5  # after which a window's picture no longer changes
GRAB_LIMIT = 3.0


def grab(s, wid, size):
    w = s.d.create_resource_object("window", wid)
    g = w.get_geometry()
    return w.get_image(0, 0, min(size[0], g.width), min(size[1], g.height), X.ZPixmap, 0xFFFFFFFF).data


def grabs_until(s, wid_of, size, limit):
    """Screen grabs of the window as fast as the server gives them, with the time each
    reply arrived, until `limit` seconds have passed."""
    out, end = [], time.monotonic() + limit
    wid = None
    while time.monotonic() < end:
        wid = wid or wid_of()
        if wid is None:
            time.sleep(0.001)
            continue
        try:
            data = grab(s, wid, size)
        except Exception:  # not mapped yet
            continue
        out.append((time.monotonic(), data))
    return wid, out


def first_complete(grabs, t0):
    """Milliseconds from t0 to the first grab equal to the last, settled one."""
    final = grabs[-1][1]
    for t, data in grabs:
        if data == final:
            return (t - t0) * 1e3
    return None


def release_click(s, x, y):
    s.d.xtest_fake_input(X.MotionNotify, x=x, y=y)
    s.d.xtest_fake_input(X.ButtonPress, 1)
    s.d.sync()
    time.sleep(0.03)
    s.d.xtest_fake_input(X.ButtonRelease, 1)
    s.d.sync()
    return time.monotonic()


def one_round(s, command, results):
    t_start = time.monotonic()
    s.app = subprocess.Popen(command, env=s.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    s.procs.append(s.app)
    selection, grabs = grabs_until(s, lambda: s.shown(SELECTION_TITLE), (442, 270), SETTLED + 0.5)
    results.setdefault("selection_complete", []).append(first_complete(grabs, t_start))
    time.sleep(READING)
    for show in range(1 + LATER_SHOWS):
        x0, y0 = s.origin(selection)
        t0 = release_click(s, x0 + START_BUTTON[0], y0 + START_BUTTON[1])
        sheet, grabs = grabs_until(s, lambda: s.shown(SHEET_TITLE), (1070, 651), SETTLED)
        results.setdefault("first_show" if show == 0 else "later_show", []).append(first_complete(grabs, t0))
        time.sleep(READING)
        s.close_window(sheet)
        s.wait("the selection window back", lambda: s.shown(SELECTION_TITLE))
        time.sleep(READING)
    s.close_window(s.shown(SELECTION_TITLE))
    s.app.wait(timeout=10)


def main():
    program, bench = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    s = Session(program, screen="1366x768")
    try:
        s.procs.append(subprocess.Popen(["openbox", "--sm-disable"], env=s.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL))
        s.app = s.procs[-1]
        s.wait("the window manager", lambda: s.root.get_full_property(
            s.d.intern_atom("_NET_SUPPORTING_WM_CHECK"), X.AnyPropertyType) is not None)
        kinds = {"program": [program], "stock": [bench, "onscreen", "stock"], "floor": [bench, "onscreen", "floor"]}
        results = {k: {} for k in kinds}
        for r in range(rounds):
            order = list(kinds) if r % 2 == 0 else list(reversed(kinds))
            for kind in order:
                one_round(s, kinds[kind], results[kind])
    finally:
        s.close()
    print(f"on screen, openbox on Xvfb 1366x768, {rounds} rounds; median ms (min-max), and against the floor")
    for span in ("selection_complete", "first_show", "later_show"):
        floor = statistics.median(v for v in results["floor"][span] if v is not None)
        for kind in kinds:
            values = [v for v in results[kind][span] if v is not None]
            missed = len(results[kind][span]) - len(values)
            med = statistics.median(values)
            print(f"{span:<20} {kind:<8} {med:7.1f} ({min(values):6.1f}-{max(values):6.1f})  {med / floor:5.2f}x"
                  + (f"  {missed} never settled" if missed else ""))


if __name__ == "__main__":
    main()

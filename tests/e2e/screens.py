#!/usr/bin/python3
"""The real program while its screen shrinks under it, as when a laptop's large
external monitor is unplugged: each window whose frame no longer lies inside the
work area is brought inside it (moved first, shrunk only where it cannot fit), the
sheet scrolls to every part, and a place the user chose stays while it is reachable.

Usage: screens.py PROGRAM WINDOW_MANAGER CHANGE SHEET
  WINDOW_MANAGER: one of desktops.py's
  CHANGE: mode (the output takes a smaller mode), fb (the screen's size alone
          shrinks, which leaves the output without a place on it) or monitor (the
          right one of two monitors side by side goes)
  SHEET: shown or hidden at the change"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktops import WINDOW_MANAGERS, Desktop, check_reachable, fitted  # noqa: E402
from e2e import SELECTION_TITLE, SHEET_TITLE, START_BUTTON, STEP_TIMEOUT, Failure, expect, run_in  # noqa: E402

LARGE, SMALL = "1920x1080", (1024, 768)
# Two monitors of 1280 x 1080 side by side, as RandR's monitors (Qt's screens).
MONITORS = "2560x1080"
LEFT, RIGHT = ("left", "1280/340x1080/290+0+0", "screen"), ("right", "1280/340x1080/290+1280+0", "none")
SMALL_MODE = ["1024x768", "63.50", "1024", "1072", "1176", "1328", "768", "771", "775", "798", "-hsync", "+vsync"]


def xrandr(s, *args):
    out = subprocess.run(["xrandr", *args], env=s.env, capture_output=True, text=True, timeout=STEP_TIMEOUT)
    return out.returncode, out.stdout + out.stderr


def reach(s):
    """The work area of the screen left: the desktop's, within the left monitor where there were two."""
    ax, ay, aw, ah = s.work_area()
    if s.monitors:
        aw = min(ax + aw, 1280) - ax
    return ax, ay, aw, ah


def shrink(s, change):
    if change == "monitor":
        code, out = xrandr(s, "--delmonitor", RIGHT[0])
        if code:
            raise Failure(f"xrandr could not remove the right monitor: {out}")
        print("the right monitor went")
        return
    if change == "mode":
        code, out = xrandr(s, "--output", "screen", "--mode", SMALL_MODE[0])
        if code:
            raise Failure(f"xrandr could not change the mode: {out}")
    else:
        # Xvfb's one output is larger than the new size: xrandr takes it off the screen
        # and fails to put it back, and the screen has no output left.
        xrandr(s, "--fb", f"{SMALL[0]}x{SMALL[1]}")
    s.width, s.height = SMALL
    s.wait("the work area shrinks", lambda: s.work_area()[2:] == SMALL)
    print(f"the screen shrank to {SMALL[0]}x{SMALL[1]} ({change})")


def move_by_user(s, wid, at, what):
    before = s.frame(wid)
    subprocess.run(["xdotool", "windowmove", str(wid), str(at[0]), str(at[1])], env=s.env, timeout=STEP_TIMEOUT,
                   check=True)
    s.wait(f"the user moves the {what}", lambda: s.frame(wid) != before)
    frame = s.settled(wid, f"the moved {what} stands still")
    print(f"the user moved the {what} to {frame}")
    return frame


def check_brought_inside(s, wid, before, what):
    """Waits until the window's frame stands where `before` fits into the work area."""
    want = fitted(reach(s), before)
    last = [None]

    def inside():
        last[0] = s.settled(wid, f"the {what} stands still")
        return all(abs(a - b) <= 1 for a, b in zip(last[0], want))
    try:
        s.wait(f"the {what} is brought inside the work area", inside)
    except Failure:
        pass
    expect(all(abs(a - b) <= 1 for a, b in zip(last[0], want)),
           f"the {what}'s frame {before} is brought inside the work area {reach(s)}: "
           f"{want} (now {last[0]})")
    return last[0]


def open_sheet(s, form1):
    s.click(form1, START_BUTTON)
    sheet = s.window(SHEET_TITLE, "the sheet")
    s.wait("the selection window hides", lambda: not s.shown(SELECTION_TITLE))
    frame = s.settled(sheet, "the sheet stands still")
    s.wait("the sheet is drawn", lambda: s.pixels(sheet, (0, 300, 300, 100)).count((128, 128, 128)) > 1000)
    return sheet, frame


def close_sheet(s, sheet):
    s.close_by_manager(sheet)
    form1 = s.window(SELECTION_TITLE, "the selection window returns")
    return form1, s.settled(form1, "the selection window stands still")


def run(s, change, sheet_shown):
    s.monitors = change == "monitor"
    if s.monitors:
        for monitor in LEFT, RIGHT:
            code, out = xrandr(s, "--setmonitor", *monitor)
            if code:
                raise Failure(f"xrandr could not set the monitor {monitor[0]}: {out}")
    else:
        code, out = xrandr(s, "--newmode", *SMALL_MODE)
        if not code:
            code, out = xrandr(s, "--addmode", "screen", SMALL_MODE[0])
        if code:
            raise Failure(f"xrandr could not add the small mode: {out}")
    s.launch()
    form1 = s.window(SELECTION_TITLE, "the selection window")
    s.settled(form1, "the selection window stands still")

    if sheet_shown:
        # The selection window where the user put it, still on the small screen.
        chosen = move_by_user(s, form1, (100, 60), "selection window")
        sheet, frame = open_sheet(s, form1)
        if s.monitors:  # the sheet's first place is on the left monitor: the user takes it right
            frame = move_by_user(s, sheet, (1500, 200), "sheet")
        shrink(s, change)
        now = check_brought_inside(s, sheet, frame, "sheet")
        check_reachable(s, sheet)
        print("ok: the sheet scrolls to its last rows and columns")
        form1, back = close_sheet(s, sheet)
        expect(back == chosen, f"the selection window comes back where the user put it {chosen} (now {back})")
        sheet, again = open_sheet(s, form1)
        expect(again == now, f"the sheet comes back where it was brought {now} (now {again})")
    else:
        # Both windows where the user put them, reachable on the large screen only.
        sheet, _ = open_sheet(s, form1)
        frame = move_by_user(s, sheet, (800, 400), "sheet")
        form1, _ = close_sheet(s, sheet)
        place = move_by_user(s, form1, (1400, 750), "selection window")
        shrink(s, change)
        check_brought_inside(s, form1, place, "selection window")
        sheet, again = open_sheet(s, form1)
        want = fitted(reach(s), frame)
        expect(all(abs(a - b) <= 1 for a, b in zip(again, want)),
               f"the sheet, hidden at the change, shows again inside the work area: {want} (now {again})")
        check_reachable(s, sheet)
        print("ok: the sheet scrolls to its last rows and columns")
    form1, _ = close_sheet(s, sheet)
    s.close_by_manager(form1)
    s.wait("the program ends", lambda: s.app.poll() is not None)
    expect(s.app.returncode == 0, f"the program ends with exit code 0 (got {s.app.returncode})")


def main():
    if len(sys.argv) != 5 or sys.argv[2] not in WINDOW_MANAGERS or sys.argv[3] not in ("mode", "fb", "monitor") \
            or sys.argv[4] not in ("shown", "hidden"):
        print(__doc__)
        return 2
    program, manager, change, sheet = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    s = Desktop(program, manager, MONITORS if change == "monitor" else LARGE)
    return run_in(s, f"{manager}, {change} shrink, sheet {sheet}", lambda s: run(s, change, sheet == "shown"))


if __name__ == "__main__":
    sys.exit(main())

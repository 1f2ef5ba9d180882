#!/usr/bin/python3
"""The rest of a gesture at a hand-over between the two windows, by real input under
Xvfb: of a double-click on 選択して開始, of Space pressed twice quickly on it, or of a
click where the pointer stood as the sheet closed, nothing reaches the window that
takes over. A deliberate click on the sheet a moment later ticks as before, and so
does a click right after a start by Space, where the pointer rested.

Usage: gestures.py PROGRAM SCREEN"""

import collections
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import (CLEAR, SELECTION_TITLE, SHEET_AT, SHEET_TITLE, START_BUTTON, STEP_TIMEOUT, Failure,  # noqa: E402
                 Session, expect, run_in)

# Longer than any double-click interval a desktop sets by default (Qt's own is 400 ms).
SETTLE = 1.0

# Question boxes of the exam frame, as the sheet lays them out: first and last question,
# the place of the first, and whether they stand on the panel of the last section.
RUNS = ((1, 4, 16, 32), (5, 6, 16, 224), (7, 12, 192, 32), (13, 19, 384, 32), (20, 26, 560, 32),
        (27, 32, 736, 32), (33, 38, 16, 384), (39, 39, 16, 736), (40, 47, 208, 384), (48, 52, 384, 384),
        (53, 56, 576, 384), (57, 58, 568 + 8, 381 + 192), (59, 60, 752, 384), (61, 61, 752, 480),
        (62, 62, 752, 528), (63, 64, 568 + 184, 381 + 192))


def indicator(q, c):
    """The square of choice c of question q, in the sheet's client area (unscrolled)."""
    first, _, left, top = next(r for r in RUNS if r[0] <= q <= r[1])
    x, y = 8 + left + 8 + 40 * (c - 1), 88 + top + 48 * (q - first) + 16
    return x + 1, y + 1, 14, 15


def caption(q, c):
    x, y, _, h = indicator(q, c)
    return x + 15, y, 17, h


def visible_boxes(s, form2):
    """Every choice box whose square and caption are in the sheet's view, scroll bars aside."""
    g = s.d.create_resource_object("window", form2).get_geometry()
    view_w, view_h = g.width - 20, g.height - 20
    return [(q, c) for q in range(1, 65) for c in range(1, 5)
            if caption(q, c)[0] + 17 <= view_w and indicator(q, c)[1] + 15 <= view_h]


def sheet_state(s, form2):
    """The boxes that look ticked (unlike most boxes in view) and those drawn red."""
    boxes = visible_boxes(s, form2)
    looks = {b: tuple(s.pixels(form2, indicator(*b))) for b in boxes}
    usual = collections.Counter(looks.values()).most_common(1)[0][0]
    ticked = [b for b in boxes if looks[b] != usual]
    red = [b for b in boxes if s.red_pixels(form2, caption(*b)) > 0]
    return ticked, red, len(boxes)


def wait_shown(s, title):
    s.wait(f"{title} is shown", lambda: s.shown(title))
    return s.shown(title)


def start_by_click(s, form1):
    s.click(form1, START_BUTTON)
    return wait_shown(s, SHEET_TITLE)


def xdotool(s, *args):
    subprocess.run(["xdotool", *args], env=s.env, timeout=STEP_TIMEOUT, check=True)


def pointer_on(s, wid, point):
    x0, y0 = s.origin(wid)
    xdotool(s, "mousemove", str(x0 + point[0]), str(y0 + point[1]))


def double_click_start(s, form1):
    pointer_on(s, form1, START_BUTTON)
    xdotool(s, "click", "--repeat", "2", "--delay", "60", "1")


def space_twice(s, form1):
    xdotool(s, "windowfocus", "--sync", str(form1))  # as a window manager gives a new window the keyboard
    xdotool(s, "key", "--delay", "40", "space", "space")


def check_sheet(s, what):
    """The sheet is shown for the paper just started: nothing ticked, no answer shown;
    and a click a moment later ticks."""
    form2 = wait_shown(s, SHEET_TITLE)
    s.wait(f"{what}: the selection window hides", lambda: not s.shown(SELECTION_TITLE))
    s.drawn(form2, (0, 0, 900, 600), "the sheet's picture")
    time.sleep(SETTLE)
    ticked, red, seen = sheet_state(s, form2)
    expect(seen > 100 and not ticked, f"{what}: none of the {seen} boxes in view is ticked (ticked: {ticked})")
    expect(not red, f"{what}: no answer is shown (shown: {red[:5]})")
    q, c = 2, 3
    x, y, _, _ = indicator(q, c)
    s.click(form2, (x + 6, y + 7))
    s.wait(f"{what}: a click after the double-click interval ticks 問題{q} choice {c}",
           lambda: sheet_state(s, form2)[0] == [(q, c)])
    print(f"ok: {what}: a later click ticks 問題{q} choice {c}")
    s.click(form2, CLEAR)
    return form2


def close_then(second):
    """Closes the shown sheet, then sends `second` the moment the selection window is back."""
    def road(s, form1):
        form2 = start_by_click(s, form1)
        time.sleep(SETTLE)
        s.close_window(form2)
        deadline = time.monotonic() + STEP_TIMEOUT
        while not s.shown(SELECTION_TITLE) and time.monotonic() < deadline:
            time.sleep(0.002)
        second(s, s.shown(SELECTION_TITLE))
    return road


def click_start_again(s, form1):
    s.click(form1, START_BUTTON)


def check_selection(s, what):
    """The selection window stays, the sheet stays closed, and start works again."""
    time.sleep(SETTLE)
    expect(s.shown(SELECTION_TITLE) and not s.shown(SHEET_TITLE),
           f"{what}: the selection window stays and the sheet stays closed")
    start_by_click(s, s.shown(SELECTION_TITLE))
    print(f"ok: {what}: start opens the sheet again")


# Where the pointer rests while Space starts: over this box of the sheet to come.
RESTING_ON = (2, 3)


def space_then_click(s, form1):
    """Space on 選択して開始, the pointer resting where a box of the sheet comes to stand,
    and a click there as soon as the sheet shows."""
    x, y, _, _ = indicator(*RESTING_ON)
    xdotool(s, "mousemove", str(SHEET_AT[0] + x + 6), str(SHEET_AT[1] + y + 7))
    xdotool(s, "windowfocus", "--sync", str(form1))
    start = time.monotonic()
    xdotool(s, "key", "--delay", "0", "space")
    deadline = start + STEP_TIMEOUT
    while not s.shown(SHEET_TITLE) and time.monotonic() < deadline:
        time.sleep(0.002)
    xdotool(s, "click", "--delay", "0", "1")
    print(f"the click came {1000 * (time.monotonic() - start):.0f} ms after Space")


def check_clicked(s, what):
    form2 = wait_shown(s, SHEET_TITLE)
    s.wait(f"{what}: the click ticks 問題{RESTING_ON[0]} choice {RESTING_ON[1]}",
           lambda: sheet_state(s, form2)[0] == [RESTING_ON])
    print(f"ok: {what}: the click ticks 問題{RESTING_ON[0]} choice {RESTING_ON[1]}")
    s.click(form2, CLEAR)


CASES = (  # what, the gesture on the selection window, what must then be seen
    ("a double-click on 選択して開始", double_click_start, check_sheet),
    ("Space twice 40 ms apart on 選択して開始", space_twice, check_sheet),
    ("a click on 選択して開始 right after the sheet is closed", close_then(click_start_again), check_selection),
    ("a click where the pointer rests right after Space on 選択して開始", space_then_click, check_clicked),
)


def run_cases(s):
    failed = []
    for what, gesture, check in CASES:
        s.launch()
        try:
            form1 = wait_shown(s, SELECTION_TITLE)
            s.drawn(form1, (0, 0, 442, 270), "the selection window's first frame")
            gesture(s, form1)
            check(s, what)
        except Failure as e:
            print(f"FAIL: {e}")
            failed.append(what)
        finally:
            s.app.kill()
            s.app.wait()
            s.procs.remove(s.app)
    if failed:
        raise Failure(f"{len(failed)} of {len(CASES)} cases failed: {failed}")


def main():
    program = os.path.abspath(sys.argv[1])
    screen = sys.argv[2] if len(sys.argv) > 2 else "1280x1024"
    return run_in(Session(program, screen), f"hand-over {screen}", run_cases)


if __name__ == "__main__":
    sys.exit(main())

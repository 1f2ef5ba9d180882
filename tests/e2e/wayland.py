#!/usr/bin/python3
"""Runs the real program natively on Wayland under weston (its X11 back end inside
Xvfb, so that xdotool's input reaches it) and works both windows' title bars.

Usage: wayland.py PROGRAM"""

import os
import subprocess
import sys
import time

from Xlib import X

from e2e import (END_BUTTON, FULL, KEYS, NORMAL, NOTE, START_BUTTON, STEP_TIMEOUT, YEAR_ITEM, Failure, Session,
                 box_rect, expect, indicator_rect, run_in)

OUTPUT = (1280, 900)  # weston's screen
BACKGROUND = (0x20, 0x40, 0x60)
SELECTION = (442, 270)  # client sizes
SHEET = (1070, 651)
# weston without panel, animations or screen lock, on one plain colour: every pixel of
# another colour belongs to a window.
WESTON_INI = f"""[core]
idle-time=0
[shell]
background-color=0xff{BACKGROUND[0]:02x}{BACKGROUND[1]:02x}{BACKGROUND[2]:02x}
panel-position=none
locking=false
animation=none
close-animation=none
startup-animation=none
focus-animation=none
"""
# Where Qt's own title bar has its buttons, from the frame's right edge, at mid-height
# of the 30 px bar. A window without such a button shows plain bar there.
MAXIMISE, MINIMISE, BAR_MIDDLE = 40, 63, 15
DRAG = (150, 110)  # a drag of the selection window's title bar, mirrored to stay on the screen


class Weston:
    """A Wayland session inside the Session's Xvfb, which is larger than weston's screen."""

    def __init__(self, s):
        self.s = s
        ini = os.path.join(s.tmp, "weston.ini")
        with open(ini, "w", encoding="utf-8") as f:
            f.write(WESTON_INI)
        self.log = os.path.join(s.tmp, "weston.log")
        self.socket = "wayland-e2e"
        with open(self.log, "w", encoding="utf-8") as log:
            s.procs.append(subprocess.Popen(
                ["weston", "--backend=x11-backend.so", f"--width={OUTPUT[0]}", f"--height={OUTPUT[1]}",
                 f"--socket={self.socket}", f"--config={ini}", "--use-pixman"],
                env=s.env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT))
        deadline = time.monotonic() + 3 * STEP_TIMEOUT
        while not self.background_shown():
            if time.monotonic() > deadline or s.procs[-1].poll() is not None:
                raise Failure("weston did not start:\n" + open(self.log, encoding="utf-8").read())
            time.sleep(0.05)
        # weston's X11 back end takes the pointer's place from its entering the
        # window; a pointer that starts inside sends motion from a wrong origin. Once
        # it has entered and left, weston draws no cursor.
        self.park()
        self.xdotool("mousemove", str(OUTPUT[0] - 1), str(OUTPUT[1] - 1))
        self.park()
        self.env = dict(s.env)
        del self.env["DISPLAY"]  # no X11, no Xwayland: Wayland only
        self.env.update(WAYLAND_DISPLAY=self.socket, QT_QPA_PLATFORM="wayland")
        # No leak check here: Qt's Wayland plugin leaves some of its proxies undestroyed,
        # and its EGL integration loads Mesa's driver, which leaves a block behind and is
        # unloaded before the check, so that no suppression can name it. The X11 roads
        # check the program's own leaks.
        self.env["ASAN_OPTIONS"] = ":".join(filter(None, [s.env.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.s.env, timeout=STEP_TIMEOUT, check=True)

    def screen(self):
        img = self.s.root.get_image(0, 0, OUTPUT[0], OUTPUT[1], X.ZPixmap, 0xFFFFFFFF)
        return img.data

    def background_shown(self):
        data = self.screen()
        # Away from the corner where weston may draw a cursor before the pointer enters.
        points = [((OUTPUT[1] * fy // 4) * OUTPUT[0] + OUTPUT[0] * fx // 4) * 4 for fx, fy in ((1, 3), (2, 2), (3, 1))]
        return all((data[i + 2], data[i + 1], data[i]) == BACKGROUND for i in points)

    def frame(self, data=None):
        """The bounding box of the windows, or None: rows and columns with more than
        64 px that are not background (weston's cursor, at most 32 px, does not count)."""
        data = self.screen() if data is None else data
        w, h = OUTPUT
        bg = bytes((BACKGROUND[2], BACKGROUND[1], BACKGROUND[0]))

        def other(x, y):
            i = (y * w + x) * 4
            return data[i:i + 3] != bg
        rows = [y for y in range(h) if sum(other(x, y) for x in range(0, w, 4)) > 16]
        if not rows:
            return None
        cols = [x for x in range(w) if sum(other(x, y) for y in range(rows[0], rows[-1] + 1, 4)) > 16]
        if not cols:
            return None
        return cols[0], rows[0], cols[-1] - cols[0] + 1, rows[-1] - rows[0] + 1

    @staticmethod
    def picture(data, frame, skip=()):
        """The frame's pixels in a screen's `data`, less a 40 px square at each point
        of `skip`, where weston may have left its cursor."""
        data, (x, y, w, h) = bytearray(data), frame
        for px, py in skip:
            for r in range(max(py - 4, 0), min(py + 36, OUTPUT[1])):
                start = (r * OUTPUT[0] + max(px - 4, 0)) * 4
                data[start:start + 160] = bytes(160)
        return b"".join(data[((y + r) * OUTPUT[0] + x) * 4:][:w * 4] for r in range(h))

    def click(self, x, y):
        """A click as a hand makes it: Qt's title bar misses a press and release that
        arrive together."""
        self.xdotool("mousemove", str(x), str(y))
        self.xdotool("mousedown", "1")
        time.sleep(0.05)
        self.xdotool("mouseup", "1")
        self.park()

    def park(self):
        """The pointer off weston's screen, where its cursor hides no window's edge."""
        self.xdotool("mousemove", str(OUTPUT[0] + 10), str(OUTPUT[1] + 10))


def client_origin(frame, size):
    """The client area's top-left: below a 30 px title bar, centred between equal borders."""
    x, y, w, h = frame
    border = (w - size[0]) // 2
    return x + border, y + h - size[1] - border


def steady(wl, app, what, shown=False):
    """Waits until the screen has stopped changing for half a second; fails if the program ends.
    shown: a screen of nothing but the background does not count as settled (a loaded
    machine may take longer than half a second to show the first window)."""
    deadline = time.monotonic() + STEP_TIMEOUT
    last, since = None, time.monotonic()
    while time.monotonic() < deadline:
        if app.poll() is not None:
            raise Failure(f"the program ended (exit code {app.returncode}) after: {what}")
        now = wl.screen()
        if now != last or (shown and wl.frame(now) is None):
            last, since = now, time.monotonic()
        elif time.monotonic() - since > 0.5:
            return wl.frame(now)
        time.sleep(0.05)
    raise Failure(f"the screen did not settle after: {what}")


def drag(wl, app, at, by):
    """Presses at `at`, moves the pointer by `by` in steps and lets go; returns the frame
    once the screen has settled."""
    wl.xdotool("mousemove", *map(str, at))
    wl.xdotool("mousedown", "1")
    # The compositor moves a window only by the motion after the program's request for
    # the move, which answers the press: no motion until then.
    time.sleep(0.3)
    steps = 10
    for i in range(1, steps + 1):
        wl.xdotool("mousemove", str(at[0] + by[0] * i // steps), str(at[1] + by[1] * i // steps))
    wl.xdotool("mouseup", "1")
    wl.park()
    return steady(wl, app, f"dragging by {by} from {at}")


def expect_size(frame, size, what):
    expect(frame is not None and size[0] <= frame[2] <= size[0] + 6 and size[1] <= frame[3] <= size[1] + 33,
           f"{what} (frame {frame})")


def run_wayland(s):
    wl = Weston(s)
    log = os.path.join(s.tmp, "program.log")
    with open(log, "w", encoding="utf-8") as err:
        app = subprocess.Popen([s.program], env=wl.env, stdin=subprocess.DEVNULL, stderr=err)
    s.procs.append(app)
    s.app = app
    try:
        road(wl, app)
    except Failure as e:
        if app.poll() is not None:  # what the program said on its way out
            raise Failure(f"{e}\n{open(log, encoding='utf-8', errors='replace').read().strip()}") from None
        raise


def road(wl, app):
    first = steady(wl, app, "the selection window shows", shown=True)
    expect_size(first, SELECTION, "the selection window shows on Wayland")
    x, y, w, _ = first

    # The fixed window: neither button may change it, nor end the program. (A window
    # that cannot take a state has nothing to restore: it must stay as it was.)
    start = wl.screen()
    cx, cy = client_origin(first, SELECTION)
    for name, offset in (("maximise", MAXIMISE), ("minimise", MINIMISE)):
        pressed, crossed = (x + w - offset, y + BAR_MIDDLE), (cx + END_BUTTON[0], cy + END_BUTTON[1])
        wl.click(*pressed)
        steady(wl, app, f"{name} on the selection window")
        # The pointer over a button makes the window paint and commit, as a user's would.
        wl.xdotool("mousemove", *map(str, crossed))
        steady(wl, app, f"{name} on the selection window, and the pointer crossing it")
        wl.park()
        after = steady(wl, app, f"{name} on the selection window, and a repaint")
        if after is None:
            raise Failure(f"{name} hid the selection window, which cannot be minimised")
        # The title bar shows a state the window took (a restore button, greying).
        skip, bar = (pressed, crossed), (x, y, w, 30)
        expect(after == first and wl.picture(wl.screen(), bar, skip) == wl.picture(start, bar, skip),
               f"{name} leaves the selection window as it was")

    wl.click(cx + YEAR_ITEM[3][0], cy + YEAR_ITEM[3][1])  # 平成18年度
    wl.click(cx + START_BUTTON[0], cy + START_BUTTON[1])
    sheet = steady(wl, app, "the sheet opens")
    expect_size(sheet, SHEET, "the sheet replaces the selection window")

    def note_shown(frame):
        sx, sy = client_origin(frame, SHEET)
        data = wl.screen()
        nx, ny, nw, nh = NOTE
        return len({bytes(data[((sy + yy) * OUTPUT[0] + sx + xx) * 4:][:3])
                    for yy in range(ny, ny + nh) for xx in range(nx, nx + nw)}) > 1

    def tick_shown(frame):
        """Question 1's ticked box looks unlike its unticked neighbour."""
        sx, sy = client_origin(frame, SHEET)
        data = wl.screen()
        looks = []
        for c in (KEYS[3][0], KEYS[3][0] % 4 + 1):
            ix, iy, iw, ih = indicator_rect(1, c)
            looks.append([bytes(data[((sy + iy + r) * OUTPUT[0] + sx + ix) * 4:][:iw * 4]) for r in range(ih)])
        return looks[0] != looks[1]

    def press(frame, point, what):
        sx, sy = client_origin(frame, SHEET)
        wl.click(sx + point[0], sy + point[1])
        steady(wl, app, what)

    bx, by, _, _ = box_rect(1, KEYS[3][0])
    press(sheet, (bx + 7, by + 8), "ticking question 1")
    press(sheet, NORMAL, "normal scoring")
    expect(note_shown(sheet), "normal scoring shows the pass-line note")
    expect(tick_shown(sheet), "question 1 shows its tick")

    # The sheet may be maximised and restored, and keeps working.
    sx, sy, sw, _ = sheet
    wl.click(sx + sw - MAXIMISE, sy + BAR_MIDDLE)
    big = steady(wl, app, "maximise on the sheet")
    expect(big is not None and big[2] == OUTPUT[0] and big[3] == OUTPUT[1], f"the sheet fills the screen ({big})")
    wl.click(big[0] + big[2] - MAXIMISE, big[1] + BAR_MIDDLE)
    back = steady(wl, app, "restoring the sheet")
    expect(back is not None and back[2:] == sheet[2:], f"the sheet comes back at its size ({back})")
    expect(tick_shown(back), "the restored sheet keeps its tick")

    # Minimised, it is gone until weston's window switcher brings it back.
    wl.click(back[0] + back[2] - MINIMISE, back[1] + BAR_MIDDLE)
    expect(steady(wl, app, "minimise on the sheet") is None, "minimise hides the sheet")
    wl.xdotool("mousemove", "1", "1")  # weston's keyboard follows the pointer into its window
    wl.xdotool("keydown", "super", "key", "Tab", "keyup", "super")
    wl.park()
    back = steady(wl, app, "Super+Tab after minimising the sheet")
    expect(back is not None and back[2:] == sheet[2:], f"the switcher brings the sheet back at its size ({back})")
    expect(tick_shown(back), "the sheet brought back keeps its tick")
    press(back, FULL, "full scoring")
    expect(not note_shown(back), "after maximise, minimise and restore, full scoring hides the note")

    # Closing the sheet brings the selection window back; dragged by its own title bar it
    # moves, and its close box, where the window now stands, ends the program.
    wl.click(back[0] + back[2] - 17, back[1] + BAR_MIDDLE)
    again = steady(wl, app, "closing the sheet")
    expect_size(again, SELECTION, "closing the sheet brings the selection window back")
    grip = (again[2] // 3, BAR_MIDDLE)  # where on the bar the drag holds it
    picture = wl.picture(wl.screen(), again, [(again[0] + grip[0], again[1] + grip[1])])
    by = tuple(d if at + size + d <= limit else -d for d, at, size, limit in zip(DRAG, again, again[2:], OUTPUT))
    moved = drag(wl, app, (again[0] + grip[0], again[1] + grip[1]), by)
    expect(moved == (again[0] + by[0], again[1] + by[1], *again[2:]),
           f"dragging the title bar by {by} moves the selection window from {again[:2]} (now {moved})")
    # Less the pointer, which weston may draw where the drag left it.
    expect(wl.picture(wl.screen(), moved, [(moved[0] + grip[0], moved[1] + grip[1])]) == picture,
           "the moved selection window looks as it did")
    wl.click(moved[0] + moved[2] - 15, moved[1] + BAR_MIDDLE)
    try:
        app.wait(STEP_TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure("the selection window's close box did not end the program") from None
    expect(app.returncode == 0, f"the close box ends the program with exit code 0 (got {app.returncode})")


def main():
    program = os.path.abspath(sys.argv[1])
    s = Session(program, f"{OUTPUT[0] + 100}x{OUTPUT[1] + 100}")
    return run_in(s, "wayland", run_wayland)


if __name__ == "__main__":
    sys.exit(main())

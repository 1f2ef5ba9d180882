#!/usr/bin/python3
"""Runs the real program natively on Wayland under weston (its X11 back end inside
Xvfb, so that xdotool's input reaches it) and works both windows' title bars.

Usage: wayland.py PROGRAM"""

import os
import re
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
# How long a screen that shows what a step waits for must stay unchanged before the
# step counts as done: a window may commit more than one frame for one change.
STILL = 0.5
# A line of libwayland's protocol trace (WAYLAND_DEBUG), as opposed to what the program says.
TRACE_LINE = re.compile(r"^\[ *\d+\.\d+\] ")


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

    def press(self, x, y, trace):
        """Moves the pointer from off the screen (see park) to (x, y) and presses the
        button there: pressed before the program has the pointer's entry, the press would
        land where the pointer was last."""
        trace.skip()
        self.xdotool("mousemove", str(x), str(y))
        trace.wait(f"the pointer entering the window at {(x, y)}", POINTER_IN)
        self.xdotool("mousedown", "1")

    def click(self, x, y, trace):
        """A click as a hand makes it: Qt's title bar misses a press and release that
        arrive together, so the release follows only once the program has taken the press."""
        self.press(x, y, trace)
        trace.wait(f"the press at {(x, y)}", PRESSED)
        self.xdotool("mouseup", "1")
        self.park()

    def park(self):
        """The pointer off weston's screen, where its cursor hides no window's edge."""
        self.xdotool("mousemove", str(OUTPUT[0] + 10), str(OUTPUT[1] + 10))


class Trace:
    """The program's Wayland protocol trace (WAYLAND_DEBUG=client on its stderr), read as
    it grows: what the compositor sent it, once it has dispatched it, and what it asked."""

    def __init__(self, path, app):
        self.path, self.app, self.pos = path, app, 0

    def text(self):
        with open(self.path, "rb") as f:
            f.seek(self.pos)
            data = f.read()
        return data[:data.rfind(b"\n") + 1]  # whole lines only

    def skip(self):
        """Later waits look only at what comes from now on."""
        self.pos += len(self.text())

    def wait(self, what, pattern):
        """Waits for the lines that `pattern` (bytes, over whole lines) matches, goes on
        after them and returns the trace up to their end."""
        deadline = time.monotonic() + STEP_TIMEOUT
        while True:
            text = self.text()
            found = pattern.search(text)
            if found:
                self.pos += found.end()
                return text[:found.end()]
            if self.app.poll() is not None:
                raise Failure(f"the program ended (exit code {self.app.returncode}) while waiting for: {what}")
            if time.monotonic() > deadline:
                tail = text.decode(errors="replace").splitlines()[-20:]
                raise Failure(f"the program's Wayland trace shows no sign of {what} within {STEP_TIMEOUT} s; "
                              "it ends:\n" + "\n".join(tail))
            time.sleep(0.02)

    def said(self):
        """What the program wrote on stderr, less the trace."""
        with open(self.path, encoding="utf-8", errors="replace") as f:
            return "\n".join(line.rstrip() for line in f if not TRACE_LINE.match(line)).strip()


def event(interface, name, args=rb"[^)]*"):
    """A trace line of an event (libwayland 1.21 writes object@id, later ones object#id)."""
    return rb"\] (?:\{[^}]*\} )?" + interface + rb"[@#]\d+\." + name + rb"\(" + args + rb"\)\n"


def request(interface, name):
    """A trace line of a request (libwayland 1.23 names the queue before the arrow)."""
    return rb"\] (?:\{[^}]*\} )? *-> " + interface + rb"[@#]\d+\." + name + rb"\("


# The left button's press (BTN_LEFT is 272; state 1 is pressed) and the frame that
# closes it: the program handles the press on that frame.
PRESSED = re.compile(event(rb"wl_pointer", rb"button", rb"\d+, \d+, 272, 1") + rb"(?:.*\n)*?.*" +
                     event(rb"wl_pointer", rb"frame", rb""))
# The title bar's answer to a press, a request to move the window, and weston's taking of
# the move: its grab takes the pointer from the window. Motion before then is the
# window's own and would not move it.
MOVE_TAKEN = re.compile(request(rb"xdg_toplevel", rb"move") + rb"(?:.*\n)*?.*" + event(rb"wl_pointer", rb"leave"))


def pointer_at(x, y):
    """The pointer's entering or moving to (x, y) of the window's surface."""
    at = rb"\d+, (?:wl_surface[@#]\d+, )?%d\.0*, %d\.0*" % (x, y)
    return re.compile(event(rb"wl_pointer", rb"(?:enter|motion)", at))


POINTER_IN = re.compile(event(rb"wl_pointer", rb"(?:enter|motion)"))
STATE_ASKED = re.compile(request(rb"xdg_toplevel", rb"set_(?:maximized|minimized|fullscreen)"))


def client_origin(frame, size):
    """The client area's top-left: below a 30 px title bar, centred between equal borders."""
    x, y, w, h = frame
    border = (w - size[0]) // 2
    return x + border, y + h - size[1] - border


def settled(wl, app, what, shows):
    """Waits for the screen to show what `shows(frame, data)` asks for and then to stay
    still for STILL s; returns that frame. Fails, with the last frame seen, if it has not
    after STEP_TIMEOUT, or if the program ends."""
    deadline = time.monotonic() + STEP_TIMEOUT
    last, since, frame = None, None, None
    while True:
        if app.poll() is not None:
            raise Failure(f"the program ended (exit code {app.returncode}) while waiting for: {what}")
        now = wl.screen()
        if now != last:
            frame = wl.frame(now)
            last, since = now, time.monotonic() if shows(frame, now) else None
        elif since is not None and time.monotonic() - since > STILL:
            return frame
        if time.monotonic() > deadline:
            raise Failure(f"{what}: not within {STEP_TIMEOUT} s (last frame {frame})")
        time.sleep(0.05)


def drag(wl, app, trace, at, by, shows):
    """Presses at `at`, moves the pointer by `by` in steps and lets go; returns the frame
    once the screen shows what `shows` asks for."""
    wl.press(*at, trace)
    trace.wait(f"weston taking the move from {at}", MOVE_TAKEN)
    steps = 10
    for i in range(1, steps + 1):
        wl.xdotool("mousemove", str(at[0] + by[0] * i // steps), str(at[1] + by[1] * i // steps))
    wl.xdotool("mouseup", "1")
    wl.park()
    return settled(wl, app, f"dragging the title bar by {by} from {at} moves the selection window", shows)


def size_fits(frame, size):
    return frame is not None and size[0] <= frame[2] <= size[0] + 6 and size[1] <= frame[3] <= size[1] + 33


def run_wayland(s):
    wl = Weston(s)
    log = os.path.join(s.tmp, "program.log")
    env = dict(wl.env, WAYLAND_DEBUG="client")
    with open(log, "w", encoding="utf-8") as err:
        app = subprocess.Popen([s.program], env=env, stdin=subprocess.DEVNULL, stderr=err)
    s.procs.append(app)
    s.app = app
    trace = Trace(log, app)
    try:
        road(wl, app, trace)
    except Failure as e:
        if app.poll() is not None:  # what the program said on its way out
            raise Failure(f"{e}\n{trace.said()}") from None
        raise


def road(wl, app, trace):
    first = settled(wl, app, "the selection window shows on Wayland", lambda f, _: size_fits(f, SELECTION))
    print(f"ok: the selection window shows on Wayland (frame {first})")
    x, y, w, _ = first

    # The fixed window: neither button may change it, nor end the program. (A window
    # that cannot take a state has nothing to restore: it must stay as it was.)
    start = wl.screen()
    cx, cy = client_origin(first, SELECTION)
    for name, offset in (("maximise", MAXIMISE), ("minimise", MINIMISE)):
        pressed, crossed = (x + w - offset, y + BAR_MIDDLE), (cx + END_BUTTON[0], cy + END_BUTTON[1])
        wl.click(*pressed, trace)
        # The pointer then crossing the window comes to the program after the click, so
        # once it has taken that motion it has handled the whole click, and whatever it
        # asked of the compositor for it is in the trace.
        wl.xdotool("mousemove", *map(str, crossed))
        asked = trace.wait(f"the pointer crossing the window after {name}", pointer_at(crossed[0] - x, crossed[1] - y))
        expect(not STATE_ASKED.search(asked), f"{name} on the selection window asks for no state")
        wl.park()
        # That the window stays as it was has no event of its own: the compositor's answer
        # to any such request came before that motion, but may take the program a while to
        # apply, and the still screen is what shows that nothing came of it.
        skip, bar = (pressed, crossed), (x, y, w, 30)
        after = settled(wl, app, f"{name} leaves the selection window as it was",
                        lambda f, d: f == first and wl.picture(d, bar, skip) == wl.picture(start, bar, skip))
        print(f"ok: {name} leaves the selection window as it was (frame {after})")

    wl.click(cx + YEAR_ITEM[3][0], cy + YEAR_ITEM[3][1], trace)  # 平成18年度
    wl.click(cx + START_BUTTON[0], cy + START_BUTTON[1], trace)
    sheet = settled(wl, app, "the sheet replaces the selection window", lambda f, _: size_fits(f, SHEET))
    print(f"ok: the sheet replaces the selection window (frame {sheet})")

    def note_shown(frame, data):
        sx, sy = client_origin(frame, SHEET)
        nx, ny, nw, nh = NOTE
        return len({bytes(data[((sy + yy) * OUTPUT[0] + sx + xx) * 4:][:3])
                    for yy in range(ny, ny + nh) for xx in range(nx, nx + nw)}) > 1

    def tick_shown(frame, data):
        """Question 1's ticked box looks unlike its unticked neighbour."""
        sx, sy = client_origin(frame, SHEET)
        looks = []
        for c in (KEYS[3][0], KEYS[3][0] % 4 + 1):
            ix, iy, iw, ih = indicator_rect(1, c)
            looks.append([bytes(data[((sy + iy + r) * OUTPUT[0] + sx + ix) * 4:][:iw * 4]) for r in range(ih)])
        return looks[0] != looks[1]

    def at_size(frame):
        return frame is not None and frame[2:] == sheet[2:]

    def press(frame, point, what, shows):
        sx, sy = client_origin(frame, SHEET)
        wl.click(sx + point[0], sy + point[1], trace)
        settled(wl, app, what, shows)
        print(f"ok: {what}")

    bx, by, _, _ = box_rect(1, KEYS[3][0])
    press(sheet, (bx + 7, by + 8), "question 1 shows its tick", lambda _, d: tick_shown(sheet, d))
    press(sheet, NORMAL, "normal scoring shows the pass-line note, and question 1 its tick",
          lambda _, d: note_shown(sheet, d) and tick_shown(sheet, d))

    # The sheet may be maximised and restored, and keeps working.
    sx, sy, sw, _ = sheet
    wl.click(sx + sw - MAXIMISE, sy + BAR_MIDDLE, trace)
    big = settled(wl, app, "the sheet fills the screen", lambda f, _: f is not None and f[2:] == OUTPUT)
    print(f"ok: the sheet fills the screen ({big})")
    wl.click(big[0] + big[2] - MAXIMISE, big[1] + BAR_MIDDLE, trace)
    back = settled(wl, app, "the sheet comes back at its size and keeps its tick",
                   lambda f, d: at_size(f) and tick_shown(f, d))
    print(f"ok: the sheet comes back at its size and keeps its tick ({back})")

    # Minimised, it is gone until weston's window switcher brings it back.
    wl.click(back[0] + back[2] - MINIMISE, back[1] + BAR_MIDDLE, trace)
    settled(wl, app, "minimise hides the sheet", lambda f, _: f is None)
    print("ok: minimise hides the sheet")
    wl.xdotool("mousemove", "1", "1")  # weston's keyboard follows the pointer into its window
    wl.xdotool("keydown", "super", "key", "Tab", "keyup", "super")
    wl.park()
    back = settled(wl, app, "the switcher brings the sheet back at its size with its tick",
                   lambda f, d: at_size(f) and tick_shown(f, d))
    print(f"ok: the switcher brings the sheet back at its size with its tick ({back})")
    press(back, FULL, "after maximise, minimise and restore, full scoring hides the note",
          lambda f, d: at_size(f) and not note_shown(f, d))

    # Closing the sheet brings the selection window back; dragged by its own title bar it
    # moves, and its close box, where the window now stands, ends the program.
    wl.click(back[0] + back[2] - 17, back[1] + BAR_MIDDLE, trace)
    again = settled(wl, app, "closing the sheet brings the selection window back",
                    lambda f, _: size_fits(f, SELECTION))
    print(f"ok: closing the sheet brings the selection window back (frame {again})")
    grip = (again[0] + again[2] // 3, again[1] + BAR_MIDDLE)
    # Where the drag ends, the same place of the window as where it began, weston may
    # still draw its cursor for a while after the pointer has left its screen.
    picture = wl.picture(wl.screen(), again, [grip])
    by = tuple(d if at + size + d <= limit else -d for d, at, size, limit in zip(DRAG, again, again[2:], OUTPUT))
    to = (again[0] + by[0], again[1] + by[1], *again[2:])
    moved = drag(wl, app, trace, grip, by,
                 lambda f, d: f == to and wl.picture(d, f, [(grip[0] + by[0], grip[1] + by[1])]) == picture)
    print(f"ok: dragging the title bar by {by} moves the selection window from {again[:2]}, as it looked "
          f"(now {moved})")
    wl.click(moved[0] + moved[2] - 15, moved[1] + BAR_MIDDLE, trace)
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

#!/usr/bin/python3
"""The hand-over between the two windows under a compositing window manager, as a
user's eye sees it: start pressed (the sheet appears, the selection window goes) and
the sheet closed (and back). The screen is grabbed over and over while the program,
stopped as soon as the server maps the window it shows, cannot paint, as a slow or
busy machine would keep it. In every grabbed frame in which the manager shows the new
window's frame, its client area shows the window's picture or at the least its
background colour: never black, nor the desktop or the other window seen through it.

Usage: handover.py PROGRAM xfwm4|picom"""

import os
import select
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktops import Desktop, activate  # noqa: E402
from e2e import (SELECTION_TITLE, SHEET_TITLE, START_BUTTON, STEP_TIMEOUT, Failure, box_rect, expect,  # noqa: E402
                 run_in)
from Xlib import X, Xatom, Xutil, display  # noqa: E402

SCREEN = "1920x1080"
DESKTOP = 0x3A6EA5  # a backdrop that no window of the program shows
FACE = (0xEF, 0xEF, 0xEF)  # both windows' background: the button face of Qt's own palette
STOPPED = 0.3  # how long the stopped program is watched
ROUNDS = 4
# A frame is faulty where more pixels of the client area than this are neither the
# window's picture nor its background (fewer than four stale ticks).
FAULTY_PIXELS = 100


class Compositing(Desktop):
    """A desktop under a compositing manager, with a backdrop of its own colour."""

    def __init__(self, program, road):
        super().__init__(program, "xfwm4" if road == "xfwm4" else "openbox", SCREEN)
        if road == "picom":
            picom = subprocess.Popen(["picom", "--backend", "xrender"], env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.procs.append(picom)
            self.app = picom
        cm = self.d.intern_atom("_NET_WM_CM_S0")
        self.wait("the compositing manager", lambda: self.d.get_selection_owner(cm) != X.NONE)
        # The backdrop as a root pixmap, which compositing managers paint (black otherwise).
        screen = self.d.screen()
        tile = self.root.create_pixmap(8, 8, screen.root_depth)
        tile.fill_rectangle(self.root.create_gc(foreground=DESKTOP), 0, 0, 8, 8)
        for name in ("_XROOTPMAP_ID", "ESETROOT_PMAP_ID"):
            self.root.change_property(self.d.intern_atom(name), Xatom.PIXMAP, 32, [tile.id])
        self.root.change_attributes(background_pixmap=tile)
        self.root.clear_area(0, 0, 0, 0)
        self.d.sync()
        self.watcher = display.Display(self.env["DISPLAY"])
        self.area = (0, 0, self.width, self.height)  # what is grabbed: all until the windows are known
        self.grabs = 0  # how many grabs the last hand-over took

    def client_rect(self, wid):
        x, y = self.origin(wid)
        g = self.d.create_resource_object("window", wid).get_geometry()
        return x, y, g.width, g.height

    def grab(self, rect):
        x, y, w, h = rect
        return self.root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data

    def stop_at_map(self, wid, act):
        """Does `act` and stops the program as soon as the server maps `wid` (None: any
        new top-level window)."""
        w = self.watcher.create_resource_object("window", wid or self.root.id)
        w.change_attributes(event_mask=X.SubstructureNotifyMask if wid is None else X.StructureNotifyMask)
        self.watcher.sync()
        act()
        deadline = time.monotonic() + STEP_TIMEOUT
        try:
            while True:
                if time.monotonic() > deadline:
                    raise Failure("the window was not mapped")
                if not self.watcher.pending_events():
                    select.select([self.watcher.fileno()], [], [], 0.01)
                    continue
                ev = self.watcher.next_event()
                if ev.type == X.MapNotify and (wid is None or ev.window.id == wid):
                    os.kill(self.app.pid, signal.SIGSTOP)
                    break
        finally:
            w.change_attributes(event_mask=X.NoEventMask)
            self.watcher.sync()
            while self.watcher.pending_events():
                self.watcher.next_event()

    def watch_stopped(self, rect, wid=None):
        frames = []
        self.grabs = 0
        self.held = None
        try:
            end = time.monotonic() + STOPPED
            while time.monotonic() < end:
                frame = self.grab(rect)
                self.grabs += 1
                if not frames or frame != frames[-1]:
                    frames.append(frame)
            if wid:  # what the window itself holds, the program still stopped
                w = self.d.create_resource_object("window", wid)
                g = w.get_geometry()
                self.held = w.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF).data
        finally:
            os.kill(self.app.pid, signal.SIGCONT)
        return frames

    def hand_over(self, wid, rect, act):
        """The distinct frames of `rect` while the program, stopped as soon as `act`
        makes it map the window `wid`, cannot paint."""
        self.stop_at_map(wid, act)
        return self.watch_stopped(rect, wid)


def faults(frame, pictures, width, beneath=None, step=3):
    """How many pixels of a frame of the client area (`width` pixels wide) are neither
    one of the window's `pictures` nor its background, nor, inside `beneath` (a
    rectangle of the client area and the frames there before), what stood there; and
    how many of those are black, and how many the desktop's colour (every `step`th
    pixel looked at)."""
    face = bytes((FACE[2], FACE[1], FACE[0]))
    desktop = DESKTOP.to_bytes(3, "little")
    bx, by, bw, bh = beneath[0] if beneath else (0, 0, 0, 0)
    bad = black = seen_through = 0
    for o in range(0, len(frame), 4 * step):
        p = frame[o:o + 3]
        if p == face or any(p == picture[o:o + 3] for picture in pictures):
            continue
        x, y = o // 4 % width, o // 4 // width
        if bx <= x < bx + bw and by <= y < by + bh and any(p == b[o:o + 3] for b in beneath[1]):
            continue
        bad += step
        black += step if p == b"\0\0\0" else 0
        seen_through += step if p == desktop else 0
    return bad, black, len(frame) // 4, seen_through


def shown(strip, before):
    """Whether the window manager's frame shows in this picture of its title bar: most
    of its pixels differ from every picture of the screen before."""
    pixels = range(0, len(strip), 4)
    return sum(1 for o in pixels if all(strip[o:o + 3] != b[o:o + 3] for b in before)) > len(pixels) // 2


def judge(s, what, frames, before, wid, other=None, own=()):
    """Judges each frame, of the grabbed area, in which the window's frame shows: its
    client area may show the window's picture or background, not what stood there
    before (the desktop or the other window, seen through it) nor black; only the
    window `other` (a frame rectangle) may still stand above it until the window is
    raised. `own` are pictures of the grabbed area in which the window showed another
    look of its own, which a compositor may show again until it has the new one.
    Prints the worst; true if any frame is faulty."""
    client = s.client_rect(wid)
    fx, fy, fw, _ = s.frame(wid)
    bar = (fx, fy, fw, client[1] - fy)
    pictures = [crop(p, s.area, client) for p in (steady_picture(s, s.area), *own)]
    beneath = None
    if other:
        ox, oy, ow, oh = other
        beneath = (ox - client[0], oy - client[1], ow, oh), [crop(b, s.area, client) for b in before]
    before_bar = [crop(b, s.area, bar) for b in before]
    judged = [faults(crop(f, s.area, client), pictures, client[2], beneath) for f in frames
              if shown(crop(f, s.area, bar), before_bar)]
    if not judged:
        print(f"{what}: {s.grabs} grabs in {STOPPED} s, {len(frames)} distinct, none with the window's frame shown")
        return False
    worst = max(judged, key=lambda f: f[0])
    print(f"{what}: {s.grabs} grabs in {STOPPED} s, {len(frames)} distinct, {len(judged)} with the window's frame "
          f"shown, the worst with {worst[0]} of {worst[2]} client pixels wrong ({worst[1]} black)")
    faulty = [f for f in judged if f[0] > FAULTY_PIXELS]
    # The desktop shown through a window that held its background or picture all along
    # is the compositor's drawing, not the program's: picom 12 may show a window's frame
    # without its contents once the other window is gone (seen beside a load; the window
    # itself, read from the server, held its background).
    held = s.held is not None and not faults(s.held, pictures, client[2])[0]
    theirs = [f for f in faulty if held and f[3] == f[0]]
    if theirs:
        print(f"{what}: in {len(theirs)} frames the compositor showed the desktop through the window, which held "
              f"its background or picture meanwhile")
    return len(faulty) > len(theirs)


def steady_picture(s, rect):
    last = [None]

    def still():
        now = s.grab(rect)
        same = now == last[0]
        last[0] = now
        if not same:
            time.sleep(0.1)
        return same
    s.wait("the window stands still", still)
    return last[0]


def inactive_looks(s, wid, point=None):
    """The screen with the window shown but not active, as the program draws it from its
    map until the manager activates it: with the pointer where it is, at `point` of the
    window if given, and away. A window of the test's own, in the screen's corner, takes
    the focus for a moment; then the pointer and the focus go back."""
    corner = (s.width - 64, s.height - 64)
    other = s.root.create_window(*corner, 64, 64, 0, s.d.screen().root_depth)
    other.set_wm_name("inactive looks")
    other.set_wm_normal_hints(flags=Xutil.USPosition | Xutil.USSize, x=corner[0], y=corner[1], width=64, height=64)
    pointer = s.root.query_pointer()
    x, y = s.origin(wid)
    places = [(pointer.root_x, pointer.root_y), (corner[0] + 32, corner[1] + 32)]
    if point:
        places.insert(1, (x + point[0], y + point[1]))
    looks = []
    try:
        other.map()
        s.d.sync()
        s.wait("the test's window is managed", lambda: s.property(other.id, "WM_STATE") is not None)
        activate(s, other.id)
        for place in places:
            move_pointer(s, place)
            s.program_caught_up(wid)  # the program has drawn its window so
            looks.append(steady_picture(s, s.area))  # and the compositor shows it
    finally:
        other.destroy()
        s.d.sync()
    move_pointer(s, places[0])
    activate(s, wid)
    s.program_caught_up(wid)
    return looks


def move_pointer(s, place):
    subprocess.run(["xdotool", "mousemove", *map(str, place)], env=s.env, timeout=STEP_TIMEOUT, check=True)


def press(s, wid, point):
    """Points at `point` of the window and presses the mouse button there, so that only
    the release acts; the screen as it stood without, with the pointer and pressed."""
    x, y = s.origin(wid)
    looks = [steady_picture(s, s.area)]
    for action in (["mousemove", str(x + point[0]), str(y + point[1])], ["mousedown", "1"]):
        subprocess.run(["xdotool", *action], env=s.env, timeout=STEP_TIMEOUT, check=True)
        s.wait("the window shows it", lambda: s.grab(s.area) != looks[-1])
        looks.append(steady_picture(s, s.area))
    return looks


def release(s):
    subprocess.run(["xdotool", "mouseup", "1"], env=s.env, timeout=STEP_TIMEOUT, check=True)


def crop(picture, area, rect):
    """The part `rect` of the screen of a picture of `area`."""
    ax, ay, width, height = area
    x, y, w, h = rect[0] - ax, rect[1] - ay, rect[2], rect[3]
    if x < 0 or y < 0 or x + w > width or y + h > height:
        raise Failure(f"{rect} lies outside the grabbed part of the screen {area}")
    return b"".join(picture[4 * ((y + i) * width + x):4 * ((y + i) * width + x + w)] for i in range(h))


def around(s, *frames):
    """The smallest rectangle of the screen around the frames (x, y, width, height)."""
    left, top = max(0, min(f[0] for f in frames)), max(0, min(f[1] for f in frames))
    right = min(s.width, max(f[0] + f[2] for f in frames))
    bottom = min(s.height, max(f[1] + f[3] for f in frames))
    return left, top, right - left, bottom - top


def run(s):
    s.launch()
    form1 = s.window(SELECTION_TITLE, "the selection window")
    s.settled(form1, "the selection window stands still")
    form2 = s.find(SHEET_TITLE)  # made ahead while hidden, or at the first show
    faulty = 0
    for r in range(1, ROUNDS + 1):
        selection = s.frame(form1)
        # The selection window's looks as it was last shown, and as it is shown again until activated.
        own = inactive_looks(s, form1, START_BUTTON)
        before = press(s, form1, START_BUTTON)
        own += before
        frames = s.hand_over(form2, s.area, lambda: release(s))
        s.wait("the selection window hides", lambda: not s.shown(SELECTION_TITLE))
        form2 = s.find(SHEET_TITLE)
        sheet_frame = s.settled(form2, "the sheet stands still")
        # Shown first and raised after, the sheet may stand below the selection window for a moment.
        faulty += judge(s, f"round {r}: start pressed, the sheet", frames, before, form2, selection,
                        own=inactive_looks(s, form2))
        # Ticks that a stale picture of the sheet would show at its next show.
        sheet = steady_picture(s, s.area)
        for q in (1, 2, 3, 13):
            s.click(form2, tuple(v + d for v, d in zip(box_rect(q, 2)[:2], (7, 8))))
        s.wait("the ticks show", lambda: s.grab(s.area) != sheet)
        before = [steady_picture(s, s.area)]
        frames = s.hand_over(form1, s.area, lambda: s.close_by_manager(form2))
        s.wait("the sheet hides", lambda: not s.shown(SHEET_TITLE))
        s.settled(form1, "the selection window stands still")
        faulty += judge(s, f"round {r}: the sheet closed, the selection window", frames, before, form1,
                        own=own)
        # The screen around both windows from now on, grabbed in a fraction of the time.
        s.area = around(s, s.frame(form1), sheet_frame, selection)

    expect(not faulty, f"no frame of the hand-overs shows black or stale content ({faulty} hand-overs did)")
    s.close_by_manager(form1)
    s.wait("the program ends", lambda: s.app.poll() is not None)
    expect(s.app.returncode == 0, f"the program ends with exit code 0 (got {s.app.returncode})")


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ("xfwm4", "picom"):
        print(__doc__)
        return 2
    return run_in(Compositing(os.path.abspath(sys.argv[1]), sys.argv[2]), f"hand-over under {sys.argv[2]}", run)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""The real program under a real window manager (or none) on a given screen: where
the windows stand, whether they come back where they were, whether the sheet fits
the work area and scrolls to every part, the first focus mark, the sheet's picture
handed over again after its activation, and how the desktop knows the program (window
class and icon).

Usage: desktops.py PROGRAM WINDOW_MANAGER SCREEN [PANEL [SCALE]]
  WINDOW_MANAGER: none, metacity, mutter, openbox, xfwm4 or kwin
  SCREEN: WIDTHxHEIGHT
  PANEL: the height of a panel along the screen's bottom edge, in pixels (0: none)
  SCALE: the program's QT_SCALE_FACTOR, such as 1.25 (default 1)"""

import configparser
import math
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import (SELECTION_TITLE, SHEET_TITLE, START_BUTTON, STEP_TIMEOUT, Failure, Session,  # noqa: E402
                 box_rect, expect, run_in)
from Xlib import X, Xatom, Xutil, display, protocol  # noqa: E402
from Xlib.ext import damage  # noqa: E402

DESKTOP_ENTRY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "data",
                             "jp.kakomon.Saiten.desktop")
WINDOW_MANAGERS = {
    "none": None,
    "metacity": ["metacity", "--replace"],
    "mutter": ["mutter", "--replace", "--x11"],
    "openbox": ["openbox", "--sm-disable"],
    "xfwm4": ["xfwm4", "--replace"],
    "kwin": ["kwin_x11", "--replace"],
}
GRAY = (128, 128, 128)
CONTENT = (945, 905)
ROUNDS = 3
SHEET_FRAME = (210, 115, 1070, 651)  # the sheet's first frame: place and outer size
# _MOTIF_WM_HINTS: its flag for the functions field, and the functions a fixed window leaves out.
MWM_HINTS_FUNCTIONS = 1
MWM_FUNC_ALL, MWM_FUNC_RESIZE, MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE = 1, 2, 8, 16
NOT_ALLOWED = ("_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
               "_NET_WM_ACTION_RESIZE")
# Managers that grant minimising to every window of the normal type, whatever it asks
# (openbox takes it away only from menus, toolbars and the like, kwin_x11 from utility
# windows, which other managers keep off the task bar): the window itself refuses it.
GRANT_MINIMISE_ALWAYS = ("openbox", "kwin")
# Managers that answer every _NET_REQUEST_FRAME_EXTENTS, in the order of their events.
ANSWER_FRAME_EXTENTS = ("metacity", "mutter", "openbox", "xfwm4")


class Desktop(Session):
    """A session with a window manager, if any, running before the program starts."""

    def __init__(self, program, manager, screen, scale=1.0):
        super().__init__(program, screen)
        self.width, self.height = (int(v) for v in screen.split("x"))
        self.manager = manager
        self.scale = scale  # the screen's pixels per pixel of the program's layout
        if scale != 1:
            self.env["QT_SCALE_FACTOR"] = str(scale)
        if WINDOW_MANAGERS[manager]:
            wm = subprocess.Popen(WINDOW_MANAGERS[manager], env=self.env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.procs.append(wm)
            self.app = wm  # so that wait() notices a window manager that dies
            self.wait("the window manager", lambda: self.property(self.root.id, "_NET_SUPPORTING_WM_CHECK"))
            # A manager may announce itself before it manages new windows: wait until it frames one.
            probe = self.root.create_window(0, 0, 10, 10, 0, self.d.screen().root_depth)
            self.map_until(probe, "the window manager frames windows",
                           lambda: self.property(probe.id, "WM_STATE") is not None)
            probe.destroy()
            self.d.sync()

    def map_until(self, window, what, condition):
        """Maps the window, again each second, until the window manager has done what is waited for."""
        deadline = time.monotonic() + STEP_TIMEOUT
        while time.monotonic() < deadline:
            window.map()
            self.d.sync()
            step = time.monotonic() + 1.0
            while time.monotonic() < step:
                if condition():
                    return
                time.sleep(0.02)
            window.unmap()
            self.d.sync()
        raise Failure(f"timed out waiting for: {what}")

    def add_panel(self, height):
        """A dock along the bottom edge that reserves its height, as a desktop's panel does."""
        screen = self.d.screen()
        panel = self.root.create_window(0, self.height - height, self.width, height, 0, screen.root_depth,
                                        background_pixel=screen.black_pixel)
        atom = self.d.intern_atom
        panel.change_property(atom("_NET_WM_WINDOW_TYPE"), Xatom.ATOM, 32, [atom("_NET_WM_WINDOW_TYPE_DOCK")])
        panel.change_property(atom("_NET_WM_DESKTOP"), Xatom.CARDINAL, 32, [0xFFFFFFFF])
        panel.change_property(atom("_NET_WM_STRUT"), Xatom.CARDINAL, 32, [0, 0, 0, height])
        panel.change_property(atom("_NET_WM_STRUT_PARTIAL"), Xatom.CARDINAL, 32,
                              [0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, self.width - 1])
        self.map_until(panel, "the work area leaves the panel out",
                       lambda: self.work_area()[3] == self.height - height)

    def at(self, rect):
        """A point or rectangle of the program's layout in the screen's pixels."""
        return tuple(round(v * self.scale) for v in rect)

    def extents(self, wid):
        """The frame's left, right, top and bottom widths."""
        return self.property(wid, "_NET_FRAME_EXTENTS") or [0, 0, 0, 0] if self.manager != "none" else [0, 0, 0, 0]

    def frame(self, wid):
        """The frame's outer rectangle: x, y, width, height."""
        left, right, top, bottom = self.extents(wid)
        x, y = self.origin(wid)
        g = self.d.create_resource_object("window", wid).get_geometry()
        return x - left, y - top, g.width + left + right, g.height + top + bottom

    def work_area(self):
        area = self.property(self.root.id, "_NET_WORKAREA")
        return tuple(area[:4]) if area else (0, 0, self.width, self.height)

    def manager_caught_up(self):
        """Waits until the window manager has handled every request the server had before
        this call: it answers a _NET_REQUEST_FRAME_EXTENTS for a window of the test's own
        by setting the window's _NET_FRAME_EXTENTS, after what came before (a manager
        handles its events in the order the server sends them). False where the manager
        does not answer so (kwin_x11 does now and then only)."""
        if self.manager not in ANSWER_FRAME_EXTENTS:
            return False
        # A new window each time: mutter 48 answers once for a window.
        asker = self.root.create_window(0, 0, 1, 1, 0, self.d.screen().root_depth)
        try:
            ask = protocol.event.ClientMessage(window=asker, client_type=self.d.intern_atom(
                "_NET_REQUEST_FRAME_EXTENTS"), data=(32, [0, 0, 0, 0, 0]))
            self.root.send_event(ask, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
            self.d.sync()
            self.wait("the window manager's answer", lambda: self.property(asker.id, "_NET_FRAME_EXTENTS") is not None)
            return True
        finally:
            asker.destroy()
            self.d.sync()

    def settled(self, wid, what):
        """Waits until the window manager has framed the window and it stays put."""
        last = [None]

        def still():
            self.program_caught_up(wid)  # what the program had to do so far is done
            self.manager_caught_up()  # and what it asked of the manager
            framed = self.manager == "none" or self.property(wid, "_NET_FRAME_EXTENTS") is not None
            now = self.frame(wid)
            same = framed and now == last[0]
            last[0] = now
            if not same:
                time.sleep(0.15)
            return same
        self.wait(what, still)
        return last[0]

    def window(self, title, what):
        """Waits until the program shows the window of that title, and returns it."""
        found = [None]

        def shown():
            found[0] = self.shown(title)
            return found[0]
        self.wait(what, shown)
        return found[0]

    def close_by_manager(self, wid):
        if self.manager == "none":
            self.close_window(wid)  # what a close box sends
        else:
            subprocess.run(["wmctrl", "-i", "-c", str(wid)], env=self.env, timeout=STEP_TIMEOUT, check=True)

    def wheel(self, wid, button, times):
        x, y = self.origin(wid)
        subprocess.run(["xdotool", "mousemove", str(x + 300), str(y + 300), "click", "--delay", "0", "--repeat",
                        str(times), str(button)], env=self.env, timeout=STEP_TIMEOUT, check=True)


def luminance(rgb):
    def channel(v):
        v /= 255
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v) for v in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def check_identity(s, wid, what):
    cls = s.d.create_resource_object("window", wid).get_full_property(Xatom.WM_CLASS, X.AnyPropertyType)
    parts = bytes(cls.value).split(b"\0") if cls else []
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(DESKTOP_ENTRY, encoding="utf-8")
    wanted = entry["Desktop Entry"].get("StartupWMClass", os.path.basename(DESKTOP_ENTRY)[:-len(".desktop")])
    expect(len(parts) >= 2 and all(p.isascii() for p in parts) and parts[1].decode() == wanted,
           f"the {what}'s WM_CLASS {parts[:2]} is plain ASCII and names the desktop entry ({wanted})")
    def icon():
        data = s.property(wid, "_NET_WM_ICON") or []
        return len(data) > 2 and data[0] * data[1] + 2 <= len(data)
    s.wait(f"the {what}'s icon", icon)
    print(f"ok: the {what} carries an icon in _NET_WM_ICON")


def check_centred(s, frame):
    x, y, w, h = frame
    want = ((s.width - w) // 2, (s.height - h) // 2)
    expect(abs(x - want[0]) <= 2 and abs(y - want[1]) <= 2,
           f"the selection window's frame {frame} is centred on the screen (its top-left within 2 px of {want})")


def fitted(area, want):
    """Where a frame asked for at `want` stands once moved into the work area, shrunk
    only where it cannot fit: up and left as far as it must, never past the area's start."""
    ax, ay, aw, ah = area
    x, y, w, h = want
    w, h = min(w, aw), min(h, ah)
    return max(ax, min(x, ax + aw - w)), max(ay, min(y, ay + ah - h)), w, h


def check_first_frame(s, frame):
    want = fitted(s.work_area(), s.at(SHEET_FRAME))
    # Within a pixel of the program's layout: at a fractional scale its work area is a
    # pixel less (see placement::UsableArea), and its frame's margins are rounded.
    slack = 1 if s.scale == 1 else math.ceil(2 * s.scale)
    expect(all(abs(a - b) <= slack for a, b in zip(frame, want)),
           f"the sheet's first frame {frame} stands at {want[:2]} with the outer size {want[2:]} (within {slack} px)")


def check_fixed(s, wid, place):
    """The selection window asks for no resizing, minimising or maximising; the manager
    grants none (except where it grants minimising to every window), and its own
    requests for them leave the window as it was."""
    if s.manager == "none":
        return
    hints = s.property(wid, "_MOTIF_WM_HINTS") or [0, 0]
    refused = MWM_FUNC_ALL | MWM_FUNC_RESIZE | MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE
    expect(hints[0] & MWM_HINTS_FUNCTIONS and hints[1] and not hints[1] & refused,
           f"the selection window's _MOTIF_WM_HINTS functions {hints[1]:#x} leave out resize, minimise and maximise")
    allowed = [s.d.get_atom_name(a) for a in s.property(wid, "_NET_WM_ALLOWED_ACTIONS") or []]
    print(f"{s.manager} allows the selection window: {' '.join(a.replace('_NET_WM_ACTION_', '') for a in allowed)}")
    banned = NOT_ALLOWED[1:] if s.manager in GRANT_MINIMISE_ALWAYS else NOT_ALLOWED
    expect(not set(allowed) & set(banned), f"{s.manager} grants none of {', '.join(banned)}")

    atom = s.d.intern_atom
    window = s.d.create_resource_object("window", wid)
    mask = X.SubstructureRedirectMask | X.SubstructureNotifyMask
    # Maximising, as a pager or a title bar's button asks for it.
    maximise = protocol.event.ClientMessage(window=window, client_type=atom("_NET_WM_STATE"), data=(
        32, [1, atom("_NET_WM_STATE_MAXIMIZED_VERT"), atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 1, 0]))
    s.root.send_event(maximise, event_mask=mask)
    # Minimising, as a task bar asks for it (what xdotool windowminimize sends).
    minimise = protocol.event.ClientMessage(window=window, client_type=atom("WM_CHANGE_STATE"),
                                            data=(32, [Xutil.IconicState, 0, 0, 0, 0]))
    s.root.send_event(minimise, event_mask=mask)
    s.d.sync()
    if not s.manager_caught_up():  # the manager has acted on them, if it does
        time.sleep(0.5)  # or has had the time to
    states = [s.d.get_atom_name(a) for a in s.property(wid, "_NET_WM_STATE") or []]
    s.wait("the selection window stays shown", lambda: s.viewable(wid) and
           (s.property(wid, "WM_STATE") or [0])[0] == Xutil.NormalState)
    now = s.settled(wid, "the selection window stands still after the requests")
    expect(now == place and not {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} & set(states),
           f"after the manager's minimise and maximise requests the selection window is shown, "
           f"unmaximised, at {place} (now {now}, {' '.join(states) or 'no state'})")


def active_window(s):
    return (s.property(s.root.id, "_NET_ACTIVE_WINDOW") or [0])[0]


def activate(s, wid):
    """Asks the manager to activate the window, as a pager or task bar does, and waits until it has."""
    subprocess.run(["xdotool", "windowactivate", str(wid)], env=s.env, timeout=STEP_TIMEOUT, check=True)
    s.wait("the manager activates the window", lambda: active_window(s) == wid)


def keys(s, *names):
    subprocess.run(["xdotool", "key", "--delay", "20", *names], env=s.env, timeout=STEP_TIMEOUT, check=True)


def check_minimise(s, form1):
    """Where the manager offers minimising all the same (its button and its window
    menu's entry follow the allowed actions), the selection window minimised by the
    manager comes back at once, active, with the keyboard focus where it was: on 終了,
    two Tabs from 選択して開始, to which two Shift+Tabs lead back, and Space starts."""
    allowed = [s.d.get_atom_name(a) for a in s.property(form1, "_NET_WM_ALLOWED_ACTIONS") or []]
    offered = "_NET_WM_ACTION_MINIMIZE" in allowed
    print(f"{s.manager} {'offers' if offered else 'does not offer'} minimising the selection window")
    if s.manager == "none" or not offered:
        return False
    activate(s, form1)
    keys(s, "Tab", "Tab")  # to 終了
    watcher = display.Display(s.env["DISPLAY"])  # sees the window go and come back, however quickly
    watcher.create_resource_object("window", form1).change_attributes(event_mask=X.StructureNotifyMask)
    watcher.sync()
    window = s.d.create_resource_object("window", form1)
    minimise = protocol.event.ClientMessage(window=window, client_type=s.d.intern_atom("WM_CHANGE_STATE"),
                                            data=(32, [Xutil.IconicState, 0, 0, 0, 0]))
    s.root.send_event(minimise, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    s.d.sync()
    start = time.monotonic()
    seen = []

    def gone_and_back():
        while watcher.pending_events():
            seen.append(watcher.next_event().type)
        return X.UnmapNotify in seen and X.MapNotify in seen[seen.index(X.UnmapNotify):]
    s.wait("the manager minimises the selection window and it comes back", gone_and_back)
    watcher.close()
    s.wait("the selection window is shown again",
           lambda: s.viewable(form1) and (s.property(form1, "WM_STATE") or [0])[0] == Xutil.NormalState)
    s.within("the selection window is active again", lambda: active_window(s) == form1)
    now = active_window(s)
    print(f"back after {time.monotonic() - start:.2f} s; _NET_ACTIVE_WINDOW {now:#x} (the selection window {form1:#x})")
    expect(now == form1, f"under {s.manager} the selection window comes back from a minimise active")
    keys(s, "shift+Tab", "shift+Tab", "space")
    s.window(SHEET_TITLE, "Space on 選択して開始, two Shift+Tabs back from where the focus was, opens the sheet")
    print("ok: the focus came back where it was, and the next keys work")
    return True


def check_inside_work_area(s, frame):
    ax, ay, aw, ah = s.work_area()
    x, y, w, h = frame
    expect(x >= ax and y >= ay and x + w <= ax + aw and y + h <= ay + ah,
           f"the sheet's frame {frame} lies inside the work area {(ax, ay, aw, ah)}")


def check_focus_mark(s, sheet):
    """Nothing pressed yet: CheckBox17 (question 5, choice 1) shows its focus mark, and
    CheckBox21 (question 6, choice 1, the same caption on the same gray) shows none."""
    def around(q):
        x, y, w, h = box_rect(q, 1)
        return s.at((x + 14, y - 1, w - 12, h + 2))
    seen = {}

    def marked():
        focused, other = s.pixels(sheet, around(5)), s.pixels(sheet, around(6))
        seen["mark"] = [p for p, o in zip(focused, other) if p != o]
        seen["best"] = max((contrast(p, GRAY) for p in seen["mark"]), default=1.0)
        return len(seen["mark"]) >= 12 and seen["best"] >= 3.0
    # The mark shows once the manager has given the sheet the focus, which a busy
    # machine may do some time after the sheet is drawn.
    s.within("the focus mark on CheckBox17", marked)
    print(f"focus mark: {len(seen['mark'])} pixels differ from an unfocused box; "
          f"best contrast on the gray {seen['best']:.2f}:1")
    expect(len(seen["mark"]) >= 12 and seen["best"] >= 3.0,
           "the focus mark on CheckBox17 shows with no key pressed, at least 3:1 on the gray")
    # The focus is there: Space ticks it.
    ix, iy, _, ih = box_rect(5, 1)
    indicator = s.at((ix + 1, iy + 1, 14, ih - 2))
    unticked = s.pixels(sheet, indicator)
    subprocess.run(["xdotool", "key", "--delay", "0", "space"], env=s.env, timeout=STEP_TIMEOUT, check=True)
    if not s.within("Space ticks CheckBox17", lambda: s.pixels(sheet, indicator) != unticked):
        # Tells a tick the program never drew from one a compositing manager never showed.
        held = "holds" if s.held(sheet, indicator) != unticked else "does not hold"
        raise Failure(f"timed out waiting for: Space ticks CheckBox17 (the window itself {held} the tick)")
    print("ok: Space ticks CheckBox17")


def check_reachable(s, sheet):
    """Scrolled to the end, the lowest and the rightmost question boxes show on the screen."""
    g = s.d.create_resource_object("window", sheet).get_geometry()
    x, y = s.origin(sheet)
    content = s.at(CONTENT)
    # The visible client's last rows and columns, as far as they are on the screen.
    vw, vh = min(g.width, s.width - x), min(g.height, s.height - y)
    band = 48
    low = (0, max(0, vh - band), vw, min(band, vh))
    right = (max(0, min(vw, content[0]) - band), 0, min(band, vw), vh)
    # As soon as the program has scrolled and painted, however long that takes.
    s.wheel(sheet, 5, 40)  # down
    s.wait("scrolled down, the lowest question boxes show on the screen",
           lambda: s.pixels(sheet, low).count(GRAY) > 200)
    print("ok: scrolled down, the lowest question boxes show on the screen")
    if g.width < content[0]:
        s.wheel(sheet, 7, 40)  # right
        s.wait("scrolled right, the rightmost question boxes show on the screen",
               lambda: s.pixels(sheet, right).count(GRAY) > 200)
        print("ok: scrolled right, the rightmost question boxes show on the screen")


class Drawing:
    """The drawing into a window from now on, as the X server reports it to a compositing
    manager (the Damage extension), read on a connection of its own: the server time of
    each request that drew the whole window (its reports share their time; without
    compositing they leave out what other windows hide of it)."""

    def __init__(self, env, wid):
        self.d = display.Display(env["DISPLAY"])
        self.d.damage_query_version()
        # python-xlib gives the extension's events a class of their own, by code.
        self.notify = self.d.query_extension("DAMAGE").first_event + damage.DamageNotifyCode
        self.d.create_resource_object("window", wid).damage_create(damage.DamageReportRawRectangles)
        self.d.sync()
        self.shares = {}  # server time: the share of the window drawn then

    def wholes(self):
        while self.d.pending_events():
            e = self.d.next_event()
            if e.type == self.notify:
                a, g = e.area, e.drawable_geometry  # the window's size then: a manager may change it
                share = a.width * a.height / (g.width * g.height)
                self.shares[e.timestamp] = self.shares.get(e.timestamp, 0) + share
        return sorted(when for when, share in self.shares.items() if share >= 0.9)

    def close(self):
        self.d.close()


def check_picture_again(s, drawing):
    """Shown again, the sheet is drawn whole at its map (the server fills it with its
    background, then Qt puts its picture), and whole once more half a second after its
    activation, unasked: a compositing manager that lost the first picture right after
    the map (mutter 43, beside a load) shows it then. The window was made before its map
    (the sheet keeps its native window when it closes), so the drawing is read from the
    map on."""
    def again():
        wholes = drawing.wholes()
        return bool(wholes) and wholes[-1] - wholes[0] >= 400
    came = s.within("the whole picture again after the map", again)
    wholes = drawing.wholes()
    drawing.close()
    expect(came, "the sheet hands its whole picture over again after its activation (whole drawings, "
                 f"in ms after the first: {[w - wholes[0] for w in wholes]})")


def whose_fault(s, wid, rect):
    """Tells a picture the program never drew from one a compositing manager never showed:
    the window's own contents, read from the server, against the screen's."""
    own, screen = s.held(wid, rect).count(GRAY), s.pixels(wid, rect).count(GRAY)
    return f"{own} gray pixels in the window itself, {screen} on the screen"


def run(s):
    s.launch()
    form1 = s.window(SELECTION_TITLE, "the selection window")
    place = s.settled(form1, "the selection window stands still")
    check_centred(s, place)
    check_identity(s, form1, "selection window")
    check_fixed(s, form1, place)

    for r in range(1, ROUNDS + 1):
        if r > 1:  # a click where the pointer stood when the sheet closed, sooner, is a double-click's rest
            time.sleep(1.0)
        drawing = Drawing(s.env, sheet) if r == 2 else None
        s.click(form1, s.at(START_BUTTON))
        sheet = s.window(SHEET_TITLE, "the sheet")
        s.wait("the selection window hides", lambda: not s.shown(SELECTION_TITLE))
        frame = s.settled(sheet, "the sheet stands still")
        if r <= 2:  # before the user moves it
            check_inside_work_area(s, frame)
        if r == 1:
            check_first_frame(s, frame)
        try:
            s.wait("the sheet is drawn", lambda: s.pixels(sheet, (0, 300, 300, 100)).count(GRAY) > 1000)
        except Failure as failure:
            raise Failure(f"{failure} ({whose_fault(s, sheet, (0, 300, 300, 100))})") from None
        if r == 1:
            check_identity(s, sheet, "sheet")
            check_focus_mark(s, sheet)
            check_reachable(s, sheet)
        else:
            expect(frame == kept, f"round {r}: the sheet comes back where it was left {kept} (now {frame})")
        if drawing:
            check_picture_again(s, drawing)
        if r == 2 and s.manager != "none":
            # The user moves the sheet's frame up and left, as far as it stays in the work
            # area (north-west gravity: the place is the frame's); the next showing keeps the place.
            ax, ay = s.work_area()[:2]
            x, y = max(ax, frame[0] - 20), max(ay, frame[1] - 10)
            if (x, y) == frame[:2]:
                print("the sheet fills the work area: nowhere to move it that stays inside")
            else:
                subprocess.run(["wmctrl", "-i", "-r", str(sheet), "-e", f"{X.NorthWestGravity},{x},{y},-1,-1"],
                               env=s.env, timeout=STEP_TIMEOUT, check=True)
                s.wait("the sheet moves", lambda: s.frame(sheet) != frame)
                frame = s.settled(sheet, "the moved sheet stands still")
        kept = frame
        s.close_by_manager(sheet)
        form1 = s.window(SELECTION_TITLE, "the selection window returns")
        now = s.settled(form1, "the selection window stands still again")
        expect(now == place, f"round {r}: the selection window is back where it was {place} (now {now})")

    if check_minimise(s, form1):
        s.close_by_manager(s.window(SHEET_TITLE, "the sheet"))
        form1 = s.window(SELECTION_TITLE, "the selection window returns after the minimise")
    s.close_by_manager(form1)
    s.wait("the program ends", lambda: s.app.poll() is not None)
    expect(s.app.returncode == 0, f"the program ends with exit code 0 (got {s.app.returncode})")


def main():
    if len(sys.argv) not in (4, 5, 6) or sys.argv[2] not in WINDOW_MANAGERS:
        print(__doc__)
        return 2
    program, manager, screen = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    panel = int(sys.argv[4]) if len(sys.argv) >= 5 else 0
    scale = float(sys.argv[5]) if len(sys.argv) == 6 else 1.0
    name = (f"{manager} {screen}" + (f" with a panel of {panel}" if panel else "")
            + (f" at scale {scale}" if scale != 1 else ""))
    s = Desktop(program, manager, screen, scale)

    def road(s):
        if panel:
            s.add_panel(panel)
        run(s)
    return run_in(s, name, road)


if __name__ == "__main__":
    sys.exit(main())

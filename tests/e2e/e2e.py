#!/usr/bin/python3
"""Drives the real program under Xvfb with real input events and checks what a
person would see.

Usage: e2e.py PROGRAM [road | start-stop N | strace | atspi | scale]"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from Xlib import X, display, error, protocol

SELECTION_TITLE = "2級電気工事施工管理技術検定試験(サンプル版)"
SHEET_TITLE = "回答用紙"
# How long one step may take before it is taken for a hang: every wait ends as soon as
# what it waits for happens, and a sanitizer build beside a load on every core has been
# seen to take more than 10 s for a step (the program's end under a silent bus).
STEP_TIMEOUT = 30.0

# Places in window coordinates, from the windows' layout.
START_BUTTON = (120, 232)
END_BUTTON = (316, 232)
YEAR_ITEM = {0: (110, 97), 1: (110, 158), 2: (290, 97), 3: (290, 158)}
SHEET_AT = (210, 115)
NORMAL, FULL, TOGGLE, CLEAR = (368, 24), (448, 24), (544, 24), (408, 64)
NOTE = (736, 48, 176, 16)

# Question box places in the exam frame (questions 1 to 19 are in view at the start).
def question_box(q):
    if q <= 4:
        return 16, 32 + 48 * (q - 1)
    if q <= 6:
        return 16, 224 + 48 * (q - 5)
    if q <= 12:
        return 192, 32 + 48 * (q - 7)
    return 384, 32 + 48 * (q - 13)


def rgb(data):
    """The pixels of a 32-bit ZPixmap image's data, as (red, green, blue)."""
    return [(data[i + 2], data[i + 1], data[i]) for i in range(0, len(data), 4)]


def ink(px):
    """How many of the pixels differ from the first."""
    return sum(1 for p in px if p != px[0])


def box_rect(q, c):
    """The choice box's rectangle in the sheet's client area."""
    x, y = question_box(q)
    return 8 + x + 8 + 40 * (c - 1), 88 + y + 16, 33, 17


KEYS = {  # questions 1 to 19 of the two papers used here
    0: [1, 2, 4, 4, 3, 3, 4, 1, 3, 2, 1, 4, 2, 2, 2, 4, 3, 1, 1],
    3: [2, 3, 4, 2, 4, 4, 3, 1, 4, 1, 3, 2, 3, 3, 4, 2, 1, 4, 1],
}


class Failure(Exception):
    pass


def start_xvfb(screen, server_args=(), env=None):
    """An Xvfb of the given screen ("WxHxDEPTH") on a display it picks itself and reports:
    runs in parallel never collide. Returns the process and the display's name."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", screen, "-noreset",
                             "-nolisten", "tcp", *server_args], pass_fds=(write,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, env=env)
    os.close(write)
    number = b""
    deadline = time.monotonic() + STEP_TIMEOUT
    while time.monotonic() < deadline and not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    if not number.strip().isdigit():
        xvfb.kill()
        raise Failure("could not start Xvfb")
    return xvfb, f":{number.decode().strip()}"


class Session:
    def __init__(self, program, screen="1280x1024", depth=24, bus=True, server_args=()):
        self.program = program
        self.server_args = server_args
        self.screen = screen
        self.depth = depth
        self.procs = []
        self.tmp = tempfile.mkdtemp(prefix="e2e-")
        os.chmod(self.tmp, 0o700)
        self.env = dict(os.environ)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env["XDG_RUNTIME_DIR"] = self.tmp
        self.start_x()
        if bus:
            self.start_bus()
        self.d = display.Display(self.env["DISPLAY"])
        self.root = self.d.screen().root

    def start_x(self):
        xvfb, self.env["DISPLAY"] = start_xvfb(f"{self.screen}x{self.depth}", self.server_args)
        self.procs.append(xvfb)

    def start_bus(self):
        out = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                             capture_output=True, text=True, env=self.env, timeout=STEP_TIMEOUT, check=True)
        address, pid = out.stdout.split()[:2]
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.bus_pid = int(pid)

    def close(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.kill()
                p.wait()
        try:
            os.kill(self.bus_pid, signal.SIGTERM)
        except (AttributeError, ProcessLookupError):
            pass
        shutil.rmtree(self.tmp, ignore_errors=True)

    # The program and its windows.
    def launch(self, prefix=(), args=()):
        self.app = subprocess.Popen([*prefix, self.program, *args], env=self.env, stdin=subprocess.DEVNULL)
        self.procs.append(self.app)

    def wait(self, what, condition):
        if not self.within(what, condition):
            raise Failure(f"timed out waiting for: {what}")

    def within(self, what, condition):
        """Whether condition comes true within STEP_TIMEOUT; fails if the program ends meanwhile."""
        deadline = time.monotonic() + STEP_TIMEOUT
        while time.monotonic() < deadline:
            if condition():
                return True
            if self.app.poll() is not None and "ends" not in what:
                raise Failure(f"the program ended (exit code {self.app.returncode}) while waiting for: {what}")
            time.sleep(0.02)
        return False

    def find(self, title):
        """The program's X window whose _NET_WM_NAME is the title (what a window manager shows;
        WM_NAME holds compound text, which tools in the C locale cannot read). A manager may
        title its frame alike (mutter 48 draws frames in a client of its own): the client
        window is the one the manager marked with WM_STATE, else, unmanaged, the deepest
        such window (the first of its level), as a frame holds its client and never the reverse."""
        want = title.encode()
        name, utf8 = self.d.intern_atom("_NET_WM_NAME"), self.d.intern_atom("UTF8_STRING")
        state = self.d.intern_atom("WM_STATE")
        level, found = [self.root], None
        while level:
            below, first = [], None
            for w in level:
                try:
                    prop = w.get_full_property(name, utf8)
                    if prop is not None and bytes(prop.value) == want:
                        if w.get_full_property(state, X.AnyPropertyType) is not None:
                            return w.id
                        first = first or w.id
                    below.extend(w.query_tree().children)
                except error.BadWindow:  # gone meanwhile
                    continue
            found = first or found
            level = below
        return found

    def viewable(self, wid):
        if wid is None:
            return False
        try:
            w = self.d.create_resource_object("window", wid)
            return w.get_attributes().map_state == X.IsViewable
        except error.BadWindow:  # a hidden window may lose its X window
            return False

    def shown(self, title):
        """The X window of a shown window of the program, or None."""
        wid = self.find(title)
        return wid if self.viewable(wid) else None

    def selection_returns(self, what="the selection window returns"):
        """Waits until the sheet's close has handed back to the selection window, and returns
        it. The program maps the selection window before it unmaps the sheet, and with no
        window manager a mapped window keeps its place in the stack: the sheet, raised when
        it opened, covers the selection window's buttons until it is unmapped, and a click
        sent in between lands on the sheet, which the program then hides."""
        self.wait(what, lambda: self.shown(SELECTION_TITLE) and not self.shown(SHEET_TITLE))
        return self.shown(SELECTION_TITLE)

    def origin(self, wid):
        w = self.d.create_resource_object("window", wid)
        pos = w.translate_coords(self.root, 0, 0)
        return -pos.x, -pos.y

    def click(self, wid, point, scale=1):
        x0, y0 = self.origin(wid)
        x, y = x0 + point[0] * scale, y0 + point[1] * scale
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "--delay", "0", "1"],
                       env=self.env, timeout=STEP_TIMEOUT, check=True)
        self.d.sync()

    def close_window(self, wid):
        """What a window manager's close box sends."""
        w = self.d.create_resource_object("window", wid)
        protocols = self.d.intern_atom("WM_PROTOCOLS")
        delete = self.d.intern_atom("WM_DELETE_WINDOW")
        ev = protocol.event.ClientMessage(window=w, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        w.send_event(ev, event_mask=X.NoEventMask)
        self.d.flush()

    # What is on the screen.
    def pixels(self, wid, rect):
        x0, y0 = self.origin(wid)
        x, y, w, h = rect
        return rgb(self.root.get_image(x0 + x, y0 + y, w, h, X.ZPixmap, 0xFFFFFFFF).data)

    def held(self, wid, rect):
        """What the window itself holds there, which a compositing manager may not show."""
        return rgb(self.d.create_resource_object("window", wid).get_image(*rect, X.ZPixmap, 0xFFFFFFFF).data)

    def red_pixels(self, wid, rect):
        return sum(1 for r, g, b in self.pixels(wid, rect) if r > 180 and g < 80 and b < 80)

    def ink(self, wid, rect):
        return ink(self.pixels(wid, rect))

    def property(self, wid, name):
        w = self.d.create_resource_object("window", wid)
        p = w.get_full_property(self.d.intern_atom(name), X.AnyPropertyType)
        return None if p is None else list(p.value)

    def program_caught_up(self, wid):
        """Waits until the program has handled every event the server had for it before
        this call, and what it queued for itself while doing so: Qt answers a
        _NET_WM_PING in the order of its events, and a second ping goes after the work
        the first batch queued. False where the window takes no ping."""
        ping = self.d.intern_atom("_NET_WM_PING")
        if ping not in (self.property(wid, "WM_PROTOCOLS") or []):
            return False
        if not hasattr(self, "pinger"):
            self.pinger = display.Display(self.env["DISPLAY"])
            # Qt sends its answer to the root window for StructureNotify.
            self.pinger.screen().root.change_attributes(event_mask=X.StructureNotifyMask)
            self.pings = 0
        window = self.pinger.create_resource_object("window", wid)
        for _ in range(2):
            self.pings += 1
            stamp = self.pings
            window.send_event(protocol.event.ClientMessage(
                window=window, client_type=self.pinger.intern_atom("WM_PROTOCOLS"),
                data=(32, [ping, stamp, wid, 0, 0])), event_mask=X.NoEventMask)
            self.pinger.flush()
            answered = [False]

            def pong():
                while self.pinger.pending_events():
                    ev = self.pinger.next_event()
                    if ev.type == X.ClientMessage and list(ev.data[1][:2]) == [ping, stamp]:
                        answered[0] = True
                return answered[0]
            self.wait("the program's answer to a ping", pong)
        return True

    def drawn(self, wid, rect, what, least=1000):
        """Waits until the program has drawn the area, and returns its pixels: the program
        has caught up with its events, and the area shows more than `least` pixels unlike
        its first. Without a compositing manager one grab then holds the whole picture, as
        the program's drawing reaches the server before its answer to the ping."""
        px = [None]

        def done():
            if not self.program_caught_up(wid):
                raise Failure(f"{what}: the window takes no _NET_WM_PING")
            px[0] = self.pixels(wid, rect)
            return ink(px[0]) > least
        self.wait(what, done)
        return px[0]


def expect(cond, what):
    if not cond:
        raise Failure(what)
    print("ok:", what)


def caption_rect(q, c):
    x, y, w, h = box_rect(q, c)
    return x + 16, y, w - 16, h  # the caption, right of the square


def indicator_rect(q, c):
    x, y, w, h = box_rect(q, c)
    return x + 1, y + 1, 14, h - 2


def run_road(s):
    s.launch()
    s.wait("the selection window", lambda: s.shown(SELECTION_TITLE))
    form1 = s.shown(SELECTION_TITLE)
    s.wait("the selection window is drawn", lambda: s.ink(form1, (0, 0, 442, 270)) > 1000)
    expect(s.origin(form1) == ((1280 - 442) // 2, (1024 - 270) // 2), "the selection window is centred")

    s.click(form1, YEAR_ITEM[3])  # 平成18年度
    s.click(form1, START_BUTTON)
    s.wait("the sheet", lambda: s.shown(SHEET_TITLE))
    form2 = s.shown(SHEET_TITLE)
    s.wait("the selection window hides", lambda: not s.shown(SELECTION_TITLE))
    expect(s.origin(form2) == SHEET_AT, "the sheet stands at 210, 115")
    s.wait("the sheet is drawn", lambda: s.ink(form2, (0, 0, 945, 600)) > 10000)

    unticked = s.pixels(form2, indicator_rect(1, 1))
    ticks = [(q, KEYS[3][q - 1]) for q in (1, 2, 3, 13)] + [(4, 1), (4, 2)]
    for q, c in ticks:
        s.click(form2, tuple(v + d for v, d in zip(box_rect(q, c)[:2], (7, 8))))
    s.wait("the ticks show", lambda: all(s.pixels(form2, indicator_rect(q, c)) != unticked for q, c in ticks))
    print("ok: ticked", ticks)

    expect(s.ink(form2, NOTE) == 0, "the pass-line note is hidden at first")
    s.click(form2, NORMAL)
    s.wait("the note after normal scoring", lambda: s.ink(form2, NOTE) > 20)
    print("ok: the pass-line note shows after normal scoring")

    s.click(form2, TOGGLE)
    correct = [(q, KEYS[3][q - 1]) for q in range(1, 20)]
    s.wait("the highlight", lambda: all(s.red_pixels(form2, caption_rect(q, c)) > 5 for q, c in correct))
    wrong = [(q, c) for q in range(1, 20) for c in range(1, 5) if c != KEYS[3][q - 1]]
    expect(all(s.red_pixels(form2, caption_rect(q, c)) == 0 for q, c in wrong),
           "only the correct boxes of 平成18年度 are red")

    s.click(form2, FULL)
    s.wait("the note hides after full scoring", lambda: s.ink(form2, NOTE) == 0)
    print("ok: full scoring hides the note")

    s.click(form2, TOGGLE)
    s.wait("the highlight goes", lambda: all(s.red_pixels(form2, caption_rect(q, c)) == 0 for q, c in correct))
    print("ok: the highlight is hidden again")

    s.click(form2, CLEAR)
    s.wait("the ticks go", lambda: all(s.pixels(form2, indicator_rect(q, c)) == unticked for q, c in ticks))
    print("ok: clear unticks every box")

    s.click(form2, tuple(v + d for v, d in zip(box_rect(5, 1)[:2], (7, 8))))
    s.close_window(form2)
    s.wait("the selection window returns", lambda: s.shown(SELECTION_TITLE))
    s.wait("the sheet hides", lambda: not s.shown(SHEET_TITLE))
    form1 = s.shown(SELECTION_TITLE)
    expect(s.origin(form1) == ((1280 - 442) // 2, (1024 - 270) // 2), "the selection window is back where it was")

    s.click(form1, YEAR_ITEM[0])  # 平成21年度
    s.click(form1, START_BUTTON)
    s.wait("the sheet again", lambda: s.shown(SHEET_TITLE))
    s.wait("the selection window hides again", lambda: not s.shown(SELECTION_TITLE))
    form2 = s.shown(SHEET_TITLE)
    s.wait("the sheet is drawn again", lambda: s.ink(form2, (0, 0, 945, 600)) > 10000)
    # The window may show its old picture for a moment after it is mapped again.
    s.wait("the new sheet starts unticked", lambda: s.pixels(form2, indicator_rect(5, 1)) == unticked)
    print("ok: the new sheet starts unticked")
    s.click(form2, TOGGLE)
    correct0 = [(q, KEYS[0][q - 1]) for q in range(1, 20)]
    s.wait("the highlight of 平成21年度", lambda: all(s.red_pixels(form2, caption_rect(q, c)) > 5 for q, c in correct0))
    expect(s.red_pixels(form2, caption_rect(1, 2)) == 0, "平成18年度's answer to question 1 is not red")
    s.close_window(form2)
    s.wait("the selection window returns again", lambda: s.shown(SELECTION_TITLE))
    form1 = s.shown(SELECTION_TITLE)

    s.click(form1, END_BUTTON)
    s.wait("the program ends", lambda: s.app.poll() is not None)
    expect(s.app.returncode == 0, f"終了 ends the program with exit code 0 (got {s.app.returncode})")


def run_close_box(s):
    s.launch()
    s.wait("the selection window", lambda: s.shown(SELECTION_TITLE))
    s.close_window(s.shown(SELECTION_TITLE))
    s.wait("the program ends", lambda: s.app.poll() is not None)
    expect(s.app.returncode == 0, f"the close box ends the program with exit code 0 (got {s.app.returncode})")


def one_use(s):
    """Start, open a sheet, tick and score, close it, 終了."""
    s.wait("the selection window", lambda: s.shown(SELECTION_TITLE))
    s.click(s.shown(SELECTION_TITLE), START_BUTTON)
    s.wait("the sheet", lambda: s.shown(SHEET_TITLE))
    form2 = s.shown(SHEET_TITLE)
    s.click(form2, tuple(v + d for v, d in zip(box_rect(1, 1)[:2], (7, 8))))
    s.click(form2, NORMAL)
    s.wait("the note", lambda: s.ink(form2, NOTE) > 20)
    s.close_window(form2)
    s.click(s.selection_returns(), END_BUTTON)
    s.wait("the program ends", lambda: s.app.poll() is not None)


def run_start_stop(s, times):
    for i in range(times):
        s.launch()
        one_use(s)
        if s.app.returncode != 0:
            raise Failure(f"run {i + 1} ended with exit code {s.app.returncode}")
        s.procs.remove(s.app)
    print(f"ok: {times} runs, each ended with exit code 0")


# What the program may read: the system's libraries, fonts, locale and X data, Qt's own files.
READABLE = ("/lib/", "/lib64/", "/usr/lib/", "/usr/lib64/", "/etc/ld.so.cache", "/etc/fonts/", "/etc/localtime",
            "/etc/locale.alias", "/etc/xdg/", "/etc/X11/", "/usr/share/fonts", "/usr/local/share/fonts",
            "/usr/share/fontconfig/", "/var/cache/fontconfig/", "/usr/share/X11/", "/usr/share/icons/",
            "/usr/share/pixmaps/", "/usr/share/locale/", "/usr/share/qt6/", "/sys/devices/system/cpu/",
            "/proc/", "/dev/null", "/dev/urandom")
HOME_READABLE = (".cache/fontconfig/", ".fontconfig/", ".fonts", ".local/share/fonts", ".config/fontconfig/",
                 ".icons/", ".Xdefaults", ".config/QtProject")
WRITING = ("O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND")


def check_trace(log, env):
    home = os.path.expanduser("~").rstrip("/") + "/"
    readable = READABLE + tuple(home + h for h in HOME_READABLE) + (env["XDG_RUNTIME_DIR"],)
    sockets = {f"/tmp/.X11-unix/X{env['DISPLAY'].lstrip(':')}"}
    bus = env["DBUS_SESSION_BUS_ADDRESS"]
    sockets.add(re.search(r"(?:path|abstract)=([^,;]+)", bus).group(1))
    sockets.add("/run/dbus/system_bus_socket")
    problems, opened, connected = [], 0, 0
    for line in open(log, encoding="utf-8", errors="replace"):
        if re.search(r"= -1 E[A-Z]+", line) or "resumed>" in line and "= -1" in line:
            continue  # a call that failed opened, wrote or connected nothing
        m = re.search(r'\b(open|openat|creat)\((?:AT_FDCWD, |\d+, )?"([^"]*)"(?:, ([A-Z_|]+))?', line)
        if m:
            call, path, flags = m.group(1), m.group(2), m.group(3) or ""
            opened += 1
            if call == "creat" or any(f in flags for f in WRITING):
                problems.append(f"writes {path}: {line.strip()}")
            elif not path.startswith(readable):
                problems.append(f"reads {path}")
            continue
        m = re.search(r"\b(mkdir|rename|unlink|unlinkat|renameat2?)\(", line)
        if m:
            problems.append(f"changes the file system: {line.strip()}")
            continue
        m = re.search(r"\bsocket\((AF_[A-Z0-9]+)", line)
        if m and m.group(1) != "AF_UNIX":
            problems.append(f"opens a socket other than a local one: {line.strip()}")
            continue
        m = re.search(r'\bconnect\(\d+, \{sa_family=([A-Z_0-9]+)(?:, sun_path=@?"([^"]*)")?', line)
        if m:
            connected += 1
            if m.group(1) != "AF_UNIX" or m.group(2) not in sockets:
                problems.append(f"connects elsewhere: {line.strip()}")
    return problems, opened, connected


def run_strace(s):
    log = os.path.join(s.tmp, "trace.log")
    # LeakSanitizer cannot run under ptrace; the other roads check for leaks.
    s.env["ASAN_OPTIONS"] = ":".join(filter(None, [s.env.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
    s.launch(("strace", "-f", "-qq", "-o", log, "-e",
              "trace=open,openat,creat,mkdir,rename,renameat,renameat2,unlink,unlinkat,socket,connect"))
    one_use(s)
    expect(s.app.returncode == 0, "the traced program ends with exit code 0")
    problems, opened, connected = check_trace(log, s.env)
    print(f"traced {opened} opened files and {connected} connections")
    for p in problems[:20]:
        print("  ", p)
    expect(opened > 50 and connected >= 1, "the trace saw the program's files and its display")
    expect(not problems, "no file outside the system's and Qt's, no write, no socket but the display and the buses")


def run_atspi(s):
    """A screen reader's road: through the desktop's accessibility bus."""
    def bus(*args):
        return subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                               *args], env=s.env, capture_output=True, text=True, timeout=STEP_TIMEOUT, check=True)
    bus("org.a11y.Bus.GetAddress")  # starts the accessibility bus
    bus("org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:ScreenReaderEnabled",
        "variant:boolean:true")
    s.launch()
    s.wait("the selection window", lambda: s.shown(SELECTION_TITLE))
    check = subprocess.run(["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                             "atspi_check.py")],
                           env=s.env, capture_output=True, text=True, timeout=60)
    print(check.stdout, end="")
    expect(check.returncode == 0, f"the sheet works through AT-SPI {check.stderr.strip()}")
    s.wait("the sheet", lambda: s.shown(SHEET_TITLE))
    s.close_window(s.shown(SHEET_TITLE))
    s.wait("the selection window returns", lambda: s.shown(SELECTION_TITLE))
    s.close_window(s.shown(SELECTION_TITLE))
    s.wait("the program ends", lambda: s.app.poll() is not None)
    expect(s.app.returncode == 0, "the program ends with exit code 0")


def luminance_blocks(s, wid, size, scale, block=6):
    """Mean brightness of each block x block square (in unscaled pixels) of a window."""
    w, h = size
    px = s.pixels(wid, (0, 0, w * scale, h * scale))
    lum = [(r * 299 + g * 587 + b * 114) // 1000 for r, g, b in px]
    cols, rows = w // block, h // block
    step = block * scale
    out = []
    for by in range(rows):
        for bx in range(cols):
            total = 0
            for y in range(by * step, (by + 1) * step):
                row = y * w * scale
                total += sum(lum[row + bx * step: row + (bx + 1) * step])
            out.append(total / (step * step))
    return out


def snapshots(s, scale):
    """The selection window and the top of the sheet, as block brightness."""
    if scale != 1:
        s.env["QT_SCALE_FACTOR"] = str(scale)
    else:
        s.env.pop("QT_SCALE_FACTOR", None)
    s.launch()
    s.wait("the selection window", lambda: s.shown(SELECTION_TITLE))
    form1 = s.shown(SELECTION_TITLE)
    s.drawn(form1, (0, 0, 442 * scale, 270 * scale), "the selection window's first frame")
    first = luminance_blocks(s, form1, (442, 270), scale)
    s.click(form1, START_BUTTON, scale)
    s.wait("the sheet", lambda: s.shown(SHEET_TITLE))
    form2 = s.shown(SHEET_TITLE)
    s.drawn(form2, (0, 0, 945 * scale, 640 * scale), "the sheet's first frame")
    sheet = luminance_blocks(s, form2, (945, 640), scale)
    s.close_window(form2)
    s.click(s.selection_returns(), END_BUTTON, scale)
    s.wait("the program ends", lambda: s.app.poll() is not None)
    s.procs.remove(s.app)
    return first, sheet


def run_scale(s):
    """At twice the scale both windows keep their layout: every block of the picture,
    scaled back down, is about as bright as at scale 1, which fails where text
    overlaps, is cut off or moves."""
    one = snapshots(s, 1)
    two = snapshots(s, 2)
    for name, a, b in (("selection window", one[0], two[0]), ("sheet", one[1], two[1])):
        off = sorted(((abs(x - y), i) for i, (x, y) in enumerate(zip(a, b))), reverse=True)
        bad = [d for d, _ in off if d > 40]
        print(f"{name}: {len(a)} blocks, largest differences {[round(d) for d, _ in off[:5]]}")
        expect(len(bad) <= len(a) // 100, f"the {name} keeps its layout at scale 2 ({len(bad)} blocks differ)")


def run_in(session, name, road):
    """Runs one road in its session, then closes the session; prints PASS or FAIL
    with the reason and returns the exit code for it."""
    try:
        road(session)
        print(f"PASS {name}")
        return 0
    except (Failure, subprocess.SubprocessError) as e:
        print(f"FAIL {name}: {e}")
        return 1
    finally:
        session.close()


def main():
    program = os.path.abspath(sys.argv[1])
    mode = sys.argv[2] if len(sys.argv) > 2 else "road"
    if mode == "road":
        roads = (("road", run_road), ("close box", run_close_box))
    elif mode == "start-stop":
        times = int(sys.argv[3]) if len(sys.argv) > 3 else 100
        roads = (("start-stop", lambda s: run_start_stop(s, times)),)
    elif mode == "strace":
        roads = (("strace", run_strace),)
    elif mode == "atspi":
        roads = (("atspi", run_atspi),)
    elif mode == "scale":
        roads = (("scale", run_scale),)
    else:
        print(__doc__)
        return 2
    failures = [run_in(Session(program, "2600x1800" if mode == "scale" else "1280x1024"), name, road)
                for name, road in roads]
    return 1 if any(failures) else 0


if __name__ == "__main__":
    sys.exit(main())

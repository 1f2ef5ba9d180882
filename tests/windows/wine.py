#!/usr/bin/python3
"""The Windows build under Wine: its unit and window tests, and the installed program
used by real input on Xvfb at 96 and 144 dpi, between a silent install and a silent
uninstall that must leave nothing behind.

Usage: wine.py BUILD_DIR INSTALLER SCRATCH [SCREENSHOTS]

Everything runs in SCRATCH: the Wine prefix, its home and the X servers' runtime folder.
Prints one line per check and closes with 'N passed, M failed'; exits 1 on a failure."""

import os
import re
import shutil
import signal
import subprocess
import sys
import time

from PIL import Image, ImageDraw, ImageFont
from Xlib import X, display, error

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from e2e import box_rect, start_xvfb  # noqa: E402  (the sheet's places and the X server, as the Linux roads have them)

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver64"
STEP_TIMEOUT = 20.0
SELECTION_TITLE = "2級電気工事施工管理技術検定試験(サンプル版)"
SHEET_TITLE = "回答用紙"
SHORTCUT = "ProgramData/Microsoft/Windows/Start Menu/Programs/2級電気工事施工管理技術検定試験 過去問題採点.lnk"
INSTALLED = "Program Files/kakomon-saiten"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\kakomon-saiten"
SCREEN = (1280, 1024)

# Places in the windows' client areas, from the windows' layout (in pixels at 96 dpi).
SELECTION_CLIENT = (442, 270)
START_BUTTON, END_BUTTON = (120, 232), (316, 232)
YEAR_ITEM = {0: (110, 97), 1: (110, 158), 2: (290, 97), 3: (290, 158)}
SHEET_FRAME_AT, SHEET_OUTER = (210, 115), (1070, 651)  # the window's rectangle
NORMAL, FULL, TOGGLE, CLEAR = (368, 24), (448, 24), (544, 24), (408, 64)
SCORE = (630, 47, 26, 19)  # red digits, right-aligned, 19 pixels high
NOTE = (736, 48, 80, 16)  # the pass-line note's first words, in view beside the scroll bar at 144 dpi too

# The keys of questions 1 to 13 of the four papers (from the exam's answer sheets).
KEYS = {
    0: [1, 2, 4, 4, 3, 3, 4, 1, 3, 2, 1, 4, 2],
    1: [3, 2, 4, 2, 1, 3, 2, 3, 1, 2, 3, 4, 2],
    2: [1, 2, 3, 1, 4, 2, 3, 2, 4, 1, 1, 4, 2],
    3: [2, 3, 4, 2, 4, 4, 3, 1, 4, 1, 3, 2, 3],
}


def caption_rect(q, c):
    x, y, w, h = box_rect(q, c)
    return x + 16, y, w - 16, h


def indicator_rect(q, c):
    x, y, w, h = box_rect(q, c)
    return x + 1, y + 1, 14, h - 2


class Failure(Exception):
    pass


class Results:
    def __init__(self):
        self.passed = self.failed = 0

    def check(self, ok, what):
        print(("ok: " if ok else "FAIL: ") + what, flush=True)
        if ok:
            self.passed += 1
        else:
            self.failed += 1
        return ok


class Wine:
    """A Wine prefix of the run's own, with its own home, an X server of its own and the
    processes it started, each stopped by its PID or by the prefix's own wineserver."""

    def __init__(self, scratch):
        self.scratch = scratch
        self.prefix = os.path.join(scratch, "prefix")
        self.drive_c = os.path.join(self.prefix, "drive_c")
        home = os.path.join(scratch, "home")
        runtime = os.path.join(scratch, "runtime")
        for d in (home, runtime):
            os.makedirs(d, exist_ok=True)
        os.chmod(runtime, 0o700)
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "WINE", "DISPLAY", "WAYLAND"))}
        self.env.update({
            "HOME": home, "XDG_RUNTIME_DIR": runtime, "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_CONFIG_HOME": os.path.join(home, ".config"), "WINEPREFIX": self.prefix, "WINEDEBUG": "-all",
            "WINELOADER": WINE, "WINESERVER": WINESERVER,
            # No Mono or Gecko download prompts, and no menu entries of the host's desktop.
            "WINEDLLOVERRIDES": "mscoree=;mshtml=;winemenubuilder.exe=d",
        })
        self.procs = []

    def start_x(self):
        xvfb, self.env["DISPLAY"] = start_xvfb(f"{SCREEN[0]}x{SCREEN[1]}x24", env=self.env)
        self.procs.append(xvfb)
        self.d = display.Display(self.env["DISPLAY"])
        self.root = self.d.screen().root

    def run(self, *args, timeout=120, env=None):
        return subprocess.run([WINE, *args], env=env or self.env, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=timeout)

    def wait_idle(self):
        """Until every program of the prefix has ended (the uninstaller runs on as a copy)."""
        subprocess.run([WINESERVER, "-w"], env=self.env, timeout=120)

    def reg_set(self, key, name, kind, value):
        self.run("reg", "add", key, "/v", name, "/t", kind, "/d", value, "/f")

    def boot(self):
        out = self.run("wineboot", "-i", timeout=300)
        if out.returncode != 0:
            raise Failure(f"wineboot failed: {out.stderr.decode(errors='replace')[-500:]}")
        # Windows draws its windows' frames itself: so does Wine, without a window manager.
        self.reg_set(r"HKCU\Software\Wine\X11 Driver", "Decorated", "REG_SZ", "N")
        # Wine's caption font draws no Japanese: its font link brings in a Japanese font,
        # as Windows' own links do.
        self.reg_set(r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink", "Tahoma",
                     "REG_MULTI_SZ", "monapo.ttf,Monapo")
        self.wait_idle()

    def set_dpi(self, dpi):
        self.reg_set(r"HKCU\Control Panel\Desktop", "LogPixels", "REG_DWORD", str(dpi))
        # Wine reads the screen's dots per inch when its session starts.
        subprocess.run([WINESERVER, "-k"], env=self.env, timeout=60)
        self.wait_idle()

    def close(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.kill()
                p.wait()
        subprocess.run([WINESERVER, "-k"], env=self.env, timeout=60)


def files_under(root):
    found = set()
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        if rel.startswith("windows"):  # Wine's own system folder
            continue
        for name in dirs + files:
            found.add(os.path.normpath(os.path.join(rel, name)))
    return found


# --- The unit and window tests --------------------------------------------------------

def font_folder(scratch):
    """The fonts the window tests lay the windows out in, in one folder: Qt's offscreen
    platform on Windows reads its fonts from a folder (QT_QPA_FONTDIR), not from the system."""
    folder = os.path.join(scratch, "fonts")
    os.makedirs(folder, exist_ok=True)
    out = subprocess.run(["fc-list", ":", "family", "file"], capture_output=True, text=True, check=True).stdout
    wanted = ("Monapo", "Mona", "Ume P Gothic", "Konatu", "IPAPGothic", "IPAexGothic", "DejaVu Sans")
    for line in out.splitlines():
        path, _, families = line.partition(": ")
        if any(f in families.split(",") for f in wanted):
            target = os.path.join(folder, os.path.basename(path))
            if not os.path.exists(target):
                os.symlink(path, target)
    return folder


def run_unit_tests(wine, build, results, jobs):
    env = dict(wine.env)
    env.pop("DISPLAY", None)  # the offscreen platform
    gcc = subprocess.run(["x86_64-w64-mingw32-g++-posix", "-print-libgcc-file-name"], capture_output=True,
                         text=True, check=True).stdout.strip()
    qt = read_cache(build, "Qt6_DIR")
    qt_prefix = os.path.realpath(os.path.join(qt, "..", "..", ".."))
    gtest = read_cache(build, "GTest_DIR")
    gtest_prefix = os.path.realpath(os.path.join(gtest, "..", "..", ".."))
    # Windows finds DLLs on PATH, which Wine takes from WINEPATH; and it hands Qt's
    # variables of the Unix environment to Windows programs only with WINE before them.
    env["WINEPATH"] = ";".join([os.path.join(qt_prefix, "bin"), os.path.join(gtest_prefix, "bin"),
                                os.path.dirname(gcc), "/usr/x86_64-w64-mingw32/lib"])
    env["WINEQT_QPA_FONTDIR"] = font_folder(wine.scratch)
    out = subprocess.run(["ctest", "--test-dir", build, "-j", str(jobs), "--output-on-failure", "--timeout", "600"],
                         env=env, capture_output=True, text=True)
    for line in out.stdout.splitlines():
        m = re.search(r"Test +#\d+: (\S+) \.+\**\s*(Passed|Failed|\S.*?)\s+[\d.]+ sec", line)
        if m:
            results.check(m.group(2) == "Passed", f"Windows tests under Wine: {m.group(1)}")
    if out.returncode != 0:
        print(out.stdout[-20000:])
        print(out.stderr[-5000:])
    summary = re.search(r"(\d+)% tests passed, (\d+) tests failed out of (\d+)", out.stdout)
    results.check(summary is not None, "ctest ran the Windows tests" + (f" ({summary.group(0)})" if summary else ""))


def read_cache(build, name):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    raise Failure(f"{name} is not in {build}/CMakeCache.txt")


# --- The installed program by real input ------------------------------------------------

class Program:
    def __init__(self, wine, scale, exe="C:\\" + INSTALLED.replace("/", "\\") + "\\kakomon-saiten.exe"):
        self.wine, self.scale, self.d, self.root = wine, scale, wine.d, wine.root
        self.app = subprocess.Popen([WINE, exe], env=wine.env, stdin=subprocess.DEVNULL)
        wine.procs.append(self.app)

    def wait(self, what, condition, timeout=STEP_TIMEOUT):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if condition():
                return
            if self.app.poll() is not None and "ends" not in what:
                raise Failure(f"the program ended (exit code {self.app.returncode}) while waiting for: {what}")
            time.sleep(0.05)
        raise Failure(f"timed out waiting for: {what}")

    def find(self, title):
        want = title.encode()
        name, utf8 = self.d.intern_atom("_NET_WM_NAME"), self.d.intern_atom("UTF8_STRING")
        for w in self.root.query_tree().children:
            try:
                prop = w.get_full_property(name, utf8)
                if prop is not None and bytes(prop.value) == want and w.get_attributes().map_state == X.IsViewable:
                    return w
            except error.BadWindow:
                continue
        return None

    def rects(self, title):
        """The window's rectangle and its client area's, (x, y, width, height) each, as
        Windows states them (Wine's X window holds the frame it draws, the client area
        is Windows' to tell)."""
        out = subprocess.run([WINE, self.wine.window_rects, title], env=self.wine.env, capture_output=True,
                             timeout=STEP_TIMEOUT)
        for line in out.stdout.decode("utf-8", errors="replace").splitlines():
            name, outer, client, style = line.split("\t")
            if name == title:
                self.style = int(style, 16)
                return tuple(map(int, outer.split())), tuple(map(int, client.split()))
        raise Failure(f"Windows lists no shown window {title}")

    def frame(self, w):
        """The X window's rectangle on the screen."""
        g = w.get_geometry()
        pos = w.translate_coords(self.root, 0, 0)
        return -pos.x, -pos.y, g.width, g.height

    def at(self, w, client, point):
        return client[0] + round(point[0] * self.scale), client[1] + round(point[1] * self.scale)

    def click(self, w, client, point):
        x, y = self.at(w, client, point)
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "--delay", "0", "1"], env=self.wine.env,
                       timeout=STEP_TIMEOUT, check=True)

    def image(self, w, client, rect):
        """The pixels of `rect` in the client area, as far as the screen shows them (at 144 dpi
        the sheet fitted to the screen shows its right-hand part only when scrolled)."""
        x0, y0 = self.at(w, client, rect[:2])
        width, height = round(rect[2] * self.scale), round(rect[3] * self.scale)
        right, bottom = min(SCREEN[0], client[0] + client[2]), min(SCREEN[1], client[1] + client[3])
        width, height = min(width, right - x0), min(height, bottom - y0)
        img = self.root.get_image(x0, y0, width, height, X.ZPixmap, 0xFFFFFFFF)
        return Image.frombytes("RGB", (width, height), img.data, "raw", "BGRX")

    def red(self, w, client, rect):
        return sum(1 for r, g, b in self.image(w, client, rect).getdata() if r > 180 and g < 90 and b < 90)

    def ink(self, w, client, rect):
        px = list(self.image(w, client, rect).getdata())
        return sum(1 for p in px if p != px[0])

    def screenshot(self, path):
        g = self.root.get_geometry()
        img = self.root.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF)
        Image.frombytes("RGB", (g.width, g.height), img.data, "raw", "BGRX").save(path)


def fitted(scale):
    """The sheet's designed rectangle fitted into the screen, in the screen's pixels."""
    out = []
    for at, size, screen in zip(SHEET_FRAME_AT, SHEET_OUTER, SCREEN):
        size = min(size * scale, screen)
        out.append((max(0, min(at * scale, screen - size)), size))
    return tuple(int(v + 0.5) for v in (out[0][0], out[1][0], out[0][1], out[1][1]))


def glyph_columns(ink, width, height):
    """The runs of columns that hold ink, left to right."""
    runs, start = [], None
    for x in range(width + 1):
        inked = x < width and any(ink[y * width + x] > 64 for y in range(height))
        if inked and start is None:
            start = x
        elif not inked and start is not None:
            runs.append((start, x))
            start = None
    return runs


def normalised(ink, width, height, box, size=(12, 20)):
    """The glyph in the columns `box`, cut to its rows and scaled to `size`, as grey levels."""
    x0, x1 = box
    rows = [y for y in range(height) if any(ink[y * width + x] > 64 for x in range(x0, x1))]
    img = Image.new("L", (x1 - x0, rows[-1] - rows[0] + 1))
    img.putdata([ink[y * width + x] for y in range(rows[0], rows[-1] + 1) for x in range(x0, x1)])
    return list(img.resize(size, Image.BILINEAR).getdata())


class Digits:
    """Reads red digits by matching each glyph against the ten digits drawn in the
    windows' font: a shape classifier that tolerates the two rasterisers' differences."""

    def __init__(self, pixels):
        path = subprocess.run(["fc-match", "-f", "%{file}", "Monapo"], capture_output=True, text=True,
                              check=True).stdout
        font = ImageFont.truetype(path, pixels)
        self.templates = {}
        for digit in "0123456789":
            img = Image.new("L", (pixels * 2, pixels * 2), 0)
            ImageDraw.Draw(img).text((2, 2), digit, fill=255, font=font)
            ink = list(img.getdata())
            boxes = glyph_columns(ink, img.width, img.height)
            self.templates[digit] = normalised(ink, img.width, img.height, (boxes[0][0], boxes[-1][1]))

    def read(self, image):
        # Red on the grey face: how much redder than grey each pixel is.
        ink = [max(0, min(255, r - (g + b) // 2)) for r, g, b in image.getdata()]
        text = ""
        for box in glyph_columns(ink, image.width, image.height):
            glyph = normalised(ink, image.width, image.height, box)
            text += min(self.templates, key=lambda d: sum(abs(a - b) for a, b in zip(glyph, self.templates[d])))
        return text


def use_installed_program(wine, results, scale, screenshots):
    """Start, each year picked in turn with ticks, both scorings, the answers shown and
    hidden, the sheet cleared and closed, then 終了."""
    p = Program(wine, scale)
    digits = Digits(round(19 * scale))
    dpi = round(96 * scale)
    try:
        p.wait("the selection window", lambda: p.find(SELECTION_TITLE))
        form1 = p.find(SELECTION_TITLE)
        selection_frame, sel = p.rects(SELECTION_TITLE)
        # A dialog frame: the system menu with its close box, no sizing border, no
        # minimise or maximise box.
        WS_SYSMENU, WS_THICKFRAME, WS_MINIMIZEBOX, WS_MAXIMIZEBOX = 0x80000, 0x40000, 0x20000, 0x10000
        results.check(p.style & WS_SYSMENU and not p.style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX),
                      f"{dpi} dpi: the selection window has a close box and neither a sizing border nor a "
                      f"minimise or maximise box (style {p.style:#x})")
        p.wait("the selection window is drawn", lambda: p.ink(form1, sel, (0, 0, 442, 270)) > 1000)
        x, y, width, height = selection_frame
        # Centred in Qt's pixels, which at 144 dpi may round a pixel either way in the screen's.
        slack = 0 if scale == int(scale) else 1
        results.check(sel[2:] == tuple(round(v * scale) for v in SELECTION_CLIENT) and
                      abs(x - (SCREEN[0] - width) // 2) <= slack and abs(y - (SCREEN[1] - height) // 2) <= slack and
                      p.frame(form1) == selection_frame,
                      f"{dpi} dpi: the selection window ({width}x{height}, client {sel[2]}x{sel[3]}, at {x},{y}) "
                      "is centred")
        if screenshots:
            p.screenshot(os.path.join(screenshots, f"selection-{dpi}dpi.png"))
        for year in (3, 2, 1, 0):
            form1 = p.find(SELECTION_TITLE)
            p.click(form1, sel, YEAR_ITEM[year])
            p.click(form1, sel, START_BUTTON)
            p.wait("the sheet", lambda: p.find(SHEET_TITLE))
            p.wait("the selection window hides", lambda: not p.find(SELECTION_TITLE))
            form2 = p.find(SHEET_TITLE)
            sheet_frame, sheet = p.rects(SHEET_TITLE)
            p.wait("the sheet is drawn", lambda: p.ink(form2, sheet, (0, 0, 600, 400)) > 10000)
            if year == 3:
                x, y, width, height = sheet_frame
                # Its designed place and outer size, moved and shrunk no further than the work
                # area (Xvfb's whole screen) needs; Qt's pixels may round a pixel either way.
                want = fitted(scale)
                results.check(all(abs(a - b) <= 2 for a, b in zip(sheet_frame, want)) and x >= 0 and y >= 0 and
                              x + width <= SCREEN[0] and y + height <= SCREEN[1],
                              f"{dpi} dpi: the sheet ({width}x{height} at {x},{y}) stands at its designed place "
                              f"and size fitted to the screen ({want[2]}x{want[3]} at {want[0]},{want[1]})")
            key = KEYS[year]
            unticked = list(p.image(form2, sheet, indicator_rect(1, 1)).getdata())
            # Nine correct answers among the first section's twelve (quota 8), question 10
            # answered twice (wrong), question 13 correct in the second section.
            ticks = [(q, key[q - 1]) for q in (1, 2, 3, 4, 5, 6, 7, 8, 9, 13)]
            ticks += [(10, key[9]), (10, key[9] % 4 + 1)]
            for q, c in ticks:
                x0, y0 = box_rect(q, c)[:2]
                p.click(form2, sheet, (x0 + 7, y0 + 8))
            p.wait("the ticks show", lambda: all(
                list(p.image(form2, sheet, indicator_rect(q, c)).getdata()) != unticked for q, c in ticks))
            label = ("平成21年度", "平成20年度", "平成19年度", "平成18年度")[year]
            results.check(True, f"{dpi} dpi, {label}: {len(ticks)} boxes ticked by clicks")

            p.click(form2, sheet, NORMAL)
            p.wait("the note after normal scoring", lambda: p.ink(form2, sheet, NOTE) > 20)
            p.wait("the normal score", lambda: digits.read(p.image(form2, sheet, SCORE)) == "9", 5)
            results.check(True, f"{dpi} dpi, {label}: 通常採点 reads 9 and shows the pass-line note")

            p.click(form2, sheet, FULL)
            p.wait("the note hides after full scoring", lambda: p.ink(form2, sheet, NOTE) == 0)
            p.wait("the full score", lambda: digits.read(p.image(form2, sheet, SCORE)) == "10", 5)
            results.check(True, f"{dpi} dpi, {label}: 全採点 reads 10 and hides the note")

            p.click(form2, sheet, TOGGLE)
            correct = [(q, key[q - 1]) for q in range(1, 14)]
            p.wait("the highlight", lambda: all(p.red(form2, sheet, caption_rect(q, c)) > 3
                                                for q, c in correct))
            wrong = [(q, c) for q in range(1, 14) for c in range(1, 5) if c != key[q - 1]]
            results.check(all(p.red(form2, sheet, caption_rect(q, c)) == 0 for q, c in wrong),
                          f"{dpi} dpi, {label}: 正解表示 shows the correct boxes of questions 1 to 13 alone in red")
            if screenshots and year == 3:
                p.screenshot(os.path.join(screenshots, f"sheet-{dpi}dpi.png"))
            p.click(form2, sheet, TOGGLE)
            p.wait("the highlight goes", lambda: all(p.red(form2, sheet, caption_rect(q, c)) == 0
                                                     for q, c in correct))
            results.check(True, f"{dpi} dpi, {label}: 正解消去 hides them again")

            p.click(form2, sheet, CLEAR)
            p.wait("the ticks go", lambda: all(
                list(p.image(form2, sheet, indicator_rect(q, c)).getdata()) == unticked for q, c in ticks))
            results.check(True, f"{dpi} dpi, {label}: 回答クリア unticks every box")

            # The close box, as the user closes the sheet: at the caption's right end.
            fx, fy, fwidth, fheight = sheet_frame
            border = sheet[0] - fx
            caption = sheet[1] - fy - border
            subprocess.run(["xdotool", "mousemove", str(fx + fwidth - border - caption // 2),
                            str(fy + border + caption // 2), "click", "1"], env=wine.env, timeout=STEP_TIMEOUT,
                           check=True)
            p.wait("the selection window returns", lambda: p.find(SELECTION_TITLE))
            p.wait("the sheet hides", lambda: not p.find(SHEET_TITLE))
            results.check(p.rects(SELECTION_TITLE)[0] == selection_frame,
                          f"{dpi} dpi, {label}: the sheet's close box brings the selection window back where it was")

        p.click(p.find(SELECTION_TITLE), sel, END_BUTTON)
        p.wait("the program ends", lambda: p.app.poll() is not None)
        results.check(p.app.returncode == 0, f"{dpi} dpi: 終了 ends the program with exit code 0 "
                                             f"(got {p.app.returncode})")
    except (Failure, error.XError) as e:
        results.check(False, f"{dpi} dpi: {e}")
        if screenshots:
            p.screenshot(os.path.join(screenshots, f"failure-{dpi}dpi.png"))
    finally:
        if p.app.poll() is None:
            p.app.kill()
            p.app.wait()


def without_japanese_fonts(wine, archive, results, screenshots):
    """The program from the zip, unpacked into a second prefix whose Windows has no font
    for Japanese (Wine registers every font that fontconfig lists when it makes a prefix):
    a message box says so, and the program ends with exit status 1 once it is closed."""
    latin = Wine(os.path.join(wine.scratch, "latin"))
    conf = os.path.join(latin.scratch, "fonts.conf")
    with open(conf, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd"><fontconfig>'
                "<dir>/usr/share/fonts/truetype/dejavu</dir>"
                f"<cachedir>{os.path.join(latin.scratch, 'fontconfig')}</cachedir></fontconfig>\n")
    latin.env["FONTCONFIG_FILE"] = conf
    latin.env["DISPLAY"], latin.d, latin.root = wine.env["DISPLAY"], wine.d, wine.root
    latin.window_rects = wine.window_rects
    try:
        latin.boot()
        subprocess.run(["unzip", "-q", archive, "-d", latin.drive_c], check=True, timeout=60)
        p = Program(latin, 1, exe="C:\\kakomon-saiten\\kakomon-saiten.exe")
        try:
            p.wait("the message box", lambda: p.find("過去問題採点"))
            results.check(not p.find(SELECTION_TITLE),
                          "the program from the zip, without a Japanese font: a message box, no selection window")
            if screenshots:
                p.screenshot(os.path.join(screenshots, "no-japanese-font.png"))
            subprocess.run(["xdotool", "key", "Return"], env=latin.env, timeout=STEP_TIMEOUT, check=True)
            p.wait("the program ends", lambda: p.app.poll() is not None)
            results.check(p.app.returncode == 1,
                          f"closing the message box ends the program with exit status 1 (got {p.app.returncode})")
        finally:
            if p.app.poll() is None:
                p.app.kill()
                p.app.wait()
    except (Failure, error.XError) as e:
        results.check(False, f"without a Japanese font: {e}")
    finally:
        subprocess.run([WINESERVER, "-k"], env=latin.env, timeout=60)


def install_use_uninstall(wine, installer, results, screenshots):
    before = files_under(wine.drive_c)
    start = time.monotonic()
    out = wine.run(installer, "/S", timeout=300)
    wine.wait_idle()
    results.check(out.returncode == 0, f"the silent install exits 0 (got {out.returncode}) in "
                                       f"{time.monotonic() - start:.1f} s")
    installed = files_under(wine.drive_c) - before
    folder = os.path.normpath(INSTALLED)
    results.check(os.path.join(folder, "kakomon-saiten.exe") in installed and
                  os.path.join(folder, "platforms", "qwindows.dll") in installed and
                  os.path.join(folder, "uninstall.exe") in installed,
                  f"the installer puts the program, its platform plugin and its uninstaller in {INSTALLED}")
    shortcut = os.path.join(wine.drive_c, SHORTCUT)
    target = "kakomon-saiten\\kakomon-saiten.exe".encode("utf-16-le")
    results.check(os.path.isfile(shortcut) and target.lower() in open(shortcut, "rb").read().lower(),
                  "the Start menu holds a shortcut to the program")
    query = wine.run("reg", "query", UNINSTALL_KEY, "/v", "UninstallString")
    results.check(query.returncode == 0 and b"uninstall.exe" in query.stdout,
                  "Settings' list of installed programs holds its entry")
    other = sorted(f for f in installed if not f.startswith(folder) and f != os.path.normpath(SHORTCUT))
    results.check(not other, "the installer writes nothing beside its folder and the shortcut"
                  + (f" (also: {other})" if other else ""))

    for scale in (1, 1.5):
        wine.set_dpi(round(96 * scale))
        use_installed_program(wine, results, scale, screenshots)
    wine.set_dpi(96)

    start = time.monotonic()
    out = wine.run(os.path.join(wine.drive_c, INSTALLED, "uninstall.exe"), "/S", timeout=300)
    wine.wait_idle()  # the uninstaller removes the program from a copy of itself
    results.check(out.returncode == 0, f"the silent uninstall exits 0 (got {out.returncode}) in "
                                       f"{time.monotonic() - start:.1f} s")
    left = sorted(files_under(wine.drive_c) - before)
    if left:
        # NSIS's uninstaller runs from a copy of itself in the temporary folder, which it
        # has Windows delete at the next restart.
        print(f"note: right after the uninstall: {left}; restarting Windows (wineboot -r)", flush=True)
        wine.run("wineboot", "-r", timeout=300)
        wine.wait_idle()
        left = sorted(files_under(wine.drive_c) - before)
    results.check(not left, "the uninstaller leaves no file or folder behind, after the restart it asks for at "
                  "most" + (f" (left: {left})" if left else ""))
    query = wine.run("reg", "query", UNINSTALL_KEY)
    results.check(query.returncode != 0, "the entry in the list of installed programs is gone")
    # Wine keeps the registry in text files; the program's name (in Wine's escapes for
    # text beyond ASCII) stands nowhere in them any more.
    wine.run("reg", "query", "HKLM", timeout=60)  # the registry is written out meanwhile
    subprocess.run([WINESERVER, "-k"], env=wine.env, timeout=60)
    wine.wait_idle()
    named = []
    for hive in ("system.reg", "user.reg", "userdef.reg"):
        path = os.path.join(wine.prefix, hive)
        if os.path.exists(path):
            with open(path, encoding="utf-8", errors="replace") as f:
                named += [line.strip()[:120] for line in f if "kakomon" in line.lower()]
    results.check(not named, "no registry key or value names the program any more" +
                  (f" (found: {named[:5]})" if named else ""))


def check_resources(exe, results):
    """The icon that Explorer, the task bar and the Start menu show, and the version information."""
    listed = subprocess.run(["wrestool", "-l", exe], capture_output=True, text=True, check=True).stdout
    icons = re.findall(r"--type=3 ", listed)
    results.check("--type=14 " in listed and len(icons) == 7,
                  f"the executable carries its icon in 7 sizes (found {len(icons)} images)")
    version = subprocess.run(["wrestool", "-x", "--raw", "--type=16", exe], capture_output=True, check=True).stdout
    results.check("過去問題採点".encode("utf-16-le") in version and "1.0.0".encode("utf-16-le") in version,
                  "the executable carries its version information (過去問題採点 1.0.0)")


def main():
    if len(sys.argv) not in (4, 5):
        print(__doc__)
        return 2
    build, installer, scratch = (os.path.realpath(a) for a in sys.argv[1:4])
    window_rects = os.path.join(build, "window_rects.exe")
    screenshots = os.path.realpath(sys.argv[4]) if len(sys.argv) == 5 else None
    if screenshots:
        os.makedirs(screenshots, exist_ok=True)
    results = Results()
    wine = Wine(scratch)
    wine.window_rects = window_rects
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        check_resources(os.path.join(build, "dist", "kakomon-saiten", "kakomon-saiten.exe"), results)
        start = time.monotonic()
        wine.boot()
        print(f"Wine prefix made in {time.monotonic() - start:.1f} s", flush=True)
        start = time.monotonic()
        run_unit_tests(wine, build, results, os.cpu_count() or 2)
        print(f"unit and window tests under Wine: {time.monotonic() - start:.1f} s", flush=True)
        wine.start_x()
        start = time.monotonic()
        install_use_uninstall(wine, installer, results, screenshots)
        print(f"install, use at 96 and 144 dpi, uninstall: {time.monotonic() - start:.1f} s", flush=True)
        start = time.monotonic()
        archive = next(f for f in os.listdir(os.path.dirname(installer)) if f.endswith("-windows-x64.zip"))
        without_japanese_fonts(wine, os.path.join(os.path.dirname(installer), archive), results, screenshots)
        print(f"the zip without a Japanese font: {time.monotonic() - start:.1f} s", flush=True)
    except Exception as e:  # any error is a failed check, and the summary still comes
        results.check(False, f"{type(e).__name__}: {e}")
    finally:
        wine.close()
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"{results.passed} passed, {results.failed} failed")
    return 1 if results.failed else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""The real program under Xvfb: what it does where no installed font can draw its
Japanese texts, and the pictures of both windows that the README shows.

Usage: fonts.py PROGRAM [missing | screenshots FOLDER [COMMITTED_FOLDER]]
  COMMITTED_FOLDER: the pictures of the Qt in use, compared byte for byte where it exists"""

import os
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import (KEYS, NORMAL, SELECTION_TITLE, SHEET_TITLE, START_BUTTON, STEP_TIMEOUT,  # noqa: E402
                 TOGGLE, Session, box_rect, expect, run_in)

BOX_TITLE = "kakomon-saiten"
LINE_START = "kakomon-saiten: No installed font can draw the program's Japanese text: install the package fonts-monapo"


def font_config(folder, font_dirs):
    """A font configuration that knows only the fonts in `font_dirs`, with the system's
    rules for drawing them; returns its path."""
    cache = os.path.join(folder, "fc-cache")
    os.makedirs(cache, exist_ok=True)
    dirs = "".join(f"<dir>{d}</dir>" for d in font_dirs)
    path = os.path.join(folder, "fonts.conf")
    with open(path, "w") as f:
        f.write(f'<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd">'
                f"<fontconfig>{dirs}<cachedir>{cache}</cachedir>"
                f'<include ignore_missing="yes">/etc/fonts/conf.d</include></fontconfig>\n')
    return path


def launch_capturing(s):
    s.app = subprocess.Popen([s.program], env=s.env, stdin=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    s.procs.append(s.app)


def run_missing(s, what, font_dirs, dismiss):
    """With only `font_dirs` installed the program says what is missing and ends with 1."""
    s.env["FONTCONFIG_FILE"] = font_config(os.path.join(s.tmp, what.replace(" ", "-")), font_dirs)
    launch_capturing(s)
    s.wait(f"{what}: the message box", lambda: s.shown(BOX_TITLE))
    box = s.shown(BOX_TITLE)
    expect(s.shown(SELECTION_TITLE) is None, f"{what}: no window of the program is shown behind the box")
    s.drawn(box, (0, 0, 200, 60), f"{what}: the box is drawn")
    dismiss(box)
    s.wait(f"{what}: the program ends", lambda: s.app.poll() is not None)
    err = s.app.stderr.read()
    s.procs.remove(s.app)
    del s.env["FONTCONFIG_FILE"]
    expect(s.app.returncode == 1, f"{what}: exit status 1 (got {s.app.returncode})")
    ours = [line for line in err.splitlines() if line.startswith("kakomon-saiten:")]
    print(f"{what}: standard error reads {err!r}")
    expect(len(ours) == 1 and ours[0].startswith(LINE_START), f"{what}: one line on standard error names fonts-monapo")
    expect("fonts-ipafont-gothic" in ours[0], f"{what}: the line names the stand-ins too")


def run_missing_roads(s):
    def by_key(box):
        # Typed, not sent to the window: the box is gone before the key comes up.
        subprocess.run(["xdotool", "windowfocus", "--sync", str(box)], env=s.env, timeout=STEP_TIMEOUT, check=True)
        subprocess.run(["xdotool", "key", "Return"], env=s.env, timeout=STEP_TIMEOUT, check=True)

    run_missing(s, "only DejaVu", ["/usr/share/fonts/truetype/dejavu"], by_key)
    empty = os.path.join(s.tmp, "no-fonts")
    os.makedirs(empty)
    run_missing(s, "no font at all", [empty], s.close_window)


def write_png(path, width, height, pixels):
    rows = b"".join(b"\0" + bytes(c for p in pixels[y * width:(y + 1) * width] for c in p) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def window_size(s, wid):
    g = s.d.create_resource_object("window", wid).get_geometry()
    return g.width, g.height


def capture(s, wid, path):
    w, h = window_size(s, wid)
    write_png(path, w, h, s.pixels(wid, (0, 0, w, h)))
    print(f"wrote {path} ({w}x{h})")


def run_screenshots(s, folder, committed):
    """The selection window as it starts, and the sheet of 平成21年度 with some answers
    ticked, normal scoring shown and the correct answers highlighted."""
    os.makedirs(folder, exist_ok=True)
    s.launch()
    s.wait("the selection window", lambda: s.shown(SELECTION_TITLE))
    form1 = s.shown(SELECTION_TITLE)
    s.drawn(form1, (0, 0, 442, 270), "the selection window's first frame")
    capture(s, form1, os.path.join(folder, "selection.png"))
    s.click(form1, START_BUTTON)
    s.wait("the sheet", lambda: s.shown(SHEET_TITLE))
    form2 = s.shown(SHEET_TITLE)
    s.drawn(form2, (0, 0, 945, 600), "the sheet's first frame")
    for q, correct in enumerate(KEYS[0], start=1):
        c = correct if q % 5 else correct % 4 + 1  # every fifth answer wrong
        x, y, _, h = box_rect(q, c)
        s.click(form2, (x + 8, y + h // 2))
    s.click(form2, NORMAL)
    s.click(form2, TOGGLE)
    s.wait("the highlight", lambda: s.red_pixels(form2, (0, 88, 945, 500)) > 500)
    s.drawn(form2, (0, 0, 945, 600), "the scored sheet")
    capture(s, form2, os.path.join(folder, "sheet.png"))
    expect(s.red_pixels(form2, (630, 47, 26, 19)) > 20, "the score is shown")
    s.close_window(form2)
    s.wait("the selection window returns", lambda: s.shown(SELECTION_TITLE))
    s.close_window(s.shown(SELECTION_TITLE))
    s.wait("the program ends", lambda: s.app.poll() is not None)
    if committed and not os.path.isdir(committed):
        print(f"no pictures of this Qt's drawing to compare with: {committed} (copy {folder} there to keep them)")
    elif committed:
        for name in ("selection.png", "sheet.png"):
            old = os.path.join(committed, name)
            new = os.path.join(folder, name)
            same = os.path.exists(old) and open(old, "rb").read() == open(new, "rb").read()
            print(f"{old}: {'current' if same else 'differs from ' + new + ' (copy it to refresh)'}")
            expect(same, f"{name} is as this Qt drew it before ({old})")


def main():
    program = os.path.abspath(sys.argv[1])
    mode = sys.argv[2] if len(sys.argv) > 2 else "missing"
    if mode == "missing":
        road = run_missing_roads
    elif mode == "screenshots" and len(sys.argv) > 3:
        folder = os.path.abspath(sys.argv[3])
        committed = os.path.abspath(sys.argv[4]) if len(sys.argv) > 4 else None
        road = lambda s: run_screenshots(s, folder, committed)  # noqa: E731
    else:
        print(__doc__)
        return 2
    s = Session(program)
    return run_in(s, mode, road)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""The real program under Xvfb, given what it must not follow: Qt's own command-line
options, and a desktop's dark palette over the windows' fixed fills.

Usage: settings.py PROGRAM [arguments | palette]"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktops import contrast  # noqa: E402
from e2e import (SELECTION_TITLE, SHEET_TITLE, START_BUTTON, Failure, Session, caption_rect, expect,  # noqa: E402
                 indicator_rect, run_in)
from Xlib import X, Xatom  # noqa: E402

SELECTION_SIZE = (442, 270)


def selection_window(s, args=()):
    """Starts the program with `args`; its shown selection window once it is drawn."""
    s.launch(args=args)
    s.wait("the selection window", lambda: s.shown(SELECTION_TITLE))
    form1 = s.shown(SELECTION_TITLE)
    s.drawn(form1, (0, 0, *SELECTION_SIZE), "the selection window's first frame")
    return form1


def window_class(s, wid):
    cls = s.d.create_resource_object("window", wid).get_full_property(Xatom.WM_CLASS, X.AnyPropertyType)
    return bytes(cls.value) if cls else b""


def end(s, form1):
    s.close_window(form1)
    s.wait("the program ends", lambda: s.app.poll() is not None)
    s.procs.remove(s.app)


# Each of Qt's own options that a program passing its command line on would follow.
ARGUMENTS = {
    "right to left": ["-reverse"],
    "another style": ["-style", "windows"],
    "another platform": ["-platform", "offscreen"],
    "another display": ["-display", "OTHER"],
    "another place and size": ["-qwindowgeometry", "200x100+0+0"],
    "another caption": ["-qwindowtitle", "別名"],
    "another window class": ["-name", "other"],
    "all of them": ["-reverse", "-style", "windows", "-qwindowgeometry", "200x100+0+0", "-name", "other"],
}


def run_arguments(s):
    """With any of Qt's options the selection window shows on the session's display
    exactly as without them: at the same place, with the same picture and class."""
    other = Session(s.program, bus=False)  # a display the program is told to use instead
    try:
        form1 = selection_window(s)
        want = s.origin(form1), s.pixels(form1, (0, 0, *SELECTION_SIZE)), window_class(s, form1)
        end(s, form1)
        failed = []
        for name, args in ARGUMENTS.items():
            args = [other.env["DISPLAY"] if a == "OTHER" else a for a in args]
            try:
                form1 = selection_window(s, args)
                got = s.origin(form1), s.pixels(form1, (0, 0, *SELECTION_SIZE)), window_class(s, form1)
                differ = [what for what, a, b in zip(("place", "picture", "window class"), want, got) if a != b]
                if other.find(SELECTION_TITLE):
                    differ.append("a window on the other display")
                end(s, form1)
            except Failure as e:
                differ = [str(e)]
                s.app.kill()
                s.app.wait()
                s.procs.remove(s.app)
            print(f"{'ok' if not differ else 'FAILED'}: {name} ({' '.join(args)})", *differ)
            if differ:
                failed.append(name)
        expect(not failed, "no option of Qt changes the program"
               + (f" (failed: {', '.join(failed)})" if failed else ""))
    finally:
        other.close()


def qt6ct_darker(s):
    """qt6ct as the platform theme, with its darker colour scheme, in a private configuration."""
    config = os.path.join(s.tmp, "config")
    os.makedirs(os.path.join(config, "qt6ct"))
    with open(os.path.join(config, "qt6ct", "qt6ct.conf"), "w") as f:
        f.write("[Appearance]\ncolor_scheme_path=/usr/share/qt6ct/colors/darker.conf\ncustom_palette=true\n"
                "style=Fusion\n")
    s.env["XDG_CONFIG_HOME"] = config
    s.env["QT_QPA_PLATFORMTHEME"] = "qt6ct"


def ink_contrast(s, wid, rect):
    """The contrast of the strongest ink in `rect` with its ground, the rectangle's
    commonest colour."""
    px = s.pixels(wid, rect)
    ground = max(set(px), key=px.count)
    return max(contrast(p, ground) for p in px), ground


# Places on fills the design fixes: text in the window text, which must be readable
# on its own, and the red score and the unticked indicators, whose contrast the
# design's palette sets.
SHEET_PLACES = [
    ("（制限時間 2時間30分） on the exam frame's silver", (10, 89, 150, 16), 4.5),
    ("the title on the window's face", (8, 6, 160, 22), 4.5),
    ("問題1 on its box's gray", (26, 120, 40, 15), 4.5),
    ("the caption 2 of question 1 on the gray", caption_rect(1, 2), 4.5),
    ("the score 0 in red on the window's face", (630, 47, 26, 19), None),
    ("the unticked square of question 1, choice 2", indicator_rect(1, 2), None),
]
SELECTION_PLACES = [
    ("平成19年度 on the window's face", (248, 88, 96, 20), 4.5),
    ("the unchosen circle of 平成19年度", (227, 89, 16, 16), None),
    ("the unchosen circle of 平成20年度", (49, 150, 16, 16), None),
]


def contrasts(s, theme):
    """Each place's contrast in both windows under `theme`, as the screen shows them."""
    if theme == "qt6ct darker":
        qt6ct_darker(s)
    form1 = selection_window(s)
    seen = {what: ink_contrast(s, form1, rect) for what, rect, _ in SELECTION_PLACES}
    s.click(form1, START_BUTTON)
    s.wait("the sheet", lambda: s.shown(SHEET_TITLE))
    form2 = s.shown(SHEET_TITLE)
    s.drawn(form2, (0, 0, 945, 600), "the sheet's first frame")
    seen.update({what: ink_contrast(s, form2, rect) for what, rect, _ in SHEET_PLACES})
    s.close_window(form2)
    s.wait("the selection window returns", lambda: s.shown(SELECTION_TITLE))
    end(s, s.shown(SELECTION_TITLE))
    for what, (ratio, ground) in seen.items():
        print(f"{theme}: {what}: {ratio:.1f}:1 on #{bytes(ground).hex()}")
    return seen


def run_palette(s):
    """Under a dark desktop palette every place keeps the contrast it has under Qt's
    own theme, the design's light palette, and every text in the window text is
    readable."""
    design = contrasts(s, "Qt's own theme")
    dark_session = Session(s.program)
    try:
        dark = contrasts(dark_session, "qt6ct darker")
    finally:
        dark_session.close()
    low = []
    for what, _, least in SELECTION_PLACES + SHEET_PLACES:
        (want, want_ground), (got, ground) = design[what], dark[what]
        if abs(got - want) > 0.1 or (least and got < least):
            low.append(f"{what} {got:.1f}:1 on #{bytes(ground).hex()} (designed {want:.1f}:1 on "
                       f"#{bytes(want_ground).hex()}{f', at least {least}:1' if least else ''})")
    expect(not low, "under qt6ct's darker scheme every place keeps its designed contrast " + "; ".join(low))


def main():
    program = os.path.abspath(sys.argv[1])
    mode = sys.argv[2] if len(sys.argv) > 2 else ""
    if mode == "arguments":
        roads = (("arguments", run_arguments),)
    elif mode == "palette":
        roads = (("palette", run_palette),)
    else:
        print(__doc__)
        return 2
    failures = [run_in(Session(program), name, road) for name, road in roads]
    return 1 if any(failures) else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""The real program with a real screen reader: Debian's Orca on its own Xvfb, session
bus and accessibility bus, under openbox, with what it hands to speech written to a
file (orca_customizations.py). Orca switches the program's accessibility on as it does
on a desktop; the keyboard alone drives the program, as a blind user would, and each
step is judged by what Orca says.

Usage: screen_reader.py PROGRAM"""

import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktops import Desktop  # noqa: E402
from e2e import NOTE as NOTE_AREA  # noqa: E402
from e2e import SELECTION_TITLE, SHEET_TITLE, STEP_TIMEOUT, Failure, expect, run_in  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ORCA = shutil.which("orca") or "/usr/bin/orca"
# How long a key may go unanswered before it counts as unspoken: a bound for a failure,
# not a wait (an answered key ends its wait as its line comes). Beside a load on every
# core, Orca has been seen to take 7 s to speak a window that opened. Opening a window
# may take up to STEP_TIMEOUT.
SPOKEN_WITHIN = STEP_TIMEOUT / 2
# ctest stops the test at 300 s: every wait ends by then, so that a failing run still
# tells what failed (each miss ends its walk, and the rest fail at once).
GIVE_UP_AFTER = 270.0
# Orca 48 speaks an object's description as it generated it last for up to 2 s (a thread
# of its generator empties its caches every 2 s): a description changed meanwhile is
# heard after that. Orca 43 reads it afresh each time.
DESCRIPTIONS_KEPT = 2.0
# The stops of the sheet's tab chain: 256 boxes and 4 buttons.
CHAIN = 260

# Orca's own starter, less its refusal to start beside another Orca of the same user
# (tests run in parallel, each with its own) and its renaming of the process to "orca".
LAUNCHER = """
import sys
path = sys.argv[1]
sys.argv = [path] + sys.argv[2:]
code = compile(open(path, encoding="utf-8").read(), path, "exec")
names = {"__name__": "orca_starter", "__file__": path}
exec(code, names)
if "main" not in names:
    names["__name__"] = "__main__"
    exec(code, names)
    sys.exit(0)
names["otherOrcas"] = lambda: []
names["setProcessName"] = lambda name: None
sys.exit(names["main"]())
"""

YEARS = ["平成21年度", "平成20年度", "平成19年度", "平成18年度"]
BUTTONS = ["通常採点", "全採点", "正解表示", "回答クリア"]
NOTE = "正解24問以上が合格圏内"
# The correct choice of question 5 in 平成21年度, the year the sheet opens with.
Q5_CORRECT = 3
# A state said as checked, in the words of Orca's versions ("selected", "checked"), not negated.
CHECKED = re.compile(r"(?<!not )(?<!un)\b(selected|checked)\b", re.IGNORECASE)
STATE = re.compile(r"\b(selected|checked)\b", re.IGNORECASE)
STOP = re.compile(r"問題(\d+) 選択肢(\d)")


GIVE_UP = time.monotonic() + GIVE_UP_AFTER


def deadline_in(timeout):
    """The end of a wait of timeout seconds, at most the run's own end."""
    return min(time.monotonic() + timeout, GIVE_UP)


class Speech:
    """What Orca has said, read as it is written."""

    def __init__(self, path):
        self.path = path
        self.lines = []
        self.seen = 0  # lines already judged

    def read(self):
        try:
            with open(self.path, encoding="utf-8") as f:
                self.lines = f.read().splitlines()
        except FileNotFoundError:
            self.lines = []
        return self.lines

    def new(self):
        return self.read()[self.seen:]

    def wait(self, what, condition, timeout=STEP_TIMEOUT):
        """The lines said since the last wait, up to the one that meets condition
        (called with the lines said so far); None on a timeout."""
        deadline = deadline_in(timeout)
        while True:
            lines = self.new()
            if condition(lines):
                self.seen += len(lines)
                return lines
            if time.monotonic() > deadline:
                return None
            time.sleep(0.02)

    def skip(self):
        """Sets aside what Orca has said so far; returns it."""
        lines = self.new()
        self.seen += len(lines)
        return lines


class Reader(Desktop):
    """An openbox desktop with Orca running, its own settings and speech in the session's folder."""

    def __init__(self, program):
        super().__init__(program, "openbox", "1280x1024")
        self.env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        self.speech = Speech(os.path.join(self.tmp, "speech.txt"))
        prefs = os.path.join(self.tmp, "orca")
        os.makedirs(prefs)
        shutil.copy(os.path.join(HERE, "orca_customizations.py"), os.path.join(prefs, "orca-customizations.py"))
        env = dict(self.env, KAKOMON_SPEECH_LOG=self.speech.path, LANG="C.UTF-8", LANGUAGE="", LC_ALL="C.UTF-8")
        self.orca_log = open(os.path.join(self.tmp, "orca.out"), "w")
        orca = subprocess.Popen(["/usr/bin/python3", "-c", LAUNCHER, ORCA, "--user-prefs", prefs], env=env,
                                stdin=subprocess.DEVNULL, stdout=self.orca_log, stderr=subprocess.STDOUT)
        self.procs.append(orca)
        self.orca = orca
        if self.speech.wait("Orca's first words", lambda lines: lines) is None:
            output = self.orca_output()
            self.close()
            raise Failure(f"Orca said nothing after its start ({output})")

    def start_bus(self):
        # The desktop's settings (dconf) and Orca's files in the session's folder: none of the user's.
        for var, sub in (("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache")):
            self.env[var] = os.path.join(self.tmp, sub)
            os.makedirs(self.env[var], exist_ok=True)
        super().start_bus()

    def orca_output(self):
        self.orca_log.flush()
        with open(self.orca_log.name, encoding="utf-8", errors="replace") as f:
            return f.read()[-2000:]

    def a11y_status(self):
        out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                              "org.freedesktop.DBus.Properties.GetAll", "string:org.a11y.Status"],
                             env=self.env, capture_output=True, text=True, timeout=STEP_TIMEOUT, check=True).stdout
        return dict(re.findall(r'string "(\w+)"\s+variant\s+boolean (\w+)', out))

    def key(self, name):
        subprocess.run(["xdotool", "key", "--delay", "0", name], env=self.env, timeout=STEP_TIMEOUT, check=True)

    def say(self, key, what, condition, timeout=SPOKEN_WITHIN):
        """Presses key and returns what Orca said up to the line that meets condition
        (called with each line), or None if no such line came in time."""
        if self.orca.poll() is not None:
            raise Failure(f"Orca ended ({self.orca_output()})")
        self.key(key)
        lines = self.speech.wait(what, lambda lines: any(condition(line) for line in lines), timeout)
        return lines


def quote(lines):
    return " / ".join(lines) if lines else "(nothing)"


def check_years(s):
    """The years' arrow keys walk every year in order and wrap, each step spoken with its year checked."""
    heard = s.say("Tab", "the year list", lambda line: YEARS[0] in line)
    expect(heard is not None, f"Tab to the year list: {quote(heard)}")
    walk = [("Down", 1), ("Down", 2), ("Down", 3), ("Down", 0), ("Up", 3), ("Left", 2), ("Right", 3), ("Right", 0)]
    problems = []
    at = 0
    for key, to in walk:
        heard = s.say(key, YEARS[to], lambda line, year=YEARS[to]: year in line)
        if heard is None:
            print(f"  {key} from {YEARS[at]}: {quote(heard)}")
            problems.append(f"{key} from {YEARS[at]}: nothing about {YEARS[to]}")
            s.speech.skip()
            break  # the walk has left its road
        # The state may follow in an utterance of its own.
        said = " ".join(heard[next(i for i, line in enumerate(heard) if YEARS[to] in line):])
        if not STATE.search(said):
            state = s.speech.wait("its state", lambda lines: STATE.search(" ".join(lines)), SPOKEN_WITHIN)
            said += " " + " ".join(state or [])
        print(f"  {key} from {YEARS[at]}: {quote(heard)}")
        if not CHECKED.search(said):
            problems.append(f"{key} from {YEARS[at]}: {YEARS[to]} not said as selected ({said!r})")
        at = to
    expect(not problems, f"the arrow keys walk the years in order and wrap, each said selected {problems}")


def open_sheet(s):
    heard = s.say("shift+Tab", "the start button", lambda line: "選択して開始" in line)
    expect(heard is not None, f"Shift+Tab back to 選択して開始: {quote(heard)}")
    heard = s.say("space", "the sheet", lambda line: STOP.search(line) is not None, STEP_TIMEOUT)
    expect(heard is not None and any(SHEET_TITLE in line for line in heard),
           f"the sheet opens, its title and first focus spoken: {quote(heard)}")
    return STOP.search(next(line for line in heard if STOP.search(line))).groups()


def stop_of(line):
    m = STOP.search(line)
    if m:
        return f"問題{m.group(1)} 選択肢{m.group(2)}"
    return next((b for b in BUTTONS + ["正解消去"] if b in line), None)


def check_tab_chain(s, first):
    """Every one of the 260 stops of the tab chain spoken with its question and choice."""
    expected = [f"問題{q} 選択肢{c}" for q in range(1, 65) for c in range(1, 5)] + BUTTONS
    spoken, silent = [], []
    previous = f"問題{first[0]} 選択肢{first[1]}"
    for i in range(len(expected)):
        heard = s.say("Tab", "the next stop", lambda line: stop_of(line) not in (None, previous))
        if heard is None:
            # Unspoken for SPOKEN_WITHIN: the walk ends here rather than wait as long at every stop.
            silent.append(f"Tab {i + 1}, after {previous}")
            break
        previous = next(stop_of(line) for line in heard if stop_of(line) not in (None, previous))
        spoken.append(previous)
        if previous in ("問題57 選択肢1", "問題63 選択肢1"):  # the first stops inside Panel6
            print(f"  {previous}: {quote(heard)}")
    missing = [e for e in expected if e not in spoken]
    print(f"  {len(spoken)} stops spoken, {len(silent)} silent; first ones: {spoken[:6]}")
    if silent:
        print(f"  silent: {silent[:20]}")
    expect(not silent and not missing and spoken[-1] == f"問題{first[0]} 選択肢{first[1]}",
           f"all {len(expected)} stops of the tab chain are spoken, each with its question and choice "
           f"(missing {missing[:20]})")


def focus_button(s, names, key="shift+Tab"):
    """Presses key until Orca names the button (or one of the names given) as the focus,
    at most once round the tab chain: from wherever a case before left it."""
    names = (names,) if isinstance(names, str) else names
    for _ in range(CHAIN):
        heard = s.say(key, names[0], lambda line: stop_of(line) is not None)
        if heard is None:
            raise Failure(f"{key} on the way to {names[0]} is not spoken")
        if any(name in line for line in heard for name in names):
            return
    raise Failure(f"could not reach {names[0]} with {key}")


def review_header(s):
    """What flat review reads from the focused header line down to the result line
    (the line of the score), a line a key: the current line, then the next ones. A line
    said late by what came before only moves the reading one line further down."""
    s.speech.skip()
    lines = []
    for key in ["KP_Up"] + ["KP_Page_Up"] * 4:
        heard = s.say(key, "a line", lambda line: True)
        if heard is None:
            break
        lines += heard
        if result_line(lines):
            break
    return lines


# The header's score (labels 18 to 21: "64問中", the count, "問正解" and the pass-line
# note), in the sheet's client area: each scoring changes it.
SCORE = (576, 44, 336, 24)


def caught_up(s, button):
    """Tab away from the focused button and back, until Orca speaks it again. Orca 48
    takes keys from the X server itself, so a key may reach it before the events the
    program sent on scoring (the note shown or hidden); the program sends its focus
    events after those, and Orca handles its events in order: once it has spoken the
    return, it knows what the sheet shows."""
    away = s.say("Tab", "the next stop", lambda line: stop_of(line) not in (None, button))
    back = away and s.say("shift+Tab", button, lambda line: button in line)
    if not back:
        raise Failure(f"Tab away from {button} and back is not spoken")


def scored(s, before, note, timeout=STEP_TIMEOUT):
    """Waits until the sheet shows a score other than before, with the note shown or not;
    whether it did."""
    sheet = s.shown(SHEET_TITLE)
    deadline = deadline_in(timeout)
    while time.monotonic() < deadline:
        if s.pixels(sheet, SCORE) != before and (s.ink(sheet, NOTE_AREA) > 20) == note:
            return True
        time.sleep(0.02)
    return False


def result_line(lines):
    """The line of the score: what it says besides the score's own text."""
    return " ".join(line for line in lines if "問正解" in line)


def check_note(s):
    """The result line read as it shows after each scoring, whatever came before: the
    pass-line note with 通常採点's count, and not with 全採点's."""
    problems = []
    # Question 5's correct choice ticked: one correct answer either way.
    for c in (2, 3):
        s.say("Tab", f"問題5 選択肢{c}", lambda line, c=c: f"問題5 選択肢{c}" in line)
    heard = s.say("space", "the tick", lambda line: STATE.search(line) is not None)
    expect(heard is not None and CHECKED.search(" ".join(heard)), f"Space ticks 問題5 選択肢3: {quote(heard)}")
    for button, key, result, note in (("全採点", "shift+Tab", "64問中 1 問正解", False),
                                      ("通常採点", "shift+Tab", "40問中 1 問正解", True),
                                      ("全採点", "Tab", "64問中 1 問正解", False)):
        focus_button(s, button, key)
        # Qt hands the key to Orca and waits for its answer before it scores: the
        # program has scored once the sheet shows it.
        before = s.pixels(s.shown(SHEET_TITLE), SCORE)
        s.key("space")
        if not scored(s, before, note):
            problems.append(f"after {button}: the sheet shows no new score {'with' if note else 'without'} the note")
        caught_up(s, button)
        heard = review_header(s)
        line = result_line(heard)
        print(f"  {button} pressed, flat review: {quote(heard)}")
        if result not in line or (NOTE in line) != note:
            problems.append(f"after {button}: {line!r}")
    expect(not problems, f"the result line reads as it shows, with the note after 通常採点 alone {problems}")


def forget_descriptions(s, since):
    """Waits until Orca 48 has let go of the descriptions it generated before since. Its
    caches are emptied by a thread on a clock of its own that tells no one, so there is no
    event to wait for: the time is waited out, with a margin for a loaded machine. Then
    sets aside what was said meanwhile (what followed the caption's announcement)."""
    time.sleep(max(0.0, since + DESCRIPTIONS_KEPT + 1.0 - time.monotonic()))
    s.speech.skip()


def check_answers(s):
    """正解表示's new caption announced; the correct box of question 5 says so while shown, and not after."""
    focus_button(s, "正解表示", "Tab")
    heard = s.say("space", "the new caption", lambda line: "正解消去" in line)
    print(f"  正解表示 pressed: {quote(heard)}")
    announced = heard is not None
    print(f"{'ok' if announced else 'FAIL'}: pressing 正解表示 announces its new caption 正解消去")
    forget_descriptions(s, time.monotonic())

    def question5(shown):
        said = {}
        focus_button(s, "回答クリア", "Tab")
        # A box's description follows its name: what is said of a box runs from its name
        # to the name of the next stop (Orca speaks its events in order).
        names = [f"問題5 選択肢{c}" for c in range(1, 5)] + ["問題6 選択肢1"]
        lines = []
        for name in names:
            heard = s.say("Tab", name, lambda line, name=name: name in line)
            if heard is None:
                raise Failure(f"Tab to {name} is not spoken ({'shown' if shown else 'hidden'})")
            lines += heard
        starts = [0]
        for name in names:
            starts.append(next(i for i in range(starts[-1], len(lines)) if name in lines[i]))
        for c in range(1, 5):
            heard = lines[starts[c]:starts[c + 1]]
            said[c] = " ".join(heard)
            print(f"  {names[c - 1]} ({'shown' if shown else 'hidden'}): {quote(heard)}")
        return said

    said = question5(True)
    expect("正解" in said[Q5_CORRECT].split(f"選択肢{Q5_CORRECT}", 1)[1],
           f"while the answers are shown, 問題5 選択肢{Q5_CORRECT} is said to be correct (正解)")
    expect(all("正解" not in said[c].split(f"選択肢{c}", 1)[-1] for c in range(1, 5) if c != Q5_CORRECT),
           "the other choices of question 5 are not")
    focus_button(s, ("正解消去", "正解表示"))  # as Orca knows its caption
    heard = s.say("space", "the caption back", lambda line: "正解表示" in line)
    print(f"  正解消去 pressed: {quote(heard)}")
    announced = announced and heard is not None
    print(f"{'ok' if heard else 'FAIL'}: pressing 正解消去 announces the caption 正解表示 again")
    forget_descriptions(s, time.monotonic())
    said = question5(False)
    expect(all("正解" not in said[c].split(f"選択肢{c}", 1)[-1] for c in range(1, 5)),
           "once the answers are hidden, no box of question 5 is said to be correct")
    expect(announced, "both caption changes of 正解表示 are announced")


def back_to_first_year(s):
    """After a walk that went astray: Up until 平成21年度 is selected again (Qt's own Up reaches it too)."""
    for _ in range(3):
        heard = s.say("Up", YEARS[0], lambda line: YEARS[0] in line)
        if heard:
            if not STATE.search(" ".join(heard[next(i for i, line in enumerate(heard) if YEARS[0] in line):])):
                s.speech.wait("its state", lambda lines: STATE.search(" ".join(lines)), SPOKEN_WITHIN)
            return
    raise Failure("could not get back to 平成21年度")


def run(s):
    status = s.a11y_status()
    expect(any(v == "true" for v in status.values()), f"the running Orca has switched accessibility on ({status})")
    s.launch()
    heard = s.speech.wait("the selection window", lambda lines: any("選択して開始" in line for line in lines))
    expect(heard is not None and any(SELECTION_TITLE in line for line in heard),
           f"the selection window is spoken: {quote(heard)}")
    # Each case is judged on its own, so that one fault does not hide the others.
    failed = []

    def case(name, check, *args):
        try:
            check(s, *args)
        except Failure as e:
            print(f"FAIL {name}: {e}")
            failed.append(name)

    case("years", check_years)
    if failed:
        back_to_first_year(s)
    first = open_sheet(s)
    started = time.monotonic()
    case("tab chain", check_tab_chain, first)
    print(f"  the walk took {time.monotonic() - started:.1f} s")
    case("result line", check_note)
    case("answers", check_answers)
    if failed:
        raise Failure(f"{len(failed)} of 4 cases failed: {', '.join(failed)}")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    for tool in (ORCA, "openbox", "xdotool"):
        if not shutil.which(tool):
            print(f"FAIL screen reader: {tool} is not installed")
            return 1
    started = time.monotonic()
    try:
        s = Reader(program)
    except Failure as e:
        print(f"FAIL screen reader: {e}")
        return 1
    code = run_in(s, "screen reader", run)
    print(f"took {time.monotonic() - started:.1f} s")
    return code


if __name__ == "__main__":
    sys.exit(main())

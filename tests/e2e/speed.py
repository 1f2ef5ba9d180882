#!/usr/bin/python3
"""End-to-end checks of what start-up may do in the background, on the real program
under Xvfb.

Usage: speed.py PROGRAM [early-start | atspi-quiet]

early-start: start pressed the moment the selection window is mapped, before the
    program has handled a single event of it, opens the same sheet, pixel for pixel,
    as start pressed once the program has been idle, and the sheet takes the keyboard.
atspi-quiet: a listener on the accessibility bus hears nothing of the hidden sheet
    while the program starts and idles, the tree lists the selection window alone,
    and the listener hears the sheet once start is pressed."""

import os
import signal
import subprocess
import sys
import time

from Xlib import X

from e2e import (SELECTION_TITLE, SHEET_TITLE, START_BUTTON, END_BUTTON, STEP_TIMEOUT, Failure, Session,
                 expect, indicator_rect, run_in)

HERE = os.path.dirname(os.path.abspath(__file__))
SHEET_VIEW = (0, 0, 945, 600)
IDLE = 2.0  # long enough for whatever the program does after its first frame


def open_sheet_after_idle(s):
    s.launch()
    s.wait("the selection window", lambda: s.shown(SELECTION_TITLE))
    form1 = s.shown(SELECTION_TITLE)
    s.drawn(form1, (0, 0, 442, 270), "the selection window's first frame")
    time.sleep(IDLE)
    s.click(form1, START_BUTTON)
    return sheet_picture(s)


def sheet_picture(s):
    s.wait("the sheet", lambda: s.shown(SHEET_TITLE))
    form2 = s.shown(SHEET_TITLE)
    s.wait("the selection window hides", lambda: not s.shown(SELECTION_TITLE))
    return form2, s.drawn(form2, SHEET_VIEW, "the sheet's first frame")


def end(s, form2):
    s.close_window(form2)
    s.click(s.selection_returns(), END_BUTTON)
    s.wait("the program ends", lambda: s.app.poll() is not None)
    expect(s.app.returncode == 0, f"the program ends with exit code 0 (got {s.app.returncode})")
    s.procs.remove(s.app)


def launch_and_freeze_at_map(s):
    """Starts the program and stops it as soon as the server maps its first window."""
    s.root.change_attributes(event_mask=X.SubstructureNotifyMask)
    s.d.sync()
    s.launch()
    deadline = time.monotonic() + STEP_TIMEOUT
    while time.monotonic() < deadline:
        while s.d.pending_events():
            ev = s.d.next_event()
            if ev.type == X.MapNotify:
                os.kill(s.app.pid, signal.SIGSTOP)
                s.root.change_attributes(event_mask=X.NoEventMask)
                s.d.sync()
                while s.d.pending_events():
                    s.d.next_event()
                return ev.window.id
        time.sleep(0.001)
    raise Failure("the program mapped no window")


def run_early_start(s, times=3):
    form2, reference = open_sheet_after_idle(s)
    unticked = s.pixels(form2, indicator_rect(5, 1))
    end(s, form2)
    for i in range(times):
        wid = launch_and_freeze_at_map(s)
        try:
            # Queued while the program is stopped: handled before anything it would
            # have done after its first frame.
            s.click(wid, START_BUTTON)
        finally:
            os.kill(s.app.pid, signal.SIGCONT)
        form2, picture = sheet_picture(s)
        differ = sum(1 for a, b in zip(picture, reference) if a != b)
        expect(differ == 0, f"run {i + 1}: start pressed at once opens the same sheet ({differ} pixels differ)")
        subprocess.run(["xdotool", "key", "--window", str(form2), "space"], env=s.env, timeout=STEP_TIMEOUT,
                       check=True)
        s.wait("space ticks the first box", lambda: s.pixels(form2, indicator_rect(5, 1)) != unticked)
        print(f"ok: run {i + 1}: the keyboard reaches question 5, choice 1")
        end(s, form2)


def run_atspi_quiet(s):
    def bus(*args):
        return subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                               *args], env=s.env, capture_output=True, text=True, timeout=STEP_TIMEOUT, check=True)
    bus("org.a11y.Bus.GetAddress")
    bus("org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:ScreenReaderEnabled",
        "variant:boolean:true")
    s.env["LSAN_OPTIONS"] = ":".join(filter(None, [s.env.get("LSAN_OPTIONS", ""),
                                                   f"suppressions={os.path.join(HERE, 'lsan_dbus.supp')}"]))
    listener = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "atspi_listen.py")], env=s.env,
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    s.procs.append(listener)
    if listener.stdout.readline().strip() != "ready":
        raise Failure("the accessibility listener did not start")

    def ask(what):
        listener.stdin.write(what + "\n")
        listener.stdin.flush()
        lines = []
        while (line := listener.stdout.readline().rstrip("\n")) != "end":
            if not line:
                raise Failure("the accessibility listener ended")
            lines.append(line)
        return lines

    def heard():
        return ask("report")

    s.launch()
    s.wait("the selection window", lambda: s.shown(SELECTION_TITLE))
    form1 = s.shown(SELECTION_TITLE)
    s.drawn(form1, (0, 0, 442, 270), "the selection window's first frame")
    time.sleep(IDLE)
    start_up = heard()
    print(f"heard at start-up: {len(start_up)} events")
    outside = [e for e in start_up if not e.startswith("selection ")]
    for e in outside[:10]:
        print("  ", e)
    expect(not outside, "nothing outside the selection window is announced while the program starts and idles")
    listed = [w.split(":", 1)[1] for w in ask("windows")]
    expect(listed == [SELECTION_TITLE], f"the accessibility tree lists the selection window alone ({listed})")

    s.click(form1, START_BUTTON)
    s.wait("the sheet", lambda: s.shown(SHEET_TITLE))
    deadline = time.monotonic() + STEP_TIMEOUT
    shown = []
    while not shown and time.monotonic() < deadline:
        time.sleep(0.2)
        shown = [e for e in heard() if e.startswith("sheet ")]
    expect(bool(shown), "the listener hears the sheet once start is pressed")
    end(s, s.shown(SHEET_TITLE))
    listener.stdin.close()
    listener.wait(timeout=STEP_TIMEOUT)


def main():
    program = os.path.abspath(sys.argv[1])
    mode = sys.argv[2] if len(sys.argv) > 2 else "early-start"
    roads = {"early-start": run_early_start, "atspi-quiet": run_atspi_quiet}
    if mode not in roads:
        print(__doc__)
        return 2
    s = Session(program)
    return run_in(s, mode, roads[mode])


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Run by speed.py inside its session: listens on the accessibility bus for every event
of the program and, on each "report" line read from stdin, prints what it heard since
the last report, one event a line, then "end". A line starts with "sheet" when the
event's source lies in the answer sheet window, "selection" in the selection window,
"other" elsewhere. On a "windows" line it prints the program's windows that the
accessibility tree lists, then "end"."""

import sys
import threading

import pyatspi
from gi.repository import GLib

APP = "2級電気工事施工管理技術検定試験 過去問題採点"
SHEET_TITLE = "回答用紙"
SELECTION_TITLE = "2級電気工事施工管理技術検定試験(サンプル版)"

heard = []
lock = threading.Lock()


def chain(node):
    names = []
    for _ in range(40):
        if node is None:
            break
        try:
            names.append(f"{node.getRoleName()}:{node.name}")
            node = node.parent
        except Exception:  # gone while we looked
            names.append("?")
            break
    return names


def window_of(node):
    names = chain(node)
    for title, where in ((SHEET_TITLE, "sheet"), (SELECTION_TITLE, "selection")):
        if any(n.endswith(":" + title) for n in names):
            return where
    return "other"


def on_event(event):
    try:
        app = event.host_application.name if event.host_application else ""
    except Exception:
        app = ""
    if app != APP:
        return
    try:
        where = window_of(event.source)
        what = f"{where} {event.type} {event.source.getRoleName()} {event.source.name!r} {event.detail1} {chain(event.source)}"
    except Exception:
        what = f"other {event.type} (source gone)"
    with lock:
        heard.append(what)


def windows():
    """The program's windows as the accessibility tree lists them."""
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == APP:
            return [f"{w.getRoleName()}:{w.name}" for w in (app.getChildAtIndex(j) for j in range(app.childCount)) if w]
    return []


def serve():
    for line in sys.stdin:
        if line.strip() == "windows":
            for w in windows():
                print(w)
            print("end", flush=True)
        elif line.strip() == "report":
            # Let the main loop deliver what is queued before reporting.
            done = threading.Event()
            GLib.idle_add(lambda: (done.set(), False)[1])
            done.wait(5)
            with lock:
                for e in heard:
                    print(e)
                heard.clear()
            print("end", flush=True)
    GLib.idle_add(pyatspi.Registry.stop)


def main():
    pyatspi.Registry.registerEventListener(on_event, "object", "window", "focus")
    threading.Thread(target=serve, daemon=True).start()
    GLib.idle_add(lambda: (print("ready", flush=True), False)[1])
    pyatspi.Registry.start()


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Run by e2e.py inside its session: uses the sheet through the desktop's accessibility
bus as a screen reader would. Prints what it did; exits non-zero on a failure."""

import sys
import time

import pyatspi

APP = "2級電気工事施工管理技術検定試験 過去問題採点"
TIMEOUT = 10.0


def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == APP:
            return app
    return None


def walk(node, depth=0):
    if node is None or depth > 30:
        return
    yield node
    for i in range(node.childCount):
        yield from walk(node.getChildAtIndex(i), depth + 1)


def poll(what, fn):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        try:
            found = fn()
        except Exception:  # the tree may change under us while it is being read
            found = None
        if found:
            return found
        time.sleep(0.05)
    sys.exit(f"FAIL timed out: {what}")


def find(app, role, name):
    for node in walk(app):
        if node.getRole() == role and node.name == name:
            return node
    return None


def act(node, action):
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    if action not in names:
        sys.exit(f"FAIL {node.name!r} offers {names}, not {action!r}")
    actions.doAction(names.index(action))


def labels(app):
    return [n.name for n in walk(app) if n.getRole() == pyatspi.ROLE_LABEL]


def main():
    app = poll("the program on the accessibility bus", find_app)
    print("ok: the program is on the accessibility bus")
    start = poll("the start button", lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, "選択して開始"))
    act(start, "Press")
    box = poll("question 5 choice 3 by its name", lambda: find(app, pyatspi.ROLE_CHECK_BOX, "問題5 選択肢3"))
    print("ok: found 問題5 選択肢3")
    act(box, "Toggle")
    poll("the box ticked", lambda: box.getState().contains(pyatspi.STATE_CHECKED))
    print("ok: toggled it through its action")
    full = poll("the full scoring button", lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, "全採点"))
    act(full, "Press")
    # 平成21年度 has choice 3 for question 5: one correct answer out of 64.
    poll("the score label reads 1", lambda: "64問中" in labels(app) and "1" in labels(app))
    print("ok: pressed 全採点 and read the result: 64問中 1 問正解")


if __name__ == "__main__":
    main()

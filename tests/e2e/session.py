#!/usr/bin/python3
"""The real program in a user's session under Xvfb, each road with its own home,
configuration, cache and runtime folders and its own session bus, so that nothing
else of a desktop starts.

Usage: session.py PROGRAM logout | input-method ibus-hung|ibus|fcitx5

logout: under xfce4-session, an XSMP session manager, a logout with the selection
    window shown and one with the sheet shown: the program ends when the session
    asks, with exit status 0 and no line, without holding the session (which ends
    before it would give up on the program); the saved session leaves it out, and
    the next login does not start it again.
input-method: with QT_IM_MODULE naming an input method whose daemon runs in Japanese
    mode (ibus with anthy, fcitx5 with anthy) or does not answer (ibus-daemon
    stopped), the selection window shows and the keys work: Space on 選択して開始 opens
    the sheet, Space there ticks the first box; the program loads no input-method
    module."""

import glob
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import SELECTION_TITLE, SHEET_TITLE, START_BUTTON, STEP_TIMEOUT, Failure, Session, expect, run_in  # noqa: E402
from e2e import box_rect  # noqa: E402
from Xlib import X  # noqa: E402

PREFIX = "kakomon-saiten: "
# How long xfce4-session 4.18 waits at a logout for its clients to end before it ends
# without them (its DIE_TIMEOUT).
GIVES_UP = 7.0
# The session manager's channel: no agents, and a session of one client, which writes
# down SESSION_MANAGER for the test (FILE) and ends; no session at all would never
# finish starting.
XFCE4_SESSION_CHANNEL = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-session" version="1.0">
  <property name="general" type="empty">
    <property name="FailsafeSessionName" type="string" value="Failsafe"/>
    <property name="SaveOnExit" type="bool" value="true"/>
  </property>
  <property name="startup" type="empty">
    <property name="ssh-agent" type="empty"><property name="enabled" type="bool" value="false"/></property>
    <property name="gpg-agent" type="empty"><property name="enabled" type="bool" value="false"/></property>
  </property>
  <property name="sessions" type="empty">
    <property name="Failsafe" type="empty">
      <property name="IsFailsafe" type="bool" value="true"/>
      <property name="Count" type="int" value="1"/>
      <property name="Client0_Command" type="array">
        <value type="string" value="sh"/><value type="string" value="-c"/>
        <value type="string"
               value="printf %s &quot;$SESSION_MANAGER&quot; &gt; FILE.part &amp;&amp; mv FILE.part FILE"/>
      </property>
      <property name="Client0_Priority" type="int" value="15"/>
      <property name="Client0_PerScreen" type="bool" value="false"/>
    </property>
  </property>
</channel>
"""


class UserSession(Session):
    """A session whose user has folders of their own, set before the session bus starts
    so that what the bus starts (xfconfd, fcitx5's and ibus's helpers) uses them too."""

    def start_bus(self):
        self.dirs = {name: os.path.join(self.tmp, name) for name in ("home", "config", "cache", "data", "xdg")}
        for d in self.dirs.values():
            os.makedirs(d, exist_ok=True)
        self.env.update(HOME=self.dirs["home"], XDG_CONFIG_HOME=self.dirs["config"],
                        XDG_CACHE_HOME=self.dirs["cache"], XDG_DATA_HOME=self.dirs["data"],
                        XDG_CONFIG_DIRS=self.dirs["xdg"], ICEAUTHORITY=os.path.join(self.tmp, "iceauthority"),
                        GSETTINGS_BACKEND="memory",
                        # A desktop's own search path: the input methods' engines run the system's python3.
                        PATH="/usr/local/bin:/usr/bin:/bin")
        for name in ("SESSION_MANAGER", "QT_IM_MODULE", "QT_IM_MODULES", "XMODIFIERS", "GTK_IM_MODULE"):
            self.env.pop(name, None)
        super().start_bus()

    def write(self, path, text):
        path = os.path.join(self.tmp, path)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def group(self, argv, log):
        """Starts a daemon in a process group of its own, so that it and its helpers stop together."""
        out = open(os.path.join(self.tmp, log), "w")
        p = subprocess.Popen(argv, env=self.env, stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                             start_new_session=True)
        self.groups = getattr(self, "groups", []) + [p]
        return p

    def close(self):
        for p in getattr(self, "groups", []):
            try:
                os.killpg(p.pid, signal.SIGCONT)
                os.killpg(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            p.wait()
        super().close()

    def launch_logged(self):
        self.err = open(os.path.join(self.tmp, "program.err"), "w+")
        self.app = subprocess.Popen([self.program], env=self.env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=self.err)
        self.procs.append(self.app)

    def lines(self):
        self.err.seek(0)
        return [line for line in self.err.read().splitlines() if line.strip()]


def running_copies(program, manager):
    """Processes of the program that the session manager started (other tests may run
    the program at the same time)."""
    parents, copies = {}, []
    for stat in glob.glob("/proc/[0-9]*/stat"):
        try:
            with open(stat) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            pid = int(stat.split("/")[2])
            parents[pid] = int(fields[1])
            if os.path.realpath(f"/proc/{pid}/exe") == os.path.realpath(program):
                copies.append(pid)
        except (OSError, ValueError, IndexError):
            continue

    def started_by_manager(pid):
        while pid > 1:
            pid = parents.get(pid, 0)
            if pid == manager.pid:
                return True
        return False
    return [pid for pid in copies if started_by_manager(pid)]


def login(s, number):
    """Starts xfce4-session and waits until it has started its session: the failsafe one,
    whose client writes SESSION_MANAGER down, or one saved with the program in it."""
    told = os.path.join(s.tmp, "session-manager")
    s.write("config/xfce4/xfconf/xfce-perchannel-xml/xfce4-session.xml", XFCE4_SESSION_CHANNEL.replace("FILE", told))
    if os.path.exists(told):
        os.remove(told)
    s.env.pop("SESSION_MANAGER", None)  # set, it tells xfce4-session that a session manager runs
    manager = s.group(["xfce4-session", "--disable-tcp"], f"xfce4-session.{number}.log")
    deadline = time.monotonic() + STEP_TIMEOUT
    while not os.path.exists(told) and not running_copies(s.program, manager):
        if manager.poll() is not None or time.monotonic() > deadline:
            with open(os.path.join(s.tmp, f"xfce4-session.{number}.log"), errors="replace") as log:
                raise Failure(f"xfce4-session did not start its session: {log.read()[-1500:]}")
        time.sleep(0.02)
    if not os.path.exists(told):
        return manager, None
    with open(told) as f:
        return manager, f.read()


def logout(s, manager):
    """Asks for a logout (saving the session) and times the program's end and the session manager's."""
    start = time.monotonic()
    subprocess.run(["xfce4-session-logout", "--logout"], env=s.env, timeout=STEP_TIMEOUT, check=True)
    ended = {}
    deadline = start + 30
    while len(ended) < 2 and time.monotonic() < deadline:
        for name, p in (("program", s.app), ("session manager", manager)):
            if name not in ended and p.poll() is not None:
                ended[name] = time.monotonic() - start
        time.sleep(0.002)
    return ended


def registered(s):
    """Whether the program has registered with the session manager: Qt puts the client
    id the manager gave it on its client leader window."""
    wid = s.find(SELECTION_TITLE) or s.find(SHEET_TITLE)
    if wid is None:
        return False
    leader = s.d.create_resource_object("window", wid).get_full_property(s.d.intern_atom("WM_CLIENT_LEADER"),
                                                                         X.AnyPropertyType)
    if leader is None:
        return False
    client_id = s.d.create_resource_object("window", leader.value[0]).get_full_property(
        s.d.intern_atom("SM_CLIENT_ID"), X.AnyPropertyType)
    return client_id is not None and len(client_id.value) > 0


def logout_with(s, number, state, reach):
    """One login, the program started and brought to `state`, and a logout."""
    manager, address = login(s, number)
    expect(address is not None and not running_copies(s.program, manager),
           f"login {number + 1}: the session starts no copy of the program")
    s.env["SESSION_MANAGER"] = address
    s.launch_logged()
    s.wait("the selection window", lambda: s.shown(SELECTION_TITLE))
    reach()
    s.wait("the program's registration with the session manager", lambda: registered(s))
    ended = logout(s, manager)
    print(f"logout with {state}: the program ended after {ended.get('program', -1):.3f} s, "
          f"the session manager after {ended.get('session manager', -1):.3f} s")
    expect("program" in ended and "session manager" in ended, f"with {state}: both end on the logout")
    # The program's own end may come after the session manager's, its atexit work (a
    # sanitizer's) after it has left the session; what it must not do is hold the session
    # until the manager gives up on it, drops its connection and ends.
    expect(ended["session manager"] < GIVES_UP,
           f"with {state}: the session manager ends before it would give up on a client ({GIVES_UP:.0f} s)")
    lines = s.lines()
    expect(s.app.returncode == 0 and all(line.startswith(PREFIX) for line in lines),
           f"with {state}: exit status 0, no line but the program's (got {s.app.returncode}, {lines[:3]})")
    saved = "".join(open(f, encoding="utf-8", errors="replace").read()
                    for f in glob.glob(os.path.join(s.dirs["cache"], "sessions", "xfce4-session-*")))
    expect(saved and os.path.basename(s.program) not in saved,
           f"with {state}: the saved session does not hold the program")


def run_logout(s):
    # The desktop's own autostart entries stay off, as a user's hidden copies keep them.
    for entry in glob.glob("/etc/xdg/autostart/*.desktop"):
        s.write(os.path.join("config", "autostart", os.path.basename(entry)),
                "[Desktop Entry]\nType=Application\nName=off\nHidden=true\n")
    failed = []
    for number, (state, reach) in enumerate((
            ("the selection window shown", lambda: None),
            ("the sheet shown", lambda: s.click(s.shown(SELECTION_TITLE), START_BUTTON) or
             s.wait("the sheet", lambda: s.shown(SHEET_TITLE))))):
        try:
            logout_with(s, number, state, reach)
        except Failure as e:
            print(f"FAIL: {e}")
            failed.append(state)
        finally:
            for p in [*([s.app] if getattr(s, "app", None) else []), *s.groups]:
                if p.poll() is None:
                    p.kill()
                p.wait()
            s.groups.clear()
    # The next login, with the session saved last.
    manager, _ = login(s, 2)
    copies = running_copies(s.program, manager)
    expect(not copies, f"the next login does not start the program again (running: {copies})")
    if failed:
        raise Failure(f"the logout failed with {' and with '.join(failed)}")


def until(s, daemon, what, attempt):
    """Tries `attempt` until it is true, while the daemon runs, for STEP_TIMEOUT."""
    deadline = time.monotonic() + STEP_TIMEOUT
    while not attempt():
        if daemon.poll() is not None or time.monotonic() > deadline:
            raise Failure(f"timed out waiting for: {what}")
        time.sleep(0.1)
    print("ok:", what)


def output(s, *argv):
    return subprocess.run(argv, env=s.env, capture_output=True, text=True, timeout=STEP_TIMEOUT).stdout.strip()


def ibus(s):
    """ibus-daemon with the anthy engine, which starts in Japanese (hiragana) input."""
    daemon = s.group(["ibus-daemon", "--panel=disable", "--emoji-extension=disable", "--config=disable"],
                     "ibus-daemon.log")
    until(s, daemon, "ibus-daemon runs the anthy engine",
          lambda: output(s, "ibus", "engine", "anthy") is not None and output(s, "ibus", "engine") == "anthy")
    s.env["QT_IM_MODULE"] = "ibus"
    return daemon


def fcitx5(s):
    """fcitx5 with anthy as its input method, switched on for every window."""
    s.write("config/fcitx5/profile", "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=anthy\n\n"
            "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n[Groups/0/Items/1]\nName=anthy\nLayout=\n\n"
            "[GroupOrder]\n0=Default\n")
    s.write("config/fcitx5/config", "[Behavior]\nActiveByDefault=True\nShareInputState=All\n")
    daemon = s.group(["fcitx5", "--disable", "all", "--enable", "anthy,dbus,dbusfrontend,xcb,keyboard"],
                     "fcitx5.log")

    def ask(method):
        return output(s, "dbus-send", "--session", "--print-reply=literal", "--dest=org.fcitx.Fcitx5", "/controller",
                      f"org.fcitx.Fcitx.Controller1.{method}")
    until(s, daemon, "fcitx5 runs anthy, switched on",
          lambda: ask("CurrentInputMethod") == "anthy" and ask("State").split()[-1:] == ["2"])
    s.env["QT_IM_MODULE"] = "fcitx"
    return daemon


def space(s, wid):
    subprocess.run(["xdotool", "windowfocus", "--sync", str(wid), "key", "--delay", "0", "space"], env=s.env,
                   timeout=STEP_TIMEOUT, check=True)


def run_input_method(s, kind):
    daemon = fcitx5(s) if kind == "fcitx5" else ibus(s)
    if kind == "ibus-hung":
        os.kill(daemon.pid, signal.SIGSTOP)
        print("ibus-daemon stopped: it takes connections and answers nothing")
    start = time.monotonic()
    s.launch_logged()
    s.wait("the selection window", lambda: s.shown(SELECTION_TITLE))
    form1 = s.shown(SELECTION_TITLE)
    s.wait("the selection window is drawn", lambda: s.ink(form1, (0, 0, 442, 270)) > 1000)
    print(f"the selection window showed after {time.monotonic() - start:.2f} s")
    space(s, form1)
    s.wait("Space on 選択して開始 opens the sheet", lambda: s.shown(SHEET_TITLE))
    form2 = s.shown(SHEET_TITLE)
    s.wait("the sheet is drawn", lambda: s.ink(form2, (0, 0, 945, 600)) > 10000)
    x, y, _, h = box_rect(5, 1)  # CheckBox17, the sheet's first focus
    square = (x + 1, y + 1, 14, h - 2)
    unticked = s.pixels(form2, square)
    time.sleep(0.5)  # past the hand-over's double-click interval
    space(s, form2)
    s.wait("Space on the sheet ticks its first box", lambda: s.pixels(form2, square) != unticked)
    print("ok: Space opens the sheet and ticks its first box")
    expect(not any(f"/{module}" in open(f"/proc/{s.app.pid}/maps").read()
                   for module in ("libibusplatforminputcontextplugin", "libfcitx5platforminputcontextplugin",
                                  "libcomposeplatforminputcontextplugin")),
           "the program loaded no input-method module")
    s.close_window(form2)
    s.wait("the selection window returns", lambda: s.shown(SELECTION_TITLE))
    s.close_window(s.shown(SELECTION_TITLE))
    s.wait("the program ends", lambda: s.app.poll() is not None)
    lines = s.lines()
    expect(s.app.returncode == 0 and all(line.startswith(PREFIX) for line in lines),
           f"exit status 0, no line but the program's (got {s.app.returncode}, {lines[:3]})")


def main():
    methods = ("ibus-hung", "ibus", "fcitx5")
    if len(sys.argv) < 3 or sys.argv[2] not in ("logout", "input-method") or (
            sys.argv[2] == "input-method" and (len(sys.argv) < 4 or sys.argv[3] not in methods)):
        print(__doc__)
        return 2
    program, mode = os.path.abspath(sys.argv[1]), sys.argv[2]
    if mode == "logout":
        return run_in(UserSession(program), "logout under xfce4-session", run_logout)
    kind = sys.argv[3]
    return run_in(UserSession(program), f"input method {kind}", lambda s: run_input_method(s, kind))


if __name__ == "__main__":
    sys.exit(main())

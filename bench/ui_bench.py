#!/usr/bin/python3
"""Times the real windows under Xvfb and prints a table against the goals.

Usage: ui_bench.py UI_BENCH_BINARY [ROUNDS]"""

import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from e2e import Session  # noqa: E402  (Xvfb, a session bus and a private runtime folder)


def run(session, binary, *args):
    out = subprocess.run([binary, *args], env=session.env, capture_output=True, text=True, timeout=120,
                         stdin=subprocess.DEVNULL)
    if out.returncode != 0:
        raise SystemExit(f"{binary} {' '.join(args)} failed: {out.stderr}")
    return out.stdout


def start_ms(session, binary, which):
    t0 = time.monotonic() * 1e6
    frame = float(run(session, binary, "start", which).split()[0])
    return (frame - t0) / 1e3


def row(name, values, goal=None, ratio=None, unit="ms"):
    med = statistics.median(values)
    cells = f"{name:<34} {med:9.2f} {min(values):9.2f} {max(values):9.2f} {unit:>4}"
    if ratio is not None:
        cells += f" {ratio:7.2f}x"
    else:
        cells += " " * 9
    if goal is not None:
        ok = (ratio if goal[0] == "ratio" else med) <= goal[1]
        cells += f"   goal {'≤' + str(goal[1]) + ('x' if goal[0] == 'ratio' else ' ' + unit):<10} {'met' if ok else 'NOT MET'}"
    print(cells)
    return med


def main():
    binary = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    s = Session(binary)
    try:
        for _ in range(3):  # warm the caches of the file system and fontconfig
            start_ms(s, binary, "program")
            start_ms(s, binary, "bare")
        program, bare = [], []
        for _ in range(rounds):  # alternately, so that drift affects both alike
            program.append(start_ms(s, binary, "program"))
            bare.append(start_ms(s, binary, "bare"))

        timings, rss = {}, None
        for line in run(s, binary, "inprocess", str(rounds)).splitlines():
            name, value = line.split()
            if name == "peak_rss_kib":
                rss = int(value) / 1024
            else:
                timings.setdefault(name, []).append(float(value) / 1e3)
        bare_rss = int(run(s, binary, "rss", "bare").split()[1]) / 1024
    finally:
        s.close()

    print(f"{'measure':<34} {'median':>9} {'min':>9} {'max':>9} {'':>4} {'ratio':>8}")
    bare_med = statistics.median(bare)
    row("(a) bare window: start to frame", bare)
    row("(a) program: start to first frame", program, ("ratio", 1.15), statistics.median(program) / bare_med)
    bare_show = statistics.median(timings["bare_show_to_frame"])
    row("(b) bare window: show to frame", timings["bare_show_to_frame"])
    sheet = statistics.median(timings["start_to_sheet_frame"])
    row("(b) start button to sheet frame", timings["start_to_sheet_frame"], ("ms", 16.7), sheet / bare_show)
    for name in ("button1_normal", "button2_full", "button3_show", "button3_hide", "button4_clear", "tick"):
        row(f"(c) {name} to repaint", timings[name], ("ms", 4.0))
    row("(d) bare window peak RSS", [bare_rss], unit="MiB")
    row("(d) program peak RSS, sheet shown", [rss], ("ratio", 1.2), rss / bare_rss, unit="MiB")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Times the real windows under Xvfb against the fair floor and prints a table against
the goals, with callgrind instruction counts beside the wall times, and beside them the
same two windows built of stock Qt widgets alone, which show what Qt itself costs for
the design.

Usage: ui_bench.py UI_BENCH_BINARY [ROUNDS]

Wall times alternate program and floor runs so that the shared machine's drift affects
both alike; instruction counts come from one callgrind run of each (whole process for
start-up, which ends at the first frame; one profile per timed span otherwise)."""

import glob
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from e2e import Session  # noqa: E402  (Xvfb, a session bus and a private runtime folder)

PROCESSES = 8  # in-process runs of each kind: every one gives one first show
CALLGRIND_ROUNDS = 4
CALLGRIND_SETTLE_MS = 8000  # the idle work runs some 50 times slower under callgrind


def run(session, *args):
    out = subprocess.run(list(args), env=session.env, capture_output=True, text=True, timeout=300,
                         stdin=subprocess.DEVNULL)
    if out.returncode != 0:
        raise SystemExit(f"{' '.join(args)} failed: {out.stderr}")
    return out.stdout


def start_ms(session, binary, which):
    t0 = time.monotonic() * 1e6
    frame = float(run(session, binary, "start", which).split()[0])
    return (frame - t0) / 1e3


def spans(text, timings):
    rss = None
    for line in text.splitlines():
        name, value = line.split()
        if name == "peak_rss_kib":
            rss = int(value) / 1024
        elif name == "threads":
            timings.setdefault(name, []).append(int(value))
        else:
            timings.setdefault(name, []).append(float(value) / 1e3)
    return rss


def callgrind(session, folder, binary, *args):
    """Instructions by span name (lists, in order), and '' for a whole process."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    run(session, "valgrind", "--tool=callgrind", "--dump-instr=no", "--compress-strings=no",
        f"--callgrind-out-file={folder}/cg.out", binary, *args)
    counts = {}
    for path in sorted(glob.glob(f"{folder}/cg.out*"), key=lambda p: int(p.rsplit(".", 1)[-1])
                       if p.rsplit(".", 1)[-1].isdigit() else 0):
        text = open(path, encoding="utf-8", errors="replace").read()
        m = re.search(r"^desc: Trigger: Client Request: (\S+)", text, re.M)
        total = re.search(r"^(?:summary|totals): (\d+)", text, re.M)
        if total:
            counts.setdefault(m.group(1) if m else "", []).append(int(total.group(1)))
    return counts


def mi(values):
    return f"{statistics.median(values) / 1e6:9.1f}M" if values else " " * 10


def row(name, values, instr=None, goal=None, ratio=None, unit="ms", worst=None):
    med = statistics.median(values)
    cells = f"{name:<38} {med:8.2f} {min(values):8.2f} {max(values):8.2f} {unit:>4}"
    cells += f" {ratio:6.2f}x" if ratio is not None else " " * 8
    cells += f" {mi(instr or [])}"
    if goal is not None:
        kind, limit = goal[0], goal[1]
        ok = (ratio if kind == "ratio" else med) <= limit
        text = f"≤{limit}{'x' if kind == 'ratio' else ' ' + unit}"
        if worst is not None:
            ok = ok and max(values) <= worst
            text += f", max ≤{worst}"
        cells += f"   goal {text:<18} {'met' if ok else 'NOT MET'}"
    print(cells)
    return med


def main():
    binary = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    s = Session(binary)
    folder = os.path.join(s.tmp, "callgrind")
    try:
        for _ in range(3):  # warm the caches of the file system and fontconfig
            start_ms(s, binary, "program")
            start_ms(s, binary, "floor")
        program, floor, stock = [], [], []
        for _ in range(rounds):  # alternately, so that drift affects all alike
            program.append(start_ms(s, binary, "program"))
            floor.append(start_ms(s, binary, "floor"))
            stock.append(start_ms(s, binary, "stock"))

        timings, rss, floor_rss, stock_rss = {}, [], [], []
        floor_timings, unpainted = {}, {}
        for _ in range(PROCESSES):
            rss.append(spans(run(s, binary, "inprocess", str(rounds)), timings))
            floor_rss.append(spans(run(s, binary, "floor", str(rounds)), floor_timings))
            stock_rss.append(spans(run(s, binary, "stock", str(rounds)), timings))
            spans(run(s, binary, "unpainted", str(rounds)), unpainted)
        timings["first_show_unpainted"] = unpainted["first_show_unpainted"]
        timings["later_show_unpainted"] = unpainted["later_show_unpainted"]
        timings["floor_threads"] = floor_timings.pop("threads")
        timings.update(floor_timings)

        cg = {}
        for which in ("program", "floor", "stock"):
            cg["start_" + which] = callgrind(s, folder, binary, "start", which)[""]
        cg.update(callgrind(s, folder, binary, "inprocess", str(CALLGRIND_ROUNDS), str(CALLGRIND_SETTLE_MS)))
        cg.update(callgrind(s, folder, binary, "floor", str(CALLGRIND_ROUNDS), str(CALLGRIND_SETTLE_MS)))
        cg.update(callgrind(s, folder, binary, "stock", str(CALLGRIND_ROUNDS), str(CALLGRIND_SETTLE_MS)))
        unpainted_cg = callgrind(s, folder, binary, "unpainted", str(CALLGRIND_ROUNDS), str(CALLGRIND_SETTLE_MS))
        cg.update({k: v for k, v in unpainted_cg.items() if k.endswith("_unpainted")})
    finally:
        s.close()

    print(f"{'measure':<38} {'median':>8} {'min':>8} {'max':>8} {'':>4} {'ratio':>7} {'instr':>10}")
    floor_med = statistics.median(floor)
    floor_instr = statistics.median(cg["start_floor"])
    row("(a) floor: start to first frame", floor, cg["start_floor"])
    row("(a) program: start to first frame", program, cg["start_program"], ("ratio", 1.05),
        statistics.median(program) / floor_med)
    print(f"{'(a) instructions, program / floor':<38} {'':>35} "
          f"{statistics.median(cg['start_program']) / floor_instr:6.2f}x")
    # The same design built of stock Qt widgets alone: what Qt itself costs for it.
    row("(a) stock widgets, same design", stock, cg["start_stock"], None, statistics.median(stock) / floor_med)
    print(f"{'(a) instructions, stock / floor':<38} {'':>35} "
          f"{statistics.median(cg['start_stock']) / floor_instr:6.2f}x")
    bare_first = statistics.median(timings["bare_first_show"])
    bare_show = statistics.median(timings["bare_show_to_frame"])
    row("(b) bare window: first show to frame", timings["bare_first_show"], cg.get("bare_first_show"))
    row("(b) bare window: later show to frame", timings["bare_show_to_frame"], cg.get("bare_show_to_frame"))
    row("(b) start to sheet frame, first show", timings["first_show"], cg.get("first_show"), ("ms", 8.3),
        statistics.median(timings["first_show"]) / bare_first)
    row("(b) start to sheet frame, later shows", timings["start_to_sheet_frame"], cg.get("start_to_sheet_frame"),
        ("ms", 8.3), statistics.median(timings["start_to_sheet_frame"]) / bare_show)
    # The same shows with every paint of the sheet's widgets dropped: Qt's own share.
    row("(b)  of which Qt alone, first show", timings["first_show_unpainted"], cg.get("first_show_unpainted"))
    row("(b)  of which Qt alone, later shows", timings["later_show_unpainted"], cg.get("later_show_unpainted"))
    row("(b) stock widgets, same design, first", timings["stock_first_show"], cg.get("stock_first_show"))
    row("(b) stock widgets, same design, later", timings["stock_show"], cg.get("stock_show"))
    for name in ("tick", "button1_normal", "button2_full", "button3_show", "button3_hide", "button4_clear",
                 "button3_show_all_ticked", "button3_hide_all_ticked", "button4_clear_all_ticked"):
        row(f"(c) {name} to repaint", timings[name], cg.get(name), ("ms", 2.0), worst=4.0)
    floor_rss_med = statistics.median(floor_rss)
    row("(d) floor peak RSS", floor_rss, unit="MiB")
    row("(d) program peak RSS, sheet shown", rss, None, ("ratio", 1.15), statistics.median(rss) / floor_rss_med,
        unit="MiB")
    row("(d) stock widgets, same design", stock_rss, None, None, statistics.median(stock_rss) / floor_rss_med,
        unit="MiB")
    print(f"{'threads: floor / program, sheet shown':<38} {statistics.median(timings['floor_threads']):8.0f} "
          f"{statistics.median(timings['threads']):8.0f}")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""The smallest address-space limit (ulimit -v, in KB) under which a whole use of the
real program succeeds, found by bisection, and what the program does just below it.

Usage: bench/address_space.py PROGRAM [LOW_KB HIGH_KB]"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from e2e import Failure, Session, one_use  # noqa: E402
from hostile import launch_with_stderr, limit_address_space, stderr_of  # noqa: E402


def outcome(program, kb):
    s = Session(program)
    try:
        launch_with_stderr(s, preexec=limit_address_space(kb))
        try:
            one_use(s)
        except (Failure, subprocess.SubprocessError) as e:
            if s.app.poll() is None:
                return "hang", str(e)
        lines = [line for line in stderr_of(s).splitlines() if line.strip()]
        code = s.app.returncode
        return ("works" if code == 0 else f"exit {code}"), (lines[-1] if lines else "")
    finally:
        s.close()


def main():
    program = os.path.abspath(sys.argv[1])
    low, high = (int(sys.argv[2]), int(sys.argv[3])) if len(sys.argv) > 3 else (50000, 2000000)
    if outcome(program, high)[0] != "works":
        print(f"a whole use fails even under {high} KB")
        return 1
    below = None
    while high - low > 5000:
        mid = (low + high) // 2
        result = outcome(program, mid)
        print(f"ulimit -v {mid}: {result[0]}  {result[1][:150]}")
        if result[0] == "works":
            high = mid
        else:
            low, below = mid, result
    print(f"smallest limit found: {high} KB (within 5000 KB); at {low} KB: {below}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

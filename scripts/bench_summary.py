#!/usr/bin/env python3
"""Reads the compare/measure lines of benchmark output and says how many are within their goals.

  compare <name>: ours=<t> baseline=<t> ratio=<r> goal=<highest ratio allowed>
  measure <name>: <value> <unit> [goal=<=<bound> | goal=>=<bound>]

A measure without a goal is for information and is not counted. A compare or measure line that does not
read this way is an error. Exit code: 0 when every goal is met, 1 when one is not or a line cannot be read.

usage: bench_summary.py [FILE]   (standard input without FILE)
"""

import re
import sys

NUM = r"[-+]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][-+]?\d+)?"
COMPARE = re.compile(rf"^compare (?P<name>.+?): ours=\S+ baseline=\S+ ratio=(?P<ratio>{NUM}) goal=(?P<goal>{NUM})$")
MEASURE = re.compile(
    rf"^measure (?P<name>.+?): (?P<value>{NUM}) (?P<unit>\S+)(?: goal=(?P<op><=|>=)(?P<bound>{NUM}))?$")


def summarize(lines):
    """(within, counted, problems): problems are printable lines, misses and unreadable lines alike."""
    within = counted = 0
    problems, unreadable = [], False
    for number, raw in enumerate(lines, 1):
        line = raw.rstrip("\n")
        if not (line.startswith("compare ") or line.startswith("measure ")):
            continue
        m = COMPARE.match(line)
        if m:
            counted += 1
            if float(m["ratio"]) <= float(m["goal"]):
                within += 1
            else:
                problems.append(f"over its goal: {line}")
            continue
        m = MEASURE.match(line)
        if m:
            if m["op"] is None:
                continue
            counted += 1
            value, bound = float(m["value"]), float(m["bound"])
            if value <= bound if m["op"] == "<=" else value >= bound:
                within += 1
            else:
                problems.append(f"outside its goal: {line}")
            continue
        unreadable = True
        problems.append(f"line {number} cannot be read: {line}")
    return within, counted, problems, unreadable


def main():
    if len(sys.argv) > 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    with (open(sys.argv[1], encoding="utf-8", errors="replace") if len(sys.argv) == 2 else sys.stdin) as f:
        within, counted, problems, _ = summarize(f)
    for p in problems:
        print(p)
    print(f"{within} of {counted} comparisons within their goals")
    return 0 if not problems else 1


if __name__ == "__main__":
    sys.exit(main())

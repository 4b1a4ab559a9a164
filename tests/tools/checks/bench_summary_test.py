#!/usr/bin/env python3
"""scripts/bench's reading of benchmark lines: goals met and missed, figures without a goal, and lines that
do not read (the goal forms the benchmarks used to print among them).

usage: bench_summary_test.py SCRIPT
"""

import subprocess
import sys
import unittest

SCRIPT = sys.argv[1]


def run(text):
    done = subprocess.run([sys.executable, SCRIPT], input=text, capture_output=True, text=True, timeout=30)
    return done.returncode, done.stdout


class BenchSummary(unittest.TestCase):
    def test_counts_and_exit_code(self):
        cases = [
            # output, exit code, closing line
            ("", 0, "0 of 0 comparisons within their goals"),
            ("== bench_x\nBM_A 10 ns\ncompare a: ours=1.0ns baseline=2.0ns ratio=0.500 goal=1\n", 0,
             "1 of 1 comparisons within their goals"),
            ("compare a: ours=2.0ns baseline=1.0ns ratio=2.000 goal=2\n", 0, "1 of 1"),
            ("compare a: ours=3.0ns baseline=1.0ns ratio=3.000 goal=2.5\n", 1, "0 of 1"),
            ("measure m: 0 allocations goal=<=0\nmeasure n: 12.5 MB/s goal=>=10\n", 0, "2 of 2"),
            ("measure m: 1 allocations goal=<=0\nmeasure n: 9 MB/s goal=>=10\n", 1, "0 of 2"),
            ("measure info: 42 frames\ncompare a: ours=1us baseline=1us ratio=1.000 goal=1.1\n", 0, "1 of 1"),
            ("compare a: ours=1us baseline=1us ratio=1e+01 goal=1e2\n", 0, "1 of 1"),
        ]
        for text, code, closing in cases:
            with self.subTest(text=text):
                got_code, out = run(text)
                self.assertEqual(got_code, code, out)
                self.assertIn(closing, out.strip().splitlines()[-1])

    def test_unreadable_lines_fail_by_line(self):
        unreadable = [
            "compare a: ours=1ns baseline=1ns ratio=1.0 goal=<= 2x",
            "compare a: ours=1ns baseline=1ns ratio=1.0 goal=ratio<=1.25",
            "compare a: ours=1ns baseline=1ns ratio=1.0 goal=ratio <= 0.2",
            "compare a: missing result (ours=BM_A, baseline=BM_B)",
            "measure m: 3 frames goal=informational",
            "measure m: 10 MB goal=~10",
            "measure m: 10 MB goal=10",
            "measure m: nan us goal=<=2",
        ]
        for line in unreadable:
            with self.subTest(line=line):
                code, out = run("compare ok: ours=1ns baseline=1ns ratio=1.000 goal=1\n" + line + "\n")
                self.assertEqual(code, 1, out)
                self.assertIn("line 2 cannot be read: " + line, out)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])

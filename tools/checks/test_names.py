#!/usr/bin/env python3
"""Fails when a test of the build folder is named by what a value's memory held rather than by text.

usage: test_names.py CTEST BUILD

Lists the tests (ctest -N) and names each whose name carries a printed parameter ("# GetParam() = ...") or
the bytes of an object ("N-byte object <..>"): such a name is unreadable and changes from run to run.
"""

import re
import subprocess
import sys

UNREADABLE = re.compile(r"GetParam\(\)|TypeParam =|\d+-byte object <")
TEST_LINE = re.compile(r"^\s*Test\s+#\d+: (.*)$")


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    out = subprocess.run([argv[1], "--test-dir", argv[2], "-N"], capture_output=True, text=True, check=True).stdout
    names = [m.group(1) for m in map(TEST_LINE.match, out.splitlines()) if m]
    if not names:
        print("no tests listed in %s" % argv[2], file=sys.stderr)
        return 2
    bad = [n for n in names if UNREADABLE.search(n)]
    for name in bad:
        print("unreadable test name: %s" % name)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Reports the disk a build folder takes and fails when it is above the bound.

usage: tree_size.py BUILD MAX_GB

Prints "measure <folder>_size: <n> GB goal=<=MAX_GB" (the benchmarks' form), counting the blocks each file
takes on disk (a file linked twice once), as du does.
"""

import os
import sys

GB = 1024.0 ** 3


def disk_use(root):
    seen = set()
    total = 0
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            try:
                st = os.lstat(os.path.join(folder, name))
            except OSError:
                continue  # a test's file that went while the walk ran
            if (st.st_dev, st.st_ino) in seen:
                continue
            seen.add((st.st_dev, st.st_ino))
            total += st.st_blocks * 512
    return total


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    root, bound = argv[1], float(argv[2])
    size = disk_use(root) / GB
    name = os.path.basename(os.path.normpath(root)) or "build"
    print("measure %s_tree_size: %.2f GB goal=<=%g" % (name, size, bound))
    return 0 if size <= bound else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))

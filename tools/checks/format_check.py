#!/usr/bin/env python3
"""Fails on a C++ file of the tree that clang-format, with the tree's .clang-format, would change.

Usage: format_check.py <clang-format> <source root>

Reads every .h, .hpp, .cc and .cpp below the root, passing over hidden folders and build folders (any folder
holding a CMakeCache.txt). Exits 1 and names each file that differs, with clang-format's first complaint.
"""

import os
import subprocess
import sys

SUFFIXES = (".h", ".hpp", ".cc", ".cpp")
BATCH = 64


def sources(root):
    found = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if not d.startswith(".")
                         and not os.path.exists(os.path.join(folder, d, "CMakeCache.txt")))
        found += [os.path.join(folder, f) for f in sorted(files) if f.endswith(SUFFIXES)]
    return found


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    tool, root = argv[1], argv[2]
    files = sources(root)
    if not files:
        print(f"no C++ files below {root}", file=sys.stderr)
        return 2
    differing = {}
    for at in range(0, len(files), BATCH):
        batch = files[at:at + BATCH]
        done = subprocess.run([tool, "--dry-run", "--Werror", "--style=file", *batch],
                              capture_output=True, text=True, cwd=root)
        for line in done.stderr.splitlines():
            path = line.split(":", 1)[0]
            if path in batch and path not in differing:
                differing[path] = line
    for path in sorted(differing):
        print(f"{os.path.relpath(path, root)}: clang-format would change it ({differing[path].split(': ', 1)[-1]})")
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

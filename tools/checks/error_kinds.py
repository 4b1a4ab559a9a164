#!/usr/bin/env python3
"""Fails on a standard exception thrown by production code.

Usage: error_kinds.py <source root> <production folder>...

Native code raises the error kinds of engine/common/Exceptions.h, so that every boundary that logs an error can
name its kind; a `throw std::...` reaches that boundary as a foreign exception with a bare message. Allocation
failure is the one standard kind production code may raise (`std::bad_alloc`), since that is what a failed
allocation raises anyway. Comments and string literals are not code, so a `throw std::` inside them passes.
Exits 1 and names each offending line.
"""

import os
import re
import sys

THROW_STD = re.compile(r"\bthrow\s+std\s*::\s*(\w+)")
ALLOWED = {"bad_alloc"}
SOURCES = (".cpp", ".cc", ".h", ".hpp", ".inl")
# A string or character literal, or a comment to the end of the line (block comments are taken out before).
LITERAL_OR_COMMENT = re.compile(r'"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'|//.*')
BLOCK_COMMENT = re.compile(r"/\*.*?\*/", re.S)


def code_lines(text):
    # Blank each block comment but keep its line breaks, so line numbers stay true.
    text = BLOCK_COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), text)
    for number, line in enumerate(text.splitlines(), 1):
        yield number, LITERAL_OR_COMMENT.sub(lambda m: "" if m.group(0).startswith("//") else '""', line)


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    root, folders = argv[1], argv[2:]
    found = []
    for top in folders:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in code_lines(source.read()):
                        for match in THROW_STD.finditer(line):
                            if match.group(1) not in ALLOWED:
                                found.append(f"{os.path.relpath(path, root)}:{number}: throw std::{match.group(1)}")
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} standard exceptions thrown by production code; raise a kind of "
              "engine/common/Exceptions.h instead", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

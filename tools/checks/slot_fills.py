#!/usr/bin/env python3
"""Fails when a test fills by hand a slot whose owner library is built.

usage: slot_fills.py ROOT

A slot is declared with its name and the library that fills it in the running client
(`engine::Slot<...> member{"Class.member", "yarv_owner"}`). Once that library exists, a test that fills the
slot itself stands in for the real owner and hides whether the client wires it: such a test calls the
owner's installer instead. Slots of libraries still to come may be filled by hand.
"""

import os
import re
import sys

DECLARATION = re.compile(r'\b([A-Za-z_]\w*)\s*\{\s*"([^"]+)"\s*,\s*"(yarv_\w+)"\s*\}')
LIBRARY = re.compile(r'(?:yarv_library|add_library)\(\s*(yarv_\w+)')
FILL = re.compile(r'(?:\b(\w+)::)?\b(\w+)\.Fill\(')
SKIPPED = {"build", ".git"}


def walk(root, top, suffixes):
    for folder, dirs, files in os.walk(os.path.join(root, top)):
        dirs[:] = [d for d in dirs if d not in SKIPPED and not d.startswith("build")]
        for name in files:
            if name.endswith(suffixes):
                yield os.path.join(folder, name)


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = argv[1]
    owners = {}  # member -> {(class, owner)}
    libraries = set()
    for top in sorted(os.listdir(root)):
        if top in SKIPPED or top.startswith("build") or top == "tests" or not os.path.isdir(os.path.join(root, top)):
            continue
        for path in walk(root, top, (".h",)):
            with open(path, encoding="utf-8", errors="replace") as f:
                for m in DECLARATION.finditer(f.read()):
                    owners.setdefault(m.group(1), set()).add((m.group(2).split(".")[0], m.group(3)))
        for path in walk(root, top, ("CMakeLists.txt",)):
            with open(path, encoding="utf-8") as f:
                libraries.update(LIBRARY.findall(f.read()))
    bad = []
    for path in walk(root, "tests", (".cpp", ".h")):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for m in FILL.finditer(text):
            member = m.group(2)
            for cls, owner in sorted(owners.get(member, ())):
                if owner in libraries:
                    line = text.count("\n", 0, m.start()) + 1
                    bad.append("%s:%d fills %s.%s by hand, though %s is built: call its installer" %
                               (os.path.relpath(path, root), line, cls, member, owner))
                    break
    for line in bad:
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

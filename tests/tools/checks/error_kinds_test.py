#!/usr/bin/env python3
"""Runs the error-kind check over a small tree: it lists exactly the standard throws in code, on their lines."""

import os
import subprocess
import sys
import tempfile

check = sys.argv[1]
files = {
    "lib/a.cpp": 'void F() {\n    throw std::runtime_error("x");\n}\n',
    "lib/b.h": "inline void G() { if (true) throw std :: out_of_range(\"y\"); }\n",
    "lib/ok.cpp": (
        "void H() { throw std::bad_alloc(); }\n"
        "// throw std::logic_error in a comment\n"
        '/* throw std::invalid_argument\n   across lines */ const char* s = "throw std::length_error";\n'
        "void K() { throw engine::FormatException(\"z\"); }\n"
    ),
    "other/c.cpp": 'void L() { throw std::runtime_error("not a production folder"); }\n',
}
with tempfile.TemporaryDirectory() as root:
    for path, text in files.items():
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        with open(os.path.join(root, path), "w") as f:
            f.write(text)
    run = subprocess.run([sys.executable, check, root, "lib"], capture_output=True, text=True)
listed = set(run.stdout.splitlines())
expected = {"lib/a.cpp:2: throw std::runtime_error", "lib/b.h:1: throw std::out_of_range"}
ok = run.returncode == 1 and listed == expected
if not ok:
    print(f"exit {run.returncode}\nlisted: {sorted(listed)}\nexpected: {sorted(expected)}\n{run.stderr}")
sys.exit(0 if ok else 1)

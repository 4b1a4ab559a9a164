#!/usr/bin/env python3
"""Runs the global-namespace check over a fixture library: it must fail and list exactly the fixture's globals."""

import subprocess
import sys

check, source_root, build_root = sys.argv[1:4]
run = subprocess.run([sys.executable, check, source_root, build_root, "engine"], capture_output=True, text=True)
listed = {line.split("global namespace: ", 1)[1].split("  [", 1)[0] for line in run.stdout.splitlines()}
expected = {"GlobalClass::Value() const", "GlobalClass::counter", "GlobalFunction(int)", "globalVariable"}
ok = run.returncode == 1 and listed == expected
if not ok:
    print(f"exit {run.returncode}\nlisted: {sorted(listed)}\nexpected: {sorted(expected)}\n{run.stderr}")
sys.exit(0 if ok else 1)

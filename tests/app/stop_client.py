#!/usr/bin/env python3
"""Starts the client with no frame limit and sends it a stop signal once it says it runs its frames, then
expects a clean stop: exit code 0 and its closing line.

    stop_client.py CLIENT TMP [SIGNAL [FPS]]

SIGNAL is TERM or INT (TERM unless given), FPS the pace (60 unless given). At a pace far slower than a frame a
second the signal arrives during the pacing wait. A sanitized build on a loaded machine may take long to reach
its frames: the signal waits for the client's own line, however long it takes up to READY_SECONDS, never for
a fixed time.
"""

import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

READY_SECONDS = 150
STOP_SECONDS = 60
RUNNING = "yarv-client: running until the client quits"
STOPPED = re.compile(r"stopped after [0-9]+ frames")


def main():
    client, tmp = sys.argv[1], sys.argv[2]
    sig = getattr(signal, "SIG" + (sys.argv[3] if len(sys.argv) > 3 else "TERM"))
    fps = sys.argv[4] if len(sys.argv) > 4 else "60"
    shutil.rmtree(tmp, ignore_errors=True)
    for sub in ("package", "data"):
        os.makedirs(os.path.join(tmp, sub))
    proc = subprocess.Popen([client, "--package", os.path.join(tmp, "package"), "--data", os.path.join(tmp, "data"),
                             "--fps", fps], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, errors="replace")
    lines = queue.Queue()

    def read():
        for line in proc.stdout:
            lines.put(line)
        lines.put(None)

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    seen = []
    try:
        deadline = time.monotonic() + READY_SECONDS
        ready = False
        while not ready:
            left = deadline - time.monotonic()
            if left <= 0:
                return fail("the client did not say it runs its frames within %d s" % READY_SECONDS, seen)
            try:
                line = lines.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                return fail("the client ended (exit code %s) before it ran its frames" % proc.wait(), seen)
            seen.append(line)
            ready = RUNNING in line
        proc.send_signal(sig)
        try:
            code = proc.wait(STOP_SECONDS)
        except subprocess.TimeoutExpired:
            return fail("the client was still running %d s after the signal" % STOP_SECONDS, seen)
        reader.join(10)
        while True:
            try:
                line = lines.get_nowait()
            except queue.Empty:
                break
            if line is not None:
                seen.append(line)
        if code != 0:
            return fail("exit code %s, expected 0" % code, seen)
        # A signal that lands before the first frame starts ends the run after none: still a clean stop.
        if not any(STOPPED.search(line) for line in seen):
            return fail("no closing line", seen)
        return 0
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(tmp, ignore_errors=True)


def fail(why, seen):
    sys.stderr.write("%s\noutput:\n%s" % (why, "".join(seen)))
    return 1


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The demo end to end: yarv-client started by the demo's orchestrator (tools/demo/run_demo.py) against
the real peers, checked at the peers (nginx's access log, the login and game-server peer's events) and
in the data folder it leaves.

    demo_test.py CASE --build DIR --work DIR [--seed N]

Cases:
  enters_twice          a fresh data folder: the web files in order, each bundle fetched once and as
                        listed, the login and game-server exchanges in order, the listed role entered;
                        a second run on the same folder fetches no bundle and enters again
  survives_kills        SIGKILL at three seeded random points of the asset update, each time restarted
                        on the same folder; the fourth run enters; nothing committed is lost or fetched
                        again, cut transfers resume with ranges
  stops_without_login   no login peer: the run stops at its time-out with one line naming step 7

The client's log must hold no sanitizer report in any run.
"""

import argparse
import hashlib
import importlib.util
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ORCHESTRATOR = os.path.join(SOURCE_DIR, "tools", "demo", "run_demo.py")
PEER_SCRIPT = os.path.join(SOURCE_DIR, "tests", "support", "gameserver", "peer.py")
ENTERED = "EnterGame.Enter(true)"
PLATFORM = "Android"
# The web configuration as the version location fetches it, then the patch server's version file.
WEB_FILES = ["package_config.json", "group.json", "g1/notice.json", "g1/server_list.json", "g1/web_config.json",
             "g1/debug.json"]
# Fetched by the version check every start; the rest of the server's file list are bundles.
FILE_LISTS = {"FileList.json", "AssetBundleManifest.json", "client_version"}
SANITIZER = re.compile(r"AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|runtime error:")
ASSET_UPDATE = re.compile(r"^start-up: step 5\b")
UPDATE_DONE = re.compile(r"^start-up: step 6\b")


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def md5_of(path):
    h = hashlib.md5()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def load_json(path, what):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        raise Failure("%s does not parse: %s" % (what, e))


class Demo:
    """The built demo and what the test knows of it: the server's bundles and the peer's role."""

    def __init__(self, build, work):
        self.build = os.path.abspath(build)
        self.work = os.path.abspath(work)
        server = os.path.join(self.build, "demo", "server", "patch", PLATFORM)
        package = os.path.join(self.build, "demo", "package", PLATFORM)
        self.server_list = load_json(os.path.join(server, "FileList.json"), "the server's FileList.json")
        package_list = load_json(os.path.join(package, "FileList.json"), "the package's FileList.json")
        self.bundles = {n: m for n, m in self.server_list.items() if n not in FILE_LISTS}
        # What the package already holds as the server lists it is not downloaded.
        self.to_fetch = {n for n, m in self.bundles.items()
                         if package_list.get(n, {}).get("assetsHash") != m["assetsHash"]}
        check(self.to_fetch, "the demo's server lists no bundle the package lacks")
        found = importlib.util.spec_from_file_location("demo_peer", PEER_SCRIPT)
        peer = importlib.util.module_from_spec(found)
        found.loader.exec_module(peer)
        self.peer_script = peer.DEMO_SCRIPT
        sys.path.insert(0, os.path.join(self.build, "proto", "python"))
        import Packet_pb2
        self.ids = {Packet_pb2.ID.Value(n): n for n in Packet_pb2.ID.keys()}
        if os.path.exists(self.work):
            shutil.rmtree(self.work)
        os.makedirs(self.work)
        self.data = os.path.join(self.work, "data")
        self.folder = os.path.join(self.data, "Download", "assets", PLATFORM)

    def bundle_of(self, uri):
        prefix = "/patch/%s/" % PLATFORM
        if not uri.startswith(prefix):
            return None
        name = uri[len(prefix):].split("?", 1)[0]
        return name if name in self.bundles else None

    def bytes_on_disk(self):
        """Bytes of the listed bundles in the data folder, whole or in their temporary files."""
        total = 0
        for name in self.to_fetch:
            best = 0
            for path in (os.path.join(self.folder, name), os.path.join(self.folder, name + ".temp")):
                try:
                    best = max(best, os.path.getsize(path))
                except OSError:
                    pass
            total += best
        return total

    def total_bytes(self):
        return sum(self.bundles[n]["size"] for n in self.to_fetch)


class Run:
    """One run of the orchestrator; its console lines are collected as they come."""

    def __init__(self, demo, name, timeout, bundle_rate=0, no_login_peer=False):
        self.demo = demo
        self.name = name
        self.record_path = os.path.join(demo.work, name + ".json")
        self.log_path = os.path.join(demo.work, name + ".client.log")
        self.run_work = os.path.join(demo.work, name)
        cmd = [sys.executable, ORCHESTRATOR, "--build", demo.build, "--data", demo.data, "--timeout", str(timeout),
               "--record", self.record_path, "--log", self.log_path, "--work", self.run_work]
        if bundle_rate:
            cmd += ["--bundle-rate", str(bundle_rate)]
        if no_login_peer:
            cmd.append("--no-login-peer")
        self.started = time.monotonic()
        self.proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     text=True, bufsize=1)
        self.lines = []
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()
        self.code = None
        self.record = None

    def read(self):
        for line in self.proc.stdout:
            with self.lock:
                self.lines.append(line.rstrip("\n"))

    def seen(self, pattern):
        with self.lock:
            return any(pattern.search(line) for line in self.lines)

    def client_pid(self):
        """The yarv-client the orchestrator started, or None while there is none."""
        try:
            with open(os.path.join(self.run_work, "client.pid")) as f:
                return int(f.read())
        except (OSError, ValueError):
            return None

    def finish(self, seconds):
        try:
            self.code = self.proc.wait(seconds)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise Failure("%s: the orchestrator did not end within %g s" % (self.name, seconds))
        self.reader.join(5)
        self.elapsed = time.monotonic() - self.started
        self.record = load_json(self.record_path, "%s's record" % self.name)
        try:
            with open(self.log_path, errors="replace") as f:
                log = f.read()
        except OSError:
            log = ""
        hits = [line for line in log.splitlines() if SANITIZER.search(line)]
        check(not hits, "%s: the client's log has a sanitizer report (%s):\n%s" %
              (self.name, self.log_path, "\n".join(hits[:10])))
        return self.code

    def output(self):
        with self.lock:
            return "\n".join(self.lines[-40:])

    def accesses(self):
        return self.record["accesses"]

    def bundle_fetches(self):
        return [(self.demo.bundle_of(a["uri"]), a) for a in self.accesses() if self.demo.bundle_of(a["uri"])]

    def expect_entered(self):
        check(self.code == 0, "%s: exit code %s, expected 0\n%s" % (self.name, self.code, self.output()))
        check(self.record["reached"] and self.record["client_exit"] == 0,
              "%s: the client did not enter the game cleanly: %s" % (self.name, self.record))
        with self.lock:
            entered = sum(line.strip() == ENTERED for line in self.lines)
        check(entered == 1, "%s: the scripts printed %s %d times" % (self.name, ENTERED, entered))


def expect_web_order(run):
    """The web configuration in its order, each with "?v=" and a time stamp, then client_version without."""
    seen = []
    for a in run.accesses():
        uri = a["uri"]
        if uri.startswith("/web/"):
            path, _, query = uri[len("/web/"):].partition("?")
            check(re.fullmatch(r"v=\d{14}", query), "%s: %s is fetched without its time stamp" % (run.name, uri))
            seen.append(path)
        elif uri.startswith("/patch/%s/client_version" % PLATFORM):
            check(uri == "/patch/%s/client_version" % PLATFORM, "%s: %s carries a query" % (run.name, uri))
            seen.append("client_version")
        check(a["status"] == 200 or not (uri.startswith("/web/") or "client_version" in uri),
              "%s: %s answered %d" % (run.name, uri, a["status"]))
    check(seen == WEB_FILES + ["client_version"],
          "%s: the web files came as %s, expected %s" % (run.name, seen, WEB_FILES + ["client_version"]))


def expect_login_order(run, demo):
    """The login-core order at the peer: the account check and the roles sync each on a login-server
    connection of their own, then the game server's handshake, its role list and the entry of the
    role it listed. Pings and time syncs may come in between."""
    quiet = {"CLIENT_PING", "SERVERTIME_SYNC_REQ", "SERVERTIME_SYNC"}
    connections = []
    frames = {}
    acks = []
    for ev in run.record["peer_events"]:
        if ev.get("event") == "connected":
            connections.append([])
        elif ev.get("event") == "frame":
            name = demo.ids.get(ev.get("id"), str(ev.get("id")))
            check("body_error" not in ev and "error" not in ev, "%s: a frame the peer could not read: %s" %
                  (run.name, {k: v for k, v in ev.items() if k != "payload"}))
            if name in quiet:
                continue
            check(connections, "%s: a frame before any connection" % run.name)
            connections[-1].append(name)
            frames.setdefault(name, []).append(ev)
        elif ev.get("event") == "login_ack":
            acks.append(ev)
    expected = [["LOGIN_REQ"], ["LOGINROLES_REQ"], ["LOGIN_SYN_REQ", "LOGIN_ACK_REQ", "LISTROLE_REQ", "ENTERROLE_REQ"]]
    check(connections == expected, "%s: the peer saw %s, expected %s" % (run.name, connections, expected))
    token = demo.peer_script["login_rep"]["token"]
    for name in ("LOGINROLES_REQ", "LOGIN_ACK_REQ"):
        got = frames[name][0].get("body", {}).get("token", {})
        check(all(got.get(k) == v for k, v in token.items()),
              "%s: %s carries a token other than the login server's (%s)" %
              (run.name, name, {k: got.get(k) for k in token}))
    check(len(acks) == 1 and acks[0].get("ack_ok") and "decrypt_error" not in acks[0] and acks[0].get("isfirst"),
          "%s: the handshake's acknowledgement was wrong: %s" %
          (run.name, [{k: v for k, v in a.items() if k in ("ack_ok", "isfirst", "decrypt_error", "syn")}
                      for a in acks]))
    listed = demo.peer_script["list_role_rep"]["rolelist"][0]["id"]
    entered = frames["ENTERROLE_REQ"][0].get("body", {}).get("roleid")
    check(entered == listed, "%s: EnterRoleReq for role %s, the peer listed %s" % (run.name, entered, listed))
    with run.lock:
        told = [m.group(1) for m in (re.search(r"entering the game with role (\S+)", line) for line in run.lines) if m]
    check(told == [listed], "%s: the console named the role entered as %s, the peer listed %s" %
          (run.name, told, listed))


def committed_in(demo, what, entered=False):
    """The listed bundles "LocalFileDict.json" holds as downloaded (it must parse when it exists), and
    the preferences, which must parse too (and exist once a run has entered the game)."""
    prefs = os.path.join(demo.data, "player_prefs.json")
    check(os.path.exists(prefs) or not entered, "after %s there are no preferences" % what)
    if os.path.exists(prefs):
        load_json(prefs, "the preferences after %s" % what)
    corrupt = [n for n in os.listdir(demo.data) if n.endswith(".corrupt")]
    check(not corrupt, "after %s the preferences were set aside as corrupt: %s" % (what, corrupt))
    path = os.path.join(demo.folder, "LocalFileDict.json")
    if not os.path.exists(path):
        return set()
    records = load_json(path, "LocalFileDict.json after %s" % what)
    done = set()
    for name, m in demo.bundles.items():
        r = records.get(name)
        if r and r.get("localHash") == m["assetsHash"] and r.get("inAppAssetMark") == 1:
            done.add(name)
    for name in done & demo.to_fetch:
        got = md5_of(os.path.join(demo.folder, name))
        check(got == demo.bundles[name]["MD5"], "after %s %s is committed with MD5 %s, the server lists %s" %
              (what, name, got, demo.bundles[name]["MD5"]))
    return done


def enters_twice(demo, args):
    first = Run(demo, "first", timeout=120)
    first.finish(200)
    first.expect_entered()
    expect_web_order(first)
    fetched = {}
    for name, a in first.bundle_fetches():
        fetched.setdefault(name, []).append(a)
    for name in sorted(demo.to_fetch):
        got = fetched.get(name, [])
        check(len(got) == 1, "first: %s fetched %d times" % (name, len(got)))
        a = got[0]
        check(a["status"] == 200 and not a["range"] and a["bytes"] == demo.bundles[name]["size"],
              "first: %s fetched as %s, expected it whole (%d bytes)" % (name, a, demo.bundles[name]["size"]))
    extra = sorted(set(fetched) - demo.to_fetch)
    check(not extra, "first: fetched bundles the package already holds: %s" % extra)
    committed = committed_in(demo, "the first run", entered=True)
    check(committed == set(demo.bundles), "first: not committed: %s" % sorted(set(demo.bundles) - committed))
    expect_login_order(first, demo)

    second = Run(demo, "second", timeout=120)
    second.finish(200)
    second.expect_entered()
    expect_web_order(second)
    again = sorted({name for name, _ in second.bundle_fetches()})
    check(not again, "second: bundles fetched again: %s" % again)
    expect_login_order(second, demo)
    committed_in(demo, "the second run", entered=True)


def survives_kills(demo, args):
    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(1 << 31)
    print("seed %d (rerun with --seed %d)" % (seed, seed), flush=True)
    rng = random.Random(seed)
    total = demo.total_bytes()
    # One kill point in each third of the download, so each run has bytes of its own to fetch.
    points = [int(total * rng.uniform(0.05 + k * 0.3, 0.3 + k * 0.3)) for k in range(3)]
    print("kill points: %s of %d bytes" % (points, total), flush=True)
    # About four seconds for the four-megabyte bundles fetched side by side.
    rate = 1 << 20
    runs = []
    committed = set()
    for k, point in enumerate(points):
        run = Run(demo, "killed_%d" % (k + 1), timeout=120, bundle_rate=rate)
        runs.append(run)
        deadline = time.monotonic() + 120
        killed = False
        while time.monotonic() < deadline and run.proc.poll() is None:
            if run.seen(ASSET_UPDATE) and demo.bytes_on_disk() >= point:
                pid = run.client_pid()
                if pid is not None:
                    os.kill(pid, signal.SIGKILL)
                    killed = True
                    break
            time.sleep(0.01)
        run.finish(60)
        check(killed, "%s: the run ended before its kill point (%d bytes):\n%s" % (run.name, point, run.output()))
        check(not run.seen(UPDATE_DONE), "%s: the kill came after the asset update had finished" % run.name)
        check(run.code != 0 and run.record["client_exit"] == -signal.SIGKILL,
              "%s: the killed run ended with %s, client %s" % (run.name, run.code, run.record["client_exit"]))
        now = committed_in(demo, "kill %d" % (k + 1))
        lost = sorted(committed - now)
        check(not lost, "kill %d lost the commits of %s" % (k + 1, lost))
        committed = now
        run.committed = now
        run.left = left_on_disk(demo)
        print("kill %d at %d bytes: %d of %d bundles committed" % (k + 1, point, len(now & demo.to_fetch),
                                                                 len(demo.to_fetch)), flush=True)

    last = Run(demo, "after_kills", timeout=120, bundle_rate=rate)
    runs.append(last)
    last.finish(200)
    last.expect_entered()
    done = committed_in(demo, "the last run", entered=True)
    last.committed = done
    check(done == set(demo.bundles), "after the kills not committed: %s" % sorted(set(demo.bundles) - done))
    for name in demo.to_fetch:
        got = md5_of(os.path.join(demo.folder, name))
        check(got == demo.bundles[name]["MD5"], "%s ends with MD5 %s, listed %s" % (name, got, demo.bundles[name]["MD5"]))
    leftovers = [n for n in demo.to_fetch if os.path.exists(os.path.join(demo.folder, n + ".temp"))]
    check(not leftovers, "temporary files left: %s" % leftovers)

    # Across the runs, in order: what a run committed, or what a kill left whole on the disk, is never fetched
    # again, nor is what nginx sent whole unless the kill left only part of it on the disk; a transfer the kill
    # cut short goes on with a range request from the bytes its partial file holds.
    whole = {}
    resumed = 0
    for i, run in enumerate(runs):
        before = runs[i - 1].left if i else {}
        first_fetch = set()
        for name, a in run.bundle_fetches():
            size = demo.bundles[name]["size"]
            for earlier in runs[:i]:
                check(name not in earlier.committed, "%s: %s fetched again (%s) though %s had committed it" %
                      (run.name, name, a, earlier.name))
            kept = before.get(name, 0)
            check(kept != "whole", "%s: %s fetched again (%s) though the kill left it whole" % (run.name, name, a))
            check(name not in whole or (kept and name not in first_fetch),
                  "%s: %s fetched again (%s) after %s received it whole" % (run.name, name, a, whole.get(name)))
            if name not in first_fetch and kept:
                check(a["range"] == "bytes=%d-" % kept and a["status"] == 206,
                      "%s: %s went on with %s (answered %d), its partial file held %d bytes" %
                      (run.name, name, a["range"] or "no range", a["status"], kept))
                resumed += 1
            else:
                check(not a["range"] and a["status"] == 200, "%s: %s fetched with %s, answered %d" %
                      (run.name, name, a["range"] or "no range", a["status"]))
            first_fetch.add(name)
            start = int(a["range"][len("bytes="):-1]) if a["range"] else 0
            if start + a["bytes"] >= size:
                whole[name] = run.name
    check(resumed > 0, "no cut transfer was resumed with a range request")
    print("%d transfers resumed with a range request" % resumed, flush=True)


def left_on_disk(demo):
    """Per bundle what a kill left: "whole" (at its target with the listed MD5, or all of it in the partial
    file) or the bytes of its partial file."""
    left = {}
    for name in demo.to_fetch:
        path = os.path.join(demo.folder, name)
        partial = path + ".temp"
        size = demo.bundles[name]["size"]
        if os.path.exists(partial):
            n = os.path.getsize(partial)
            left[name] = "whole" if n == size else n
        elif os.path.exists(path) and md5_of(path) == demo.bundles[name]["MD5"]:
            left[name] = "whole"
    return left


def stops_without_login(demo, args):
    timeout = 20
    run = Run(demo, "no_login_peer", timeout=timeout, no_login_peer=True)
    run.finish(timeout + 60)
    check(run.code not in (0, None), "the run without a login peer ended with %s" % run.code)
    with run.lock:
        lines = [line for line in run.lines if line.startswith("demo:")]
    check(len(lines) == 1, "expected one line naming where it stopped, got %s\n%s" % (lines, run.output()))
    check(re.search(r"\bstep 7\b", lines[0]), "the line does not name step 7: %s" % lines[0])
    check(not run.record["reached"], "entered the game without a login peer")
    check(run.elapsed < timeout + 30, "the run took %.1f s for a time-out of %d s" % (run.elapsed, timeout))


CASES = {"enters_twice": enters_twice, "survives_kills": survives_kills, "stops_without_login": stops_without_login}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("case", choices=sorted(CASES))
    ap.add_argument("--build", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--seed", type=int)
    args = ap.parse_args()
    try:
        demo = Demo(args.build, args.work)
        CASES[args.case](demo, args)
    except Failure as e:
        print("FAILED: %s" % e, flush=True)
        print("(the runs' records and client logs are kept in %s)" % os.path.abspath(args.work), flush=True)
        return 1
    shutil.rmtree(args.work, ignore_errors=True)
    print("passed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

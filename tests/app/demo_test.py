#!/usr/bin/env python3
"""The demo end to end: yarv-client started by the demo's orchestrator (tools/demo/run_demo.py) against
the real peers, checked at the peers (nginx's access log, the login and game-server peer's events) and
in the data folder it leaves.

    demo_test.py CASE --build DIR --work DIR [--seed N]

Cases:
  enters_twice          a fresh data folder: the bar's line for every tenth, the web files in order, each
                        bundle fetched once and as listed, the login and game-server exchanges in order, the listed role entered;
                        a second run on the same folder fetches no bundle and enters again
  survives_kills        SIGKILL at three seeded random points of the asset update, each time restarted
                        on the same folder; the fourth run enters; nothing committed is lost or fetched
                        again, cut transfers resume with ranges
  stops_without_login   no login peer: the run stops at its time-out with one line naming step 7, and the
                        console names the address it could not connect to and why
  refuses_bad_input     each unusable path, bad option or client argument, and a data folder a running
                        client holds: one line saying why, exit code 2, nothing started
  ctrl_c_resumes        Ctrl-C during the asset update names the step, the bytes so far and the resume; the
                        next run goes on with range requests and its bar starts at the bytes on disk;
                        Ctrl-C in the game names the stage under way
  client_holds_its_data a second yarv-client on a data folder a running one holds is refused with one line
                        naming the folder; once the first is killed the folder is free again; a second run
                        started as the first starts its client is refused and leaves the first's log as it is
  plays_stages          after EnterGame.Enter(true) the scripts play every in-game stage in order and quit
                        with their summary; the log names no empty slot and no error; a second run on the
                        same folder downloads nothing (no bundle, and the rich-text stage's picture from the
                        client's cache) and plays the same stages; through a pipe and on a terminal the
                        lines come as the client prints them; --boot-only plays none;
                        a stage made to fail ends the run with exit code 1 naming it
  plays_after_older_package
                        a data folder an earlier build of the demo left (a lower version whose package
                        lacked the stages' bundles) plays every stage: the client brings its record of the
                        package's bundles up to the new package

The client's log must hold no sanitizer report in any run.
"""

import argparse
import fcntl
import hashlib
import importlib.util
import json
import os
import pty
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
# The picture the rich-text stage fetches from the web server (once: the client caches it).
STAGE_PICTURE = "g1/demo_star.png"
# Fetched by the version check every start; the rest of the server's file list are bundles.
FILE_LISTS = {"FileList.json", "AssetBundleManifest.json", "client_version"}
SANITIZER = re.compile(r"AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|runtime error:")
ASSET_UPDATE = re.compile(r"^start-up: step 5\b")
UPDATE_DONE = re.compile(r"^start-up: step 6\b")
BAR = re.compile(r"download \[[#.]+\] (\d+\.\d)/(\d+\.\d) MB")
BAR_PERCENT = re.compile(r"download \[[#.]+\] \d+\.\d/\d+\.\d MB +(\d+) %")
SUMMARY = re.compile(r"^demo: login panel after (\d+\.\d) s, in the game after (\d+\.\d) s; "
                     r"(\d+\.\d) MB downloaded, (\d+\.\d) MB resumed from the data folder$")
MB = 1024.0 * 1024.0
# What a stop names: in the download the step and the bytes so far, in the game the stage under way.
STOPPED_IN_DOWNLOAD = re.compile(r"\bat step 5 \(AssetUpdate, (\d+\.\d) of (\d+\.\d) MB downloaded\)")
STOPPED_IN_STAGE = re.compile(r"^demo: stopped by Ctrl-C in the game, in stage (\d+) \"(.*)\"$")
# The demo's in-game stages in the order its scripts play them (demo/server/patch/main.lua).
STAGES = ["scene switch (scene scheduler)", "two actors from their pools (resource module helper)",
          "camera switch (camera module)", "sound (audio manager)", "particle effect (particle system pool)",
          "panel with a recycling list (panel manager)", "quality level (device tool)",
          "actor driven by its controller (actor factory)", "timeline moving an actor (battle engine)",
          "subtitle (video controller)", "rich text with an atlas sprite and a masked effect (panel manager)",
          "steady frames (every pool warm)"]
STAGE_LINE = re.compile(r"^demo stage (\d+): (.*)$")
STAGES_SUMMARY = re.compile(r"^demo stages: (\d+) run, (\d+\.\d) s in the game; (\d+) frames, "
                            r"the longest (\d+\.\d) ms of work$")
# The last stage's window; the allocations are counted only with a counter preloaded, which a sanitized
# client cannot take.
# The factory's actor comes with its template's own controller and the level-of-detail template's skin.
ACTOR_LINE = re.compile(r"^demo actor: demo_actor_a with its template's controller \(bound radius 1\.25\), "
                        r"skin from demo_actor_a_LOD1 \(DemoSkinLod1\)$")
# The timeline's effect track spawns its effect from the template the player loaded when it was made.
SPARK_LINE = re.compile(r"^demo timeline: the effect track spawned ParticleSystemTemplate01\(Clone\) on the actor$")
# The templated components each of these stages reads back: the effect's tiers at each effect level, the
# glitch's shader from its template's list, the list's tab navigator and recycling content, the label's sprites
# and material from the preload template's collector, the soft mask's texture.
TEMPLATE_LINES = [
    re.compile(r"^demo effect tiers: P_FX_Demo_Tiers at effect level 1 shows Base$"),
    re.compile(r"^demo glitch: UIGlitchUber draws with YarvGame/UI/GlitchUber from its template's shader list$"),
    re.compile(r"^demo list: the tab navigator showed List; UIWarpContent of 600x50 cells bound 200 items, "
               r"item 0 first to Cell0, 12 cells for them all$"),
    re.compile(r"^demo quality: P_FX_Demo_Tiers at effect level 3 shows Base, Sparks, Smoke; "
               r"level 2 shows Base, Sparks; level 1 shows Base$"),
    re.compile(r"^demo rich text: 2 inline sprites, demo_star from the runtime atlas's EmojiNotice and coin from "
               r"DemoIcons; DemoIcons and DemoOutline from the preload template's collector$"),
    re.compile(r"^demo soft mask: UIAlphaMask with MaskTex DemoSoftEdge masks Icon and Glow \(UI_ALPHA_MASK\)$"),
]
STEADY_LINE = re.compile(r"^demo steady frames: (\d+) frames, (?:\d+ allocations \(\d+ on the scripts' thread\)|"
                         r"allocations not counted), (\d+\.\d) KB of script objects$")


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

    def __init__(self, demo, name, timeout, bundle_rate=0, no_login_peer=False, log_name=None, boot_only=False,
                 env=None, build=None, terminal=False):
        self.demo = demo
        self.name = name
        self.record_path = os.path.join(demo.work, name + ".json")
        self.log_path = os.path.join(demo.work, (log_name or name) + ".client.log")
        self.run_work = os.path.join(demo.work, name)
        cmd = [sys.executable, ORCHESTRATOR, "--build", build or demo.build, "--data", demo.data,
               "--timeout", str(timeout),
               "--record", self.record_path, "--log", self.log_path, "--work", self.run_work]
        if bundle_rate:
            cmd += ["--bundle-rate", str(bundle_rate)]
        if no_login_peer:
            cmd.append("--no-login-peer")
        if boot_only:
            cmd.append("--boot-only")
        self.started = time.monotonic()
        self.lines = []
        self.lock = threading.Lock()
        # On a terminal (a pseudo-terminal, as a user's console) or through a pipe.
        if terminal:
            master, slave = pty.openpty()
            self.proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=slave, stderr=slave,
                                         env=dict(os.environ, **(env or {})))
            os.close(slave)
            self.reader = threading.Thread(target=self.read_terminal, args=(master,), daemon=True)
        else:
            self.proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                         stderr=subprocess.STDOUT, text=True, bufsize=1,
                                         env=dict(os.environ, **(env or {})))
            self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()
        self.code = None
        self.record = None

    def read(self):
        for line in self.proc.stdout:
            with self.lock:
                self.lines.append(line.rstrip("\n"))

    def read_terminal(self, master):
        pending = b""
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:  # the terminal's end once the orchestrator has gone
                chunk = b""
            if not chunk:
                break
            pending += chunk
            while b"\n" in pending:
                raw, pending = pending.split(b"\n", 1)
                # The terminal ends its lines with "\r\n"; a bar redrawn in place counts as its last drawing.
                drawn = [t for t in raw.decode("utf-8", "replace").split("\r") if t.strip()]
                with self.lock:
                    self.lines.append(drawn[-1] if drawn else "")
        os.close(master)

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

    def matching(self, pattern):
        with self.lock:
            return [line for line in self.lines if pattern.search(line)]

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
            if path == STAGE_PICTURE:
                continue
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


def expect_summary(run, downloaded, resumed=None):
    """The one line a run that entered the game ends with: the login panel before the game, and the bytes
    the resource server sent (within a tenth of a megabyte of `downloaded`)."""
    lines = run.matching(SUMMARY)
    check(len(lines) == 1 and run.lines[-1] == lines[0],
          "%s: expected one summary line at the end, got %s\n%s" % (run.name, lines, run.output()))
    panel, entered, got, got_resumed = (float(x) for x in SUMMARY.match(lines[0]).groups())
    check(0 < panel <= entered, "%s: the login panel at %s s, the game at %s s" % (run.name, panel, entered))
    check(abs(got - downloaded / MB) <= 0.15, "%s: %s MB downloaded, the server sent %.1f MB" %
          (run.name, got, downloaded / MB))
    if resumed is not None:
        check(abs(got_resumed - resumed / MB) <= 0.15, "%s: %s MB resumed, expected %.1f MB" %
              (run.name, got_resumed, resumed / MB))


# Warnings the client gives by design on a clean run: a transfer thread's end, an unload of an asset that is
# not cached, the download without grades, the slots no built folder fills yet, and the memory figures the
# scene scheduler reports around a scene switch.
EXPECTED_WARNINGS = re.compile(r"线程:.*释放完成|当前没有缓存.*无法卸载|没有采用了分级下载资源|slot \S+ is empty|"
                               r"\[GOTO\]:\S+内存:|\S+内存Goto完成之后:")


def expect_no_stray_warning(run, log):
    """A clean run warns of nothing that is wrong: a missing text, a reply that does not parse, ..."""
    stray = [line for line in log.splitlines()
             if re.match(r"^\S+ warning ", line) and not EXPECTED_WARNINGS.search(line)]
    check(not stray, "%s: warnings on a clean run:\n%s" % (run.name, "\n".join(stray[:20])))


def enters_twice(demo, args):
    first = Run(demo, "first", timeout=120, log_name="both")
    first.finish(200)
    first.expect_entered()
    # Through a pipe the bar writes a line for every tenth from its first reading to the end, however fast
    # the loopback server sends.
    tenths = [int(m.group(1)) // 10 for m in map(BAR_PERCENT.search, first.lines) if m]
    check(tenths and tenths == list(range(tenths[0], 11)),
          "first: the bar's lines fall in the tenths %s, expected one in each tenth to the last" % tenths)
    patch_bytes = sum(a["bytes"] for a in first.accesses() if a["uri"].startswith("/patch/"))
    expect_summary(first, patch_bytes, resumed=0)
    with open(first.log_path, "rb") as f:
        first_log = f.read()
    expect_no_stray_warning(first, first_log.decode("utf-8", "replace"))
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

    second = Run(demo, "second", timeout=120, log_name="both")
    second.finish(200)
    second.expect_entered()
    # The first run's log is kept beside the second's.
    previous = os.path.join(demo.work, "both.client.previous.log")
    check(os.path.exists(previous), "second: the first run's log was not kept (%s)" % previous)
    with open(previous, "rb") as f:
        check(f.read() == first_log, "second: %s is not the first run's log" % previous)
    expect_summary(second, sum(a["bytes"] for a in second.accesses() if a["uri"].startswith("/patch/")),
                   resumed=0)
    expect_web_order(second)
    again = sorted({name for name, _ in second.bundle_fetches()})
    check(not again, "second: bundles fetched again: %s" % again)
    expect_login_order(second, demo)
    committed_in(demo, "the second run", entered=True)


def expect_stages(run, log):
    """Every stage's line in order, then the scripts' summary counting them all; nothing in the log went
    wrong: no error, no exception, no empty slot of a built owner."""
    begun = [(int(m.group(1)), m.group(2)) for m in map(STAGE_LINE.match, run.lines) if m]
    check(begun == list(enumerate(STAGES, 1)), "%s: the stages began as %s, expected %s\n%s" %
          (run.name, begun, list(enumerate(STAGES, 1)), run.output()))
    ends = run.matching(STAGES_SUMMARY)
    check(len(ends) == 1 and int(STAGES_SUMMARY.match(ends[0]).group(1)) == len(STAGES),
          "%s: expected the stages' summary counting %d, got %s" % (run.name, len(STAGES), ends))
    actor = run.matching(ACTOR_LINE)
    check(len(actor) == 1, "%s: expected one line for the factory's templated actor, got %s" % (run.name, actor))
    spark = run.matching(SPARK_LINE)
    check(len(spark) == 1, "%s: expected one line for the timeline's effect, got %s" % (run.name, spark))
    for line in TEMPLATE_LINES:
        got = run.matching(line)
        check(len(got) == 1, "%s: expected one line matching %s, got %s" % (run.name, line.pattern, got))
    steady = run.matching(STEADY_LINE)
    check(len(steady) == 1 and int(STEADY_LINE.match(steady[0]).group(1)) > 0,
          "%s: expected one line for the steady frames, got %s" % (run.name, steady))
    check(run.record["stages"] == STAGES and run.record["stages_done"] and run.record["stage_failure"] is None,
          "%s: the record says %s" % (run.name, {k: run.record[k] for k in ("stages", "stages_done",
                                                                            "stage_failure")}))
    wrong = [line for line in log.splitlines()
             if re.match(r"^\S+ (error|exception) ", line) or re.search(r"slot \S+ is empty", line)]
    check(not wrong, "%s: the log has errors or empty slots:\n%s" % (run.name, "\n".join(wrong[:20])))


def expect_lines_as_printed(run):
    """The console's lines reach the run command as the client prints them, so that its figure for the
    game is the moment the scripts printed EnterGame.Enter(true): from that line to the stages' summary
    the run command saw at least the time the scripts counted in the game (a client whose output waited
    in a buffer would hand over every script line at its exit, at once)."""
    lines = run.record["lines"]
    entered = next((l["t"] for l in lines if l["text"] == ENTERED), None)
    done = next((l for l in lines if STAGES_SUMMARY.match(l["text"])), None)
    check(entered is not None and done is not None, "%s: no %s or no stages' summary in the record" %
          (run.name, ENTERED))
    in_game = float(STAGES_SUMMARY.match(done["text"]).group(2))
    check(done["t"] - entered >= in_game - 0.5,
          "%s: %s came %.2f s before the stages' summary, the scripts counted %.1f s in the game: the lines "
          "did not come as they were printed" % (run.name, ENTERED, done["t"] - entered, in_game))
    stage_times = [l["t"] for l in lines if STAGE_LINE.match(l["text"])]
    check(stage_times and stage_times[0] >= entered and stage_times[-1] - stage_times[0] > 0.5,
          "%s: the stages' lines all came at once (%s)" % (run.name, stage_times))
    said = run.matching(SUMMARY)
    check(said and float(SUMMARY.match(said[-1]).group(2)) == round(entered, 1),
          "%s: the summary says %s, the scripts printed %s after %.2f s" % (run.name, said, ENTERED, entered))


def read_log(run):
    with open(run.log_path, "rb") as f:
        return f.read().decode("utf-8", "replace")


def plays_stages(demo, args):
    first = Run(demo, "first", timeout=120)
    first.finish(300)
    first.expect_entered()
    expect_stages(first, read_log(first))
    expect_no_stray_warning(first, read_log(first))
    expect_lines_as_printed(first)
    check(first.bundle_fetches(), "first: no bundle fetched on a fresh data folder")
    pictures = [a for a in first.accesses() if a["uri"] == "/web/" + STAGE_PICTURE]
    check(len(pictures) == 1 and pictures[0]["status"] == 200,
          "first: the rich-text stage's picture was fetched as %s, expected once" % pictures)

    # The same on a terminal.
    second = Run(demo, "second", timeout=120, terminal=True)
    second.finish(300)
    second.expect_entered()
    expect_stages(second, read_log(second))
    expect_lines_as_printed(second)
    again = sorted({name for name, _ in second.bundle_fetches()})
    check(not again, "second: bundles fetched again: %s" % again)
    check(not [a for a in second.accesses() if a["uri"] == "/web/" + STAGE_PICTURE],
          "second: the rich-text stage's picture was fetched again, not read from the client's cache")

    boot = Run(demo, "boot_only", timeout=120, boot_only=True)
    boot.finish(300)
    boot.expect_entered()
    check(not boot.matching(STAGE_LINE) and not boot.record["stages"],
          "boot_only: stages were played: %s" % boot.matching(STAGE_LINE))

    # The scripts' own switch makes the last stage fail: the run names it and its reason, exit code 1.
    broken = Run(demo, "broken", timeout=120, env={"YARV_DEMO_BREAK_STAGE": STAGES[-1]})
    broken.finish(300)
    check(broken.code == 1, "broken: exit code %s, expected 1\n%s" % (broken.code, broken.output()))
    named = [line for line in broken.lines if line.startswith("demo: demo stage failed: %s: " % STAGES[-1])]
    check(len(named) == 1 and "broken on purpose" in named[0],
          "broken: no line naming the failed stage\n%s" % broken.output())
    check(not broken.matching(STAGES_SUMMARY), "broken: the stages' summary came after a failed stage")


# The package's bundles an earlier build of the demo had, before the in-game stages brought theirs.
EARLIER_PACKAGE_BUNDLES = {"lua_config_client.ab"}
EARLIER_VERSION = "1.0.0.0"
FORCED_UPDATE_DONE = "[强更APK]成功，继续后续流程"


def earlier_build(demo):
    """A build tree whose demo is this one as an earlier build made it: a lower version on both sides and a
    package without the stages' bundles. The client and the message modules are this build's."""
    earlier = os.path.join(demo.work, "earlier")
    os.makedirs(earlier)
    for name in ("app", "proto"):
        os.symlink(os.path.join(demo.build, name), os.path.join(earlier, name))
    shutil.copytree(os.path.join(demo.build, "demo"), os.path.join(earlier, "demo"), symlinks=True)
    package = os.path.join(earlier, "demo", "package", PLATFORM)
    listed = load_json(os.path.join(package, "FileList.json"), "the package's FileList.json")
    for name in set(listed) - EARLIER_PACKAGE_BUNDLES:
        os.remove(os.path.join(package, name))
        del listed[name]
    with open(os.path.join(package, "FileList.json"), "w") as f:
        json.dump(listed, f, indent=2)
    for side in (package, os.path.join(earlier, "demo", "server", "patch", PLATFORM)):
        with open(os.path.join(side, "client_version")) as f:
            check(f.read().strip() != EARLIER_VERSION, "the demo's version is still %s" % EARLIER_VERSION)
        with open(os.path.join(side, "client_version"), "w") as f:
            f.write(EARLIER_VERSION)
    return earlier


def plays_after_older_package(demo, args):
    old = Run(demo, "earlier", timeout=120, boot_only=True, build=earlier_build(demo))
    old.finish(300)
    old.expect_entered()

    kept = Run(demo, "kept_folder", timeout=120)
    kept.finish(300)
    kept.expect_entered()
    log = read_log(kept)
    expect_stages(kept, log)
    check(FORCED_UPDATE_DONE in log, "kept_folder: the client did not bring the package's bundles up to date")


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
    port = run.record["ports"]["peer"]
    refused = run.matching(re.compile(r"^login: cannot connect to 127\.0\.0\.1:\d+: connection refused$"))
    check(refused, "no line names the address the login could not reach and why:\n%s" % run.output())


def orchestrate(demo, extra, seconds=60):
    """The orchestrator's exit code and output lines for one run with these arguments."""
    cmd = [sys.executable, ORCHESTRATOR, "--build", demo.build] + extra
    started = time.monotonic()
    done = subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=seconds)
    lines = [line for line in (done.stdout + done.stderr).splitlines() if line.strip()]
    return done.returncode, lines, time.monotonic() - started


def refuses_bad_input(demo, args):
    work = demo.work
    a_file = os.path.join(work, "a-file")
    with open(a_file, "w") as f:
        f.write("not a folder\n")
    data = os.path.join(work, "data")
    run_work = os.path.join(work, "run")
    good = ["--data", data, "--work", run_work, "--timeout", "30"]
    # A copy of the build that lacks the demo package.
    bare = os.path.join(work, "bare")
    os.makedirs(os.path.join(bare, "app"))
    os.symlink(os.path.join(demo.build, "app", "yarv-client"), os.path.join(bare, "app", "yarv-client"))
    cases = [
        ("data under a file", ["--data", os.path.join(a_file, "data"), "--work", run_work], "--data"),
        ("data is a file", ["--data", a_file, "--work", run_work], "--data"),
        ("log is a folder", good + ["--log", work], "--log"),
        ("log under a file", good + ["--log", os.path.join(a_file, "log")], "--log"),
        ("work under a file", ["--data", data, "--work", os.path.join(a_file, "w")], "--work"),
        ("record under a file", good + ["--record", os.path.join(a_file, "r.json")], "--record"),
        ("record is a folder", good + ["--record", work], "--record"),
        ("unknown option", good + ["--bogus"], "--bogus"),
        ("negative bundle rate", good + ["--bundle-rate", "-1"], "--bundle-rate"),
        ("bundle rate not a number", good + ["--bundle-rate", "fast"], "--bundle-rate"),
        ("time-out not a number", good + ["--timeout", "soon"], "--timeout"),
        ("bad client value", good + ["--", "--frames", "ten"], "--frames"),
        ("unknown client option", good + ["--", "--bogus"], "--bogus"),
        ("no package", good + ["--build", bare], "package"),
        ("preload missing", good + ["--preload", os.path.join(work, "no-such.so")], "--preload"),
    ]
    if os.geteuid() != 0:  # root writes where the mode says it may not
        locked = os.path.join(work, "read-only")
        os.makedirs(locked)
        os.chmod(locked, 0o500)
        cases.append(("data folder not writable", ["--data", locked, "--work", run_work], "read-only"))
    failures = []
    for name, extra, said in cases:
        code, lines, _ = orchestrate(demo, extra)
        if code != 2 or len(lines) != 1 or not lines[0].startswith("demo: ") or said not in lines[0]:
            failures.append("%s: exit code %s, output %s (expected one 'demo: ...' line naming %s)" %
                            (name, code, lines, said))
        if os.path.exists(os.path.join(run_work, "nginx")):
            failures.append("%s: nginx was started before the input was checked" % name)
    check(not failures, "\n".join(failures))

    # A data folder a running client holds: refused before anything starts, naming the folder.
    os.makedirs(data, exist_ok=True)
    with open(os.path.join(data, "client.lock"), "w") as held:
        fcntl.flock(held, fcntl.LOCK_EX)
        code, lines, _ = orchestrate(demo, good)
    check(code == 2 and len(lines) == 1 and data in lines[0] and "in use" in lines[0],
          "a held data folder: exit code %s, output %s" % (code, lines))
    check(not os.path.exists(os.path.join(run_work, "nginx")), "a held data folder: nginx was started")


def ctrl_c_resumes(demo, args):
    total = demo.total_bytes()
    run = Run(demo, "interrupted", timeout=120, bundle_rate=1 << 19)
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline and run.proc.poll() is None:
        if run.seen(ASSET_UPDATE) and demo.bytes_on_disk() >= total // 3:
            break
        time.sleep(0.01)
    check(run.proc.poll() is None, "interrupted: the run ended before a third was downloaded:\n%s" % run.output())
    run.proc.send_signal(signal.SIGINT)
    code = run.finish(60)
    check(code == 1, "interrupted: exit code %s after Ctrl-C\n%s" % (code, run.output()))
    told = [line for line in run.lines if line.startswith("demo: stopped")]
    check(len(told) == 1 and "Ctrl-C" in told[0] and demo.data in told[0] and "resumes" in told[0] and
          STOPPED_IN_DOWNLOAD.search(told[0]) and "[" not in told[0],
          "interrupted: expected one line naming step 5, the bytes so far and the resume, got %s\n%s" %
          (told, run.output()))
    now, total = (float(x) for x in STOPPED_IN_DOWNLOAD.search(told[0]).groups())
    check(abs(total - demo.total_bytes() / MB) <= 0.1 and 0 < now < total,
          "interrupted: the line names %s of %s MB, %.1f MB were to download" % (now, total, demo.total_bytes() / MB))
    check(run.record["client_exit"] is not None, "interrupted: the client was not stopped")
    # The partial files the next run goes on with.
    partial = 0
    for name in demo.to_fetch:
        path = os.path.join(demo.folder, name + ".temp")
        if os.path.exists(path):
            partial += os.path.getsize(path)
    check(partial > 0, "interrupted: no partial file was left to resume")

    after = Run(demo, "after_ctrl_c", timeout=120)
    after.finish(200)
    after.expect_entered()
    ranged = [a for _, a in after.bundle_fetches() if a["range"]]
    check(ranged and all(a["status"] == 206 for a in ranged),
          "after_ctrl_c: no cut transfer went on with a range request: %s" % after.bundle_fetches())
    bars = after.matching(BAR)
    check(bars, "after_ctrl_c: no download bar\n%s" % after.output())
    # What was committed before is not in the bar's total; what the partial files of the transfers it starts
    # with held is where it starts. The group runs a limited number of transfers at once, so a partial file
    # whose transfer starts later joins the bar then: the first line holds at least the largest resumed one.
    first_now = float(BAR.search(bars[0]).group(1))
    offsets = [int(a["range"][len("bytes="):-1]) for a in ranged]
    check(first_now >= max(offsets) / MB - 0.1, "after_ctrl_c: the bar started at %.1f MB with %.1f MB in "
          "partial files (largest %.1f MB): %s" % (first_now, partial / MB, max(offsets) / MB, bars[0]))
    expect_summary(after, sum(a["bytes"] for a in after.accesses() if a["uri"].startswith("/patch/")),
                   resumed=sum(int(a["range"][len("bytes="):-1]) for a in ranged))

    # Ctrl-C in the game names the stage under way, not the start-up step.
    in_game = Run(demo, "interrupted_in_game", timeout=120)
    third = re.compile(r"^demo stage 3: ")
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline and in_game.proc.poll() is None and not in_game.seen(third):
        time.sleep(0.01)
    check(in_game.proc.poll() is None, "interrupted_in_game: the run ended before stage 3:\n%s" % in_game.output())
    in_game.proc.send_signal(signal.SIGINT)
    code = in_game.finish(60)
    told = [line for line in in_game.lines if line.startswith("demo: stopped")]
    m = STOPPED_IN_STAGE.match(told[0]) if len(told) == 1 else None
    check(code == 1 and m and 3 <= int(m.group(1)) <= len(STAGES) and m.group(2) == STAGES[int(m.group(1)) - 1],
          "interrupted_in_game: exit code %s, expected one line naming the stage, got %s\n%s" %
          (code, told, in_game.output()))


def client_holds_its_data(demo, args):
    client = os.path.join(demo.build, "app", "yarv-client")
    package = os.path.join(demo.build, "demo", "package")
    data = os.path.join(demo.work, "held")
    first = subprocess.Popen([client, "--package", package, "--data", data, "--fps", "20"],
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 30
        held = False
        while time.monotonic() < deadline and first.poll() is None and not held:
            try:
                with open(os.path.join(data, "client.lock"), "a") as f:
                    fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                held = True
            except FileNotFoundError:
                pass  # the client has not made its data folder yet
            time.sleep(0.05)
        check(held, "the first client did not lock its data folder (exit %s)" % first.poll())
        second = subprocess.run([client, "--package", package, "--data", data, "--frames", "1"],
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        err = [line for line in second.stderr.splitlines() if line.strip()]
        check(second.returncode == 2 and len(err) == 1 and data in err[0] and "in use" in err[0],
              "the second client: exit code %s, stderr %s" % (second.returncode, err))
    finally:
        first.kill()
        first.wait()
    # Killed, it holds nothing: the kernel dropped its lock.
    third = subprocess.run([client, "--package", package, "--data", data, "--frames", "1", "--fps", "0"],
                           stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    check(third.returncode == 0, "after the first was killed: exit code %s, stderr %s" %
          (third.returncode, third.stderr[-2000:]))

    # A second run started the moment the first has started its client, before that client can have locked
    # the folder: refused by the first run's hold, before it touches the log they share.
    first = Run(demo, "first_run", timeout=120, boot_only=True, log_name="shared")
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and first.proc.poll() is None and first.client_pid() is None:
        time.sleep(0.002)
    check(first.client_pid() is not None, "first_run: no client started\n%s" % first.output())
    code, lines, _ = orchestrate(demo, ["--data", demo.data, "--log", first.log_path, "--timeout", "30",
                                        "--work", os.path.join(demo.work, "second_run")])
    check(code == 2 and len(lines) == 1 and demo.data in lines[0] and "in use" in lines[0],
          "second_run: exit code %s, output %s" % (code, lines))
    first.finish(200)
    first.expect_entered()
    previous = os.path.join(demo.work, "shared.client.previous.log")
    check(not os.path.exists(previous), "second_run moved the first run's log to %s" % previous)
    with open(first.log_path, "rb") as f:
        log = f.read()
    check(b"\0" not in log and b"yarv-client: package" in log,
          "the first run's log was overwritten or cut (%d bytes, NUL bytes: %s)" % (len(log), b"\0" in log))


CASES = {"enters_twice": enters_twice, "survives_kills": survives_kills, "stops_without_login": stops_without_login,
         "refuses_bad_input": refuses_bad_input, "ctrl_c_resumes": ctrl_c_resumes,
         "client_holds_its_data": client_holds_its_data, "plays_stages": plays_stages,
         "plays_after_older_package": plays_after_older_package}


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

#!/usr/bin/env python3
"""Runs the demo: yarv-client boots from its first step into the game against loopback peers.

    run_demo.py [--build DIR] [--data DIR] [--timeout S] [--bundle-rate BYTES] [--no-login-peer]
                [--boot-only] [--preload LIB] [--record FILE] [--work DIR] [--log FILE] [-- CLIENT-ARGS...]

It takes free loopback ports, makes run copies of the built demo (<build>/demo) with this run's
addresses written into them ("web_server_url.json" in the package; "server_list.json" and
"web_config.json" in the web configuration, from their *.in templates), starts nginx (web configuration
under /web/, resource server under /patch/) and the login and game-server peer in its demo mode, both on
127.0.0.1 only, and runs `yarv-client --package ... --data ... --start-up`, passing its console lines
through. The peers are stopped whatever happens; they also die with this process (and the peer when its
lifetime ends).

Options:
  --build DIR        build tree holding app/yarv-client, demo/ and proto/python (default build/release)
  --data DIR         the client's data folder; kept, so a second run downloads nothing
                     (default <build>/demo-data)
  --timeout S        seconds to wait for EnterGame.Enter(true) (default 60), and again for the in-game
                     stages to end
  --bundle-rate B    limit the resource server (/patch/) to B bytes per second per connection, a whole
                     number (0, the default: none)
  --no-login-peer    start no login or game-server peer (the server list names a closed port)
  --boot-only        the scripts quit at EnterGame.Enter(true), playing none of the in-game stages
  --preload LIB      start the client with this shared library in front of its own (LD_PRELOAD), such as the
                     bench's allocation counter, whose count the last stage reports
  --record FILE      write a JSON record of the run (below)
  --work DIR         keep the run copies, nginx's prefix and logs there (default: a temporary folder,
                     removed at the end)
  --log FILE         the client's log (its stderr); default <build>/demo-client.log. The previous run's log is
                     kept beside it (demo-client.previous.log)
  --check-arguments  check the options and paths above and exit (0 when they are usable), making nothing: a
                     folder still to be made is checked where it would be made; the run command does this
                     before it builds
  -- ARGS            further arguments for yarv-client

The client's console lines (stdout) are passed through: "start-up: step <n> <Step>" as each step starts,
"start-up: step 7 login <SubStep>" for each login sub-step, "start-up: step 5 download [bar] <now>/<total>
MB <p> % <speed> MB/s" while bundles download (a line for every tenth in a pipe), "start-up: step 7 entering the
game with role <id> "<name>": EnterGame.Enter(true)", then the scripts' own line "EnterGame.Enter(true)",
which is the line this run waits for. The scripts then play the demo's in-game stages (unless --boot-only):
"demo stage <n>: <name>" as each begins, and "demo stages: <n> run, <t> s in the game; <f> frames, the longest
<w> ms of work" (processor time) once all have run. The last stage, with every pool warm, ends with "demo
steady frames: <n> frames, <a> allocations (<s> on the scripts' thread), <k> KB of script objects" (heap
allocations counted by a --preload counter; "allocations not counted" in their place without one). A
stage that fails prints "demo stage failed: <name>: <why>" and the scripts quit. A box the client shows prints its text as a line of its own, and a
login or game server it cannot reach or loses is named with the error. A run that entered the game ends with
one line: the time to the login panel and into the game, and the bytes downloaded and resumed.

Everything is checked before anything starts: the folders and files above must be usable, the client's
arguments must parse, and the data folder must not be held by a running client or another run (a run holds
"demo.lock" there from its checks to its end, before it touches its log or work folder). A bad one prints
one line "demo: ..." saying why and the exit code is 2. Ctrl-C stops the client and the peers and names where
it was: the step reached (in the download, with the bytes so far), or in the game the stage under way;
stopped during the asset update, the next run on the same data folder resumes the download there.

Exit code: 0 when the client printed EnterGame.Enter(true), played every stage (none with --boot-only) and
exited with 0; 1 when it did not (a line "demo: ..." names the step it stopped at or the stage that failed or
did not end: after a time-out it is stopped, SIGTERM then SIGKILL) or the run was stopped; 2 when the run
could not be set up.

The record (--record) is one JSON object:
  reached          true when EnterGame.Enter(true) was printed
  client_exit      the client's exit code (negative: killed by that signal), null if it never ran
  last_step        the last start-up step the client reported (null before any)
  last_line        the last console line naming a step or sub-step
  stages           the in-game stages begun, in order (their names)
  stage_failure    the failed stage's line, null when none failed
  stages_done      true when the scripts printed the stages' summary
  elapsed_s        seconds from the client's start to its end
  client_log       path of the client's log
  nginx_access_log path of nginx's access log (a copy beside the record: FILE.access.log)
  accesses         nginx's requests in order: {method, uri, range, status, bytes} (range "" when absent)
  peer_events      the peer's events in order, as it printed them (JSON objects; none with --no-login-peer)
  ports            {"http": port, "peer": port or null}
  lines            the client's console lines: {"t": seconds since the client started, "text": line}

While the client runs, its process id is in WORK/client.pid (with --work), for a caller that stops it from
outside; a client killed so ends the run with exit code 1 and client_exit the signal's negative number.
"""

import argparse
import ctypes
import errno
import fcntl
import json
import os
import pty
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PEER_SCRIPT = os.path.join(SOURCE_DIR, "tests", "support", "gameserver", "peer.py")
ENTERED = "EnterGame.Enter(true)"
STAGE_LINE = re.compile(r"^demo stage (\d+): (.*)$")
STAGE_FAILED = "demo stage failed: "
STAGES_DONE = "demo stages: "
STEP_LINE = re.compile(r"^start-up: step (\d+)\b")
STEP_START = re.compile(r"^start-up: step \d+ (\w+)$")
BAR_LINE = re.compile(r"^start-up: step \d+ download \[[#.]+\] (\d+\.\d)/(\d+\.\d) MB")
# The console's line for the login step, which starts once the scripts report the login panel shown.
LOGIN_PANEL = "start-up: step 7 "
# The client holds this file of its data folder locked while it runs; a run of the demo holds the other one
# from its checks to its end.
DATA_LOCK = "client.lock"
RUN_LOCK = "demo.lock"
MB = 1024.0 * 1024.0


class SetupError(Exception):
    pass


# Whether the client's last output left a line open (a bar redrawn in place on a terminal).
CONSOLE = {"open": False}


def say(text, **kwargs):
    """A line of this run's own, on a line of its own."""
    if CONSOLE["open"]:
        sys.stdout.write("\n")
        sys.stdout.flush()
        CONSOLE["open"] = False
    print(text, **kwargs)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port, seconds, alive):
    end = time.monotonic() + seconds
    while time.monotonic() < end and alive():
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.2):
                return True
        except OSError:
            time.sleep(0.05)
    return False


def die_with_parent():
    # A child that outlives this process would keep its port; the kernel ends it when we end, however we end.
    try:
        libc = ctypes.CDLL("libc.so.6", use_errno=True)
        libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    except OSError:
        pass


def stop_process(proc, grace=3.0):
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def peer_python():
    # The peer needs Debian's protobuf and cryptography modules, which another python3 may lack.
    return "/usr/bin/python3" if os.access("/usr/bin/python3", os.X_OK) else sys.executable


def nginx_binary():
    for candidate in ("/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/bin/nginx"):
        if os.access(candidate, os.X_OK):
            return candidate
    found = shutil.which("nginx")
    if not found:
        raise SetupError("nginx is not installed (scripts/deps.sh installs it)")
    return found


class Nginx:
    def __init__(self, prefix, root, bundle_rate):
        self.prefix, self.root, self.rate = prefix, root, bundle_rate
        self.proc = None
        self.port = 0
        self.access_log = os.path.join(prefix, "access.log")

    def config(self):
        p = self.prefix
        rate = "limit_rate %d; sendfile off; output_buffers 1 16k;" % self.rate if self.rate > 0 else ""
        return "\n".join([
            "daemon off;", "master_process off;", "worker_processes 1;",
            "pid %s/nginx.pid;" % p, "error_log %s/error.log info;" % p,
            "events { worker_connections 256; }",
            "http {",
            "  default_type application/octet-stream;",
            "  log_format tsv '$request_method\\t$request_uri\\t$http_range\\t$status\\t$body_bytes_sent';",
            "  access_log %s tsv flush=100ms buffer=4k;" % self.access_log,
            "  client_body_temp_path %s/body; proxy_temp_path %s/proxy; fastcgi_temp_path %s/fastcgi;" % (p, p, p),
            "  uwsgi_temp_path %s/uwsgi; scgi_temp_path %s/scgi;" % (p, p),
            "  sendfile on; keepalive_timeout 5s;",
            "  server {",
            "    listen 127.0.0.1:%d;" % self.port,
            "    root %s;" % self.root,
            "    location /patch/ { %s }" % rate,
            "  }",
            "}", ""])

    def start(self):
        for _ in range(5):
            self.port = free_port()
            conf = os.path.join(self.prefix, "nginx.conf")
            with open(conf, "w") as f:
                f.write(self.config())
            err = open(os.path.join(self.prefix, "stderr.log"), "w")
            self.proc = subprocess.Popen([nginx_binary(), "-p", self.prefix + "/", "-c", conf, "-e",
                                          os.path.join(self.prefix, "error.log")],
                                         stdin=subprocess.DEVNULL, stdout=err, stderr=err,
                                         preexec_fn=die_with_parent)
            err.close()
            if wait_for_port(self.port, 10, lambda: self.proc.poll() is None):
                return
            stop_process(self.proc)
        raise SetupError("nginx did not start: see %s/error.log" % self.prefix)

    def stop(self):
        stop_process(self.proc)

    def accesses(self):
        out = []
        try:
            with open(self.access_log) as f:
                for line in f:
                    cols = line.rstrip("\n").split("\t")
                    if len(cols) < 5:
                        continue
                    out.append({"method": cols[0], "uri": cols[1], "range": "" if cols[2] == "-" else cols[2],
                                "status": int(cols[3]), "bytes": int(cols[4])})
        except OSError:
            pass
        return out


class Peer:
    def __init__(self, build, key_hex, rsa_key, lifetime):
        self.events = []
        self.lock = threading.Lock()
        self.listening = threading.Event()
        self.port = 0
        args = [peer_python(), "-u", PEER_SCRIPT, "--pb-dir", os.path.join(build, "proto", "python"),
                "--lifetime", str(lifetime), "--demo", "--rsa-key", rsa_key]
        if key_hex:
            args += ["--key", key_hex]
        # Its stdin stays open for the run: when this process ends, the peer sees it close and exits.
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     text=True, preexec_fn=die_with_parent)
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()
        self.errors = []
        threading.Thread(target=self.read_errors, daemon=True).start()
        if not self.listening.wait(20) or not self.port:
            stop_process(self.proc)
            raise SetupError("the game-server peer did not start: %s" % "".join(self.errors[-5:]).strip())

    def read(self):
        for line in self.proc.stdout:
            try:
                ev = json.loads(line)
            except ValueError:
                continue
            with self.lock:
                self.events.append(ev)
            if ev.get("event") == "listening":
                self.port = ev["port"]
                self.listening.set()
        self.listening.set()

    def read_errors(self):
        for line in self.proc.stderr:
            self.errors.append(line)

    def stop(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.write(json.dumps({"op": "quit"}) + "\n")
                self.proc.stdin.flush()
                self.proc.stdin.close()
            except (OSError, ValueError):
                pass
            try:
                self.proc.wait(3)
            except subprocess.TimeoutExpired:
                stop_process(self.proc)
        self.reader.join(2)

    def snapshot(self):
        with self.lock:
            return list(self.events)


def reason(e):
    return (e.strerror or str(e)).lower() if isinstance(e, OSError) else str(e)


def check_can_make(option, path, folder):
    """Without making anything: `folder`, or the folder it would be made in, takes new files."""
    base = folder
    while not os.path.lexists(base) and os.path.dirname(base) != base:
        base = os.path.dirname(base)
    if not os.path.isdir(base):
        raise SetupError("%s %s: %s is not a folder" % (option, path, base))
    if not os.access(base, os.W_OK | os.X_OK):
        raise SetupError("%s %s: cannot be written (permission denied)" % (option, path))


def check_folder(option, path, make):
    """A folder the run writes into: made when missing (when `make`); a file can be made in it."""
    if os.path.exists(path) and not os.path.isdir(path):
        raise SetupError("%s %s: not a folder" % (option, path))
    if not make:
        check_can_make(option, path, path)
        return
    try:
        os.makedirs(path, exist_ok=True)
        with tempfile.TemporaryFile(dir=path):
            pass
    except OSError as e:
        raise SetupError("%s %s: cannot be written (%s)" % (option, path, reason(e)))


def check_file(option, path, make):
    """A file the run writes: its folder is made when missing (when `make`), and the file can be written
    there."""
    if os.path.isdir(path):
        raise SetupError("%s %s: is a folder, not a file" % (option, path))
    folder = os.path.dirname(path) or "."
    if os.path.exists(folder) and not os.path.isdir(folder):
        raise SetupError("%s %s: %s is not a folder" % (option, path, folder))
    if not make:
        check_can_make(option, path, folder)
        if os.path.exists(path) and not os.access(path, os.W_OK):
            raise SetupError("%s %s: cannot be written (permission denied)" % (option, path))
        return
    try:
        os.makedirs(folder, exist_ok=True)
        with tempfile.TemporaryFile(dir=folder):
            pass
        if os.path.exists(path):
            with open(path, "a"):
                pass
    except OSError as e:
        raise SetupError("%s %s: cannot be written (%s)" % (option, path, reason(e)))


def paths_of(args, build):
    return {"data": os.path.abspath(args.data or os.path.join(build, "demo-data")),
            "log": os.path.abspath(args.log or os.path.join(build, "demo-client.log")),
            "work": os.path.abspath(args.work) if args.work else None,
            "record": os.path.abspath(args.record) if args.record else None}


def check_paths(paths, make):
    """Every path the run writes is usable. Only a run (`make`) makes the folders they need: a check
    leaves the disk as it was."""
    check_folder("--data", paths["data"], make)
    check_file("--log", paths["log"], make)
    if paths["work"]:
        check_folder("--work", paths["work"], make)
    if paths["record"]:
        check_file("--record", paths["record"], make)
        check_file("--record", paths["record"] + ".access.log", make)


def check_client_arguments(client, package, data, extra):
    """The client parses its arguments before anything else: with --help after them it stops there, with
    exit code 2 and its one line when one of them is bad."""
    if not extra:
        return
    try:
        done = subprocess.run([client, "--package", package, "--data", data, "--start-up"] + extra + ["--help"],
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired) as e:
        raise SetupError("%s cannot be run: %s" % (client, reason(e)))
    if done.returncode != 0:
        said = [line for line in done.stderr.splitlines() if line.strip()]
        raise SetupError("client arguments after --: %s" % (said[-1] if said else "exit code %d" % done.returncode))


def lock_data(data, name, holder):
    """Locks the data folder's file `name`; returns its descriptor (the lock lasts while it is open)."""
    path = os.path.join(data, name)
    try:
        fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o644)
    except OSError as e:
        raise SetupError("--data %s: cannot be written (%s)" % (data, reason(e)))
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError as e:
        os.close(fd)
        if e.errno in (errno.EWOULDBLOCK, errno.EAGAIN):
            raise SetupError("--data %s: in use by %s" % (data, holder))
        raise SetupError("--data %s: cannot be locked (%s)" % (data, reason(e)))
    return fd


def hold_data(data):
    """The run's hold on its data folder, taken before it touches any file of the run (its log, its work
    folder): a second run on the folder is refused at once, also in the moments before the first one's
    client has locked the folder itself. The client's own lock cannot be held here for it (the client
    would find it taken), so it is only tried: a client running apart from the demo holds it."""
    held = lock_data(data, RUN_LOCK, "another run of the demo")
    try:
        os.close(lock_data(data, DATA_LOCK, "another running client"))
    except SetupError:
        os.close(held)
        raise
    return held


def keep_previous_log(path):
    """The log of the run before this one stays beside the new one."""
    if os.path.exists(path):
        root, ext = os.path.splitext(path)
        os.replace(path, root + ".previous" + (ext or ".log"))


def client_error_lines(log_path):
    """The one-line reasons the client printed when it refused to start ("yarv-client: ...")."""
    try:
        with open(log_path, errors="replace") as f:
            return [line.strip() for line in f if line.startswith("yarv-client: ")][-3:]
    except OSError:
        return []


def summary(state, accesses):
    """One line for a run that entered the game: when the login panel came and the game was entered, and
    what the resource server sent (bytes resumed: what the data folder already held of a transfer it went
    on with)."""
    panel = next((l["t"] for l in state["lines"] if l["text"].startswith(LOGIN_PANEL)), None)
    entered = next((l["t"] for l in state["lines"] if l["text"] == ENTERED), None)
    patch = [a for a in accesses if a["uri"].startswith("/patch/") and a["status"] in (200, 206)]
    sent = sum(a["bytes"] for a in patch)
    resumed = 0
    for a in patch:
        m = re.match(r"bytes=(\d+)-", a["range"])
        if a["status"] == 206 and m:
            resumed += int(m.group(1))
    times = "login panel after %s, in the game after %s" % (
        "%.1f s" % panel if panel is not None else "-", "%.1f s" % entered if entered is not None else "-")
    return "demo: %s; %.1f MB downloaded, %.1f MB resumed from the data folder" % (times, sent / MB, resumed / MB)


def fill_template(src, dst, values):
    with open(src) as f:
        text = f.read()
    for k, v in values.items():
        text = text.replace("@%s@" % k, v)
    if re.search(r"@[A-Z_]+@", text):
        raise SetupError("%s: a placeholder was left unfilled" % src)
    with open(dst, "w") as f:
        f.write(text)


def make_run_copies(demo, work, web_url, patch_url, game_address):
    package = os.path.join(work, "package")
    server = os.path.join(work, "server")
    shutil.copytree(os.path.join(demo, "package"), package, ignore=shutil.ignore_patterns("*.in"))
    fill_template(os.path.join(demo, "package", "web_server_url.json.in"),
                  os.path.join(package, "web_server_url.json"), {"WEB_URL": web_url})
    os.makedirs(server)
    shutil.copytree(os.path.join(demo, "server", "web"), os.path.join(server, "web"),
                    ignore=shutil.ignore_patterns("*.in"))
    for name in ("g1/web_config.json", "g1/server_list.json"):
        fill_template(os.path.join(demo, "server", "web", name + ".in"), os.path.join(server, "web", name),
                      {"PATCH_URL": patch_url, "LOGIN_ADDRESS": game_address, "GAME_ADDRESS": game_address})
    # The resource server is served as built; it holds no address.
    os.symlink(os.path.join(demo, "server", "patch"), os.path.join(server, "patch"))
    return package, server


def app_settings(package):
    try:
        with open(os.path.join(package, "app_settings.json")) as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        raise SetupError("the demo package's app_settings.json: %s" % e)


# What the record (--record) holds of the run's state; the rest is the run's own.
RECORDED = ("reached", "client_exit", "last_step", "last_line", "elapsed_s", "stages", "stage_failure",
            "stages_done", "lines")


def new_state():
    return {"reached": False, "client_exit": None, "last_step": None, "last_line": None, "elapsed_s": None,
            "stages": [], "stage_failure": None, "stages_done": False, "lines": [],
            "step_name": None, "download": None}


def watch(state, text):
    """Keeps what a stop names: the step begun last, and the bytes of a download under way."""
    m = STEP_LINE.match(text)
    if not m:
        return
    state["last_step"] = int(m.group(1))
    state["last_line"] = text
    bar = BAR_LINE.match(text)
    if bar:
        state["download"] = (bar.group(1), bar.group(2))
        return
    begun = STEP_START.match(text)
    if begun:
        state["step_name"] = begun.group(1)
        state["download"] = None


def run(args, extra, state):
    build = os.path.abspath(args.build)
    demo = os.path.join(build, "demo")
    client = os.path.join(build, "app", "yarv-client")
    # Everything is checked before anything starts, so that no bad input turns a good run into a failure.
    for path in (client, os.path.join(demo, "package"), os.path.join(demo, "server")):
        if not os.path.exists(path):
            raise SetupError("%s is missing: build the tree first (scripts/run does)" % path)
    preload = os.path.abspath(args.preload) if args.preload else None
    if preload and not os.path.isfile(preload):
        raise SetupError("--preload %s: no such file" % args.preload)
    nginx_binary()
    rsa_key = os.path.join(demo, "keys", "game_server_private.pem")
    paths = paths_of(args, build)
    data, log_path = paths["data"], paths["log"]
    # The data folder is held before any other path of the run is opened or made.
    check_folder("--data", data, make=True)
    state["hold"] = hold_data(data)
    check_paths(paths, make=True)
    check_client_arguments(client, os.path.join(demo, "package"), data, extra)
    settings = app_settings(os.path.join(demo, "package"))
    keep_previous_log(log_path)
    state["data"] = data

    own_work = args.work is None
    work = tempfile.mkdtemp(prefix="yarv-demo-") if own_work else paths["work"]
    if not own_work:
        # Only what an earlier run left there goes: the folder is the caller's.
        for name in ("package", "server", "nginx"):
            path = os.path.join(work, name)
            if os.path.islink(path) or os.path.isfile(path):
                os.remove(path)
            elif os.path.isdir(path):
                shutil.rmtree(path)
    nginx = peer = proc = None
    code = 1
    try:
        prefix = os.path.join(work, "nginx")
        os.makedirs(prefix)
        nginx = Nginx(prefix, os.path.join(work, "server"), args.bundle_rate)
        if args.no_login_peer:
            game_address = "127.0.0.1:%d" % free_port()  # nobody listens there
        else:
            peer = Peer(build, settings.get("traffic_key", ""), rsa_key, args.timeout + 30)
            game_address = "127.0.0.1:%d" % peer.port
        # nginx reads its files per request: the copies with its address are made once it listens.
        nginx.start()
        base = "http://127.0.0.1:%d/" % nginx.port
        package, _ = make_run_copies(demo, work, base + "web/", base + "patch", game_address)

        cmd = [client, "--package", package, "--data", data, "--start-up"] + extra
        log = open(log_path, "w")
        # On a terminal the client gets one too (a pseudo-terminal), so that it redraws its download bar.
        terminal = sys.stdout.isatty()
        if terminal:
            master, slave = pty.openpty()
            out = slave
        else:
            master = None
            out = subprocess.PIPE
        started = time.monotonic()
        env = dict(os.environ)
        # The demo's scripts read it at EnterGame.Enter: the stages are theirs, not the client's.
        env["YARV_DEMO_BOOT_ONLY"] = "1" if args.boot_only else "0"
        if preload:
            env["LD_PRELOAD"] = " ".join(filter(None, [preload, env.get("LD_PRELOAD")]))
        proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=out, stderr=log, env=env,
                                preexec_fn=die_with_parent)
        log.close()
        if terminal:
            os.close(slave)
        with open(os.path.join(work, "client.pid.tmp"), "w") as f:
            f.write("%d\n" % proc.pid)
        os.replace(os.path.join(work, "client.pid.tmp"), os.path.join(work, "client.pid"))
        lines = state["lines"]
        done = threading.Event()

        def note(raw):
            # A redrawn bar is one line with "\r" between its drawings: the last drawing counts.
            text = raw.decode("utf-8", "replace").split("\r")
            text = next((t for t in reversed(text) if t.strip()), "").strip()
            lines.append({"t": round(time.monotonic() - started, 4), "text": text})
            watch(state, text)
            # The scripts' own line: the console's line before the call does not count.
            if text == ENTERED:
                state["reached"] = True
            m = STAGE_LINE.match(text)
            if m:
                state["stages"].append(m.group(2))
            elif text.startswith(STAGE_FAILED) and state["stage_failure"] is None:
                state["stage_failure"] = text
            elif text.startswith(STAGES_DONE):
                state["stages_done"] = True

        def pump():
            fd = master if terminal else proc.stdout.fileno()
            pending = b""
            while True:
                try:
                    chunk = os.read(fd, 4096)
                except OSError:  # the pseudo-terminal's end once the client has gone
                    chunk = b""
                if not chunk:
                    break
                sys.stdout.buffer.write(chunk)
                sys.stdout.buffer.flush()
                CONSOLE["open"] = not chunk.endswith(b"\n")
                pending += chunk
                while b"\n" in pending:
                    raw, pending = pending.split(b"\n", 1)
                    note(raw)
                if b"\r" in pending:  # a bar redrawn in place on a terminal: its newest drawing
                    drawn = pending.decode("utf-8", "replace").split("\r")
                    watch(state, next((t for t in reversed(drawn) if t.strip()), "").strip())
            if pending.strip():
                note(pending)
            if terminal:
                os.close(master)
            done.set()

        threading.Thread(target=pump, daemon=True).start()
        deadline = started + args.timeout
        while not done.is_set() and not state["reached"] and time.monotonic() < deadline:
            done.wait(0.05)
        if not state["reached"] and not done.is_set():
            stop_process(proc, 5.0)
            done.wait(5)
            state["client_exit"] = proc.returncode
            state["elapsed_s"] = round(time.monotonic() - started, 3)
            say("demo: no %s after %g s: stopped at %s (client log: %s)" %
                  (ENTERED, args.timeout, describe_stop(state), log_path), flush=True)
            return code
        # Reached (or the client ended): it quits by itself once its stages are over.
        stages_timed_out = False
        try:
            proc.wait(max(1.0, deadline - time.monotonic()) + (10 if args.boot_only else args.timeout))
        except subprocess.TimeoutExpired:
            stages_timed_out = True
            stop_process(proc, 5.0)
        done.wait(5)
        state["client_exit"] = proc.returncode
        state["elapsed_s"] = round(time.monotonic() - started, 3)
        if state["reached"] and proc.returncode == 0:
            stage = state["stages"][-1] if state["stages"] else None
            if state["stage_failure"]:
                say("demo: %s (client log: %s)" % (state["stage_failure"], log_path), flush=True)
            elif not args.boot_only and not state["stages_done"]:
                say("demo: the scripts quit %s before the stages' summary (client log: %s)" %
                    ("in stage \"%s\"" % stage if stage else "before their first stage", log_path), flush=True)
            else:
                code = 0
            return code
        if state["reached"] and stages_timed_out:
            stage = state["stages"][-1] if state["stages"] else "none begun"
            say("demo: the stages did not end after %g s: stopped in stage \"%s\" (client log: %s)" %
                (args.timeout, stage, log_path), flush=True)
        elif state["reached"]:
            say("demo: the client entered the game but exited with code %s (client log: %s)" %
                  (proc.returncode, log_path), flush=True)
        elif proc.returncode == 2 and client_error_lines(log_path):
            # It refused to start: its own reason, as it would have said it on a console.
            for line in client_error_lines(log_path):
                say("demo: %s" % line, flush=True)
            code = 2
        else:
            say("demo: the client exited with code %s before %s, at %s (client log: %s)" %
                  (proc.returncode, ENTERED, describe_stop(state), log_path), flush=True)
        return code
    finally:
        stop_process(proc)
        if proc is not None and state["client_exit"] is None:  # stopped from outside: Ctrl-C or SIGTERM
            state["client_exit"] = proc.returncode
            state["elapsed_s"] = round(time.monotonic() - started, 3)
        if peer:
            peer.stop()
        if nginx:
            nginx.stop()
        if args.record:
            try:
                write_record(args.record, state, nginx, peer, log_path)
            except OSError as e:
                # Checked before the run; what the run did is not undone by a record lost afterwards.
                say("demo: the record %s could not be written: %s" % (args.record, reason(e)), flush=True)
        if code == 0:
            say(summary(state, nginx.accesses() if nginx else []), flush=True)
        if own_work:
            shutil.rmtree(work, ignore_errors=True)


def whole_number(text):
    try:
        value = int(text)
    except ValueError:
        value = -1
    if value < 0:
        raise argparse.ArgumentTypeError("takes a whole number of 0 or more, not '%s'" % text)
    return value


class Parser(argparse.ArgumentParser):
    def error(self, message):
        # One line saying why, as the client says it.
        print("demo: %s (--help lists the options)" % message, file=sys.stderr, flush=True)
        sys.exit(2)


def describe_stop(state):
    """The step a run stopped at: with the bytes so far in a download, else with the step's last line."""
    if state["last_step"] is None:
        return "no step (the client reported none)"
    step = state["last_step"]
    if state["download"]:
        return "step %d (%s, %s of %s MB downloaded)" % ((step, state["step_name"] or "download") +
                                                         state["download"])
    prefix = "start-up: step %d " % step
    line = state["last_line"]
    return "step %d (%s)" % (step, line[len(prefix):] if line.startswith(prefix) else line)


def describe_game(state):
    """Where in the game a run that entered it was stopped: the stage under way."""
    if state["stages_done"]:
        return "in the game, after its stages"
    if state["stage_failure"]:
        return "in the game, after %s" % state["stage_failure"]
    if state["stages"]:
        return "in the game, in stage %d \"%s\"" % (len(state["stages"]), state["stages"][-1])
    return "in the game, before its first stage"


def write_record(path, state, nginx, peer, log_path):
    record = {k: v for k, v in state.items() if k in RECORDED}
    record["client_log"] = log_path
    record["accesses"] = nginx.accesses() if nginx else []
    record["nginx_access_log"] = None
    if nginx and os.path.exists(nginx.access_log):
        kept = path + ".access.log"
        shutil.copyfile(nginx.access_log, kept)
        record["nginx_access_log"] = os.path.abspath(kept)
    record["peer_events"] = peer.snapshot() if peer else []
    record["ports"] = {"http": nginx.port if nginx else None, "peer": peer.port if peer else None}
    with open(path + ".tmp", "w") as f:
        json.dump(record, f, indent=1)
    os.replace(path + ".tmp", path)


def main(argv):
    extra = []
    if "--" in argv:
        at = argv.index("--")
        argv, extra = argv[:at], argv[at + 1:]
    # The module's text is the help: options, exit codes and the record are described there.
    ap = Parser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter,
                usage=argparse.SUPPRESS, add_help=False)
    hidden = argparse.SUPPRESS
    ap.add_argument("-h", "--help", action="help", help=hidden)
    ap.add_argument("--build", default=os.path.join(SOURCE_DIR, "build", "release"), help=hidden)
    ap.add_argument("--data", help=hidden)
    ap.add_argument("--timeout", type=float, default=60.0, help=hidden)
    ap.add_argument("--bundle-rate", type=whole_number, default=0, help=hidden)
    ap.add_argument("--no-login-peer", action="store_true", help=hidden)
    ap.add_argument("--boot-only", action="store_true", help=hidden)
    ap.add_argument("--preload", help=hidden)
    ap.add_argument("--record", help=hidden)
    ap.add_argument("--work", help=hidden)
    ap.add_argument("--log", help=hidden)
    ap.add_argument("--check-arguments", action="store_true", help=hidden)
    args = ap.parse_args(argv)
    if not args.timeout > 0:
        ap.error("--timeout must be above 0")
    state = new_state()
    stopped_by = []

    def stop(signum, _frame):
        stopped_by.append(signum)
        raise KeyboardInterrupt()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    try:
        if args.check_arguments:
            check_paths(paths_of(args, os.path.abspath(args.build)), make=False)
            return 0
        return run(args, extra, state)
    except SetupError as e:
        say("demo: %s" % e, file=sys.stderr, flush=True)
        return 2
    except KeyboardInterrupt:
        how = "by Ctrl-C" if not stopped_by or stopped_by[0] == signal.SIGINT else "by SIGTERM"
        if state["reached"]:
            where = describe_game(state)
        elif state["last_step"] is None:
            where = "before the client reported a step"
        else:
            where = "at %s" % describe_stop(state)
        resume = ""
        # Stopped in the asset update (step 5), its partial files stay for the next run.
        if state.get("data") and not state["reached"] and (state["download"] or state["last_step"] == 5):
            resume = "; the next run on %s resumes the download where it stopped" % state["data"]
        say("demo: stopped %s %s%s" % (how, where, resume), file=sys.stderr, flush=True)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

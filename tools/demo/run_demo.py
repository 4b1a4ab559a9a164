#!/usr/bin/env python3
"""Runs the demo: yarv-client boots from its first step into the game against loopback peers.

    run_demo.py [--build DIR] [--data DIR] [--timeout S] [--bundle-rate BYTES] [--no-login-peer]
                [--record FILE] [--work DIR] [--log FILE] [-- CLIENT-ARGS...]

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
  --timeout S        seconds to wait for EnterGame.Enter(true) (default 60)
  --bundle-rate B    limit the resource server (/patch/) to B bytes per second per connection (0: none)
  --no-login-peer    start no login or game-server peer (the server list names a closed port)
  --record FILE      write a JSON record of the run (below)
  --work DIR         keep the run copies, nginx's prefix and logs there (default: a temporary folder,
                     removed at the end)
  --log FILE         the client's log (its stderr); default <build>/demo-client.log
  -- ARGS            further arguments for yarv-client

The client's console lines (stdout) are passed through: "start-up: step <n> <Step>" as each step starts,
"start-up: step 7 login <SubStep>" for each login sub-step, "start-up: step 5 download [bar] <now>/<total>
MB <p> % <speed> MB/s" while bundles download (a line per 10 % in a pipe), "start-up: step 7 entering the
game with role <id> "<name>": EnterGame.Enter(true)", then the scripts' own line "EnterGame.Enter(true)",
which is the line this run waits for.

Exit code: 0 when the client printed EnterGame.Enter(true) and exited with 0; 1 when it did not (a line
"demo: ..." names the step it stopped at: after the time-out it is stopped, SIGTERM then SIGKILL); 2 when
the run could not be set up.

The record (--record) is one JSON object:
  reached          true when EnterGame.Enter(true) was printed
  client_exit      the client's exit code (negative: killed by that signal), null if it never ran
  last_step        the last start-up step the client reported (null before any)
  last_line        the last console line naming a step or sub-step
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
STEP_LINE = re.compile(r"^start-up: step (\d+)\b")


class SetupError(Exception):
    pass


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


def run(args, extra):
    build = os.path.abspath(args.build)
    demo = os.path.join(build, "demo")
    client = os.path.join(build, "app", "yarv-client")
    for path in (client, os.path.join(demo, "package"), os.path.join(demo, "server")):
        if not os.path.exists(path):
            raise SetupError("%s is missing: build the tree first (scripts/run does)" % path)
    rsa_key = os.path.join(demo, "keys", "game_server_private.pem")
    data = os.path.abspath(args.data or os.path.join(build, "demo-data"))
    log_path = os.path.abspath(args.log or os.path.join(build, "demo-client.log"))
    os.makedirs(data, exist_ok=True)

    own_work = args.work is None
    work = tempfile.mkdtemp(prefix="yarv-demo-") if own_work else os.path.abspath(args.work)
    if not own_work:
        # Only what an earlier run left there goes: the folder is the caller's.
        os.makedirs(work, exist_ok=True)
        for name in ("package", "server", "nginx"):
            path = os.path.join(work, name)
            if os.path.islink(path) or os.path.isfile(path):
                os.remove(path)
            elif os.path.isdir(path):
                shutil.rmtree(path)
    nginx = peer = proc = None
    state = {"reached": False, "client_exit": None, "last_step": None, "last_line": None, "elapsed_s": None,
             "lines": []}
    try:
        prefix = os.path.join(work, "nginx")
        os.makedirs(prefix)
        nginx = Nginx(prefix, os.path.join(work, "server"), args.bundle_rate)
        settings = app_settings(os.path.join(demo, "package"))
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
        proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=out, stderr=log, preexec_fn=die_with_parent)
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
            m = STEP_LINE.match(text)
            if m:
                state["last_step"] = int(m.group(1))
                state["last_line"] = text
            # The scripts' own line: the console's line before the call does not count.
            if text == ENTERED:
                state["reached"] = True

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
                pending += chunk
                while b"\n" in pending:
                    raw, pending = pending.split(b"\n", 1)
                    note(raw)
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
            print("demo: no %s after %g s: stopped at %s (client log: %s)" %
                  (ENTERED, args.timeout, describe_stop(state), log_path), flush=True)
            return 1
        # Reached (or the client ended): it quits by itself after entering the game.
        try:
            proc.wait(max(1.0, deadline - time.monotonic() + 10))
        except subprocess.TimeoutExpired:
            stop_process(proc, 5.0)
        done.wait(5)
        state["client_exit"] = proc.returncode
        state["elapsed_s"] = round(time.monotonic() - started, 3)
        if state["reached"] and proc.returncode == 0:
            return 0
        if state["reached"]:
            print("demo: the client entered the game but exited with code %s (client log: %s)" %
                  (proc.returncode, log_path), flush=True)
        else:
            print("demo: the client exited with code %s before %s, at %s (client log: %s)" %
                  (proc.returncode, ENTERED, describe_stop(state), log_path), flush=True)
        return 1
    finally:
        stop_process(proc)
        if peer:
            peer.stop()
        if nginx:
            nginx.stop()
        if args.record:
            write_record(args.record, state, nginx, peer, log_path)
        if own_work:
            shutil.rmtree(work, ignore_errors=True)


def describe_stop(state):
    if state["last_step"] is None:
        return "no step (the client reported none)"
    return "step %d (%s)" % (state["last_step"], state["last_line"])


def write_record(path, state, nginx, peer, log_path):
    record = dict(state)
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
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter,
                                 usage=argparse.SUPPRESS, add_help=False)
    hidden = argparse.SUPPRESS
    ap.add_argument("-h", "--help", action="help", help=hidden)
    ap.add_argument("--build", default=os.path.join(SOURCE_DIR, "build", "release"), help=hidden)
    ap.add_argument("--data", help=hidden)
    ap.add_argument("--timeout", type=float, default=60.0, help=hidden)
    ap.add_argument("--bundle-rate", type=int, default=0, help=hidden)
    ap.add_argument("--no-login-peer", action="store_true", help=hidden)
    ap.add_argument("--record", help=hidden)
    ap.add_argument("--work", help=hidden)
    ap.add_argument("--log", help=hidden)
    args = ap.parse_args(argv)
    if args.timeout <= 0:
        ap.error("--timeout must be above 0")

    def stop(signum, _frame):
        raise KeyboardInterrupt()

    signal.signal(signal.SIGTERM, stop)
    try:
        return run(args, extra)
    except SetupError as e:
        print("demo: %s" % e, file=sys.stderr, flush=True)
        return 2
    except KeyboardInterrupt:
        print("demo: stopped", file=sys.stderr, flush=True)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

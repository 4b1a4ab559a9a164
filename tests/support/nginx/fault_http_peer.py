#!/usr/bin/env python3
"""HTTP peer for the faults a real server does not make. Started by FaultHttpPeer (C++).

Usage: fault_http_peer.py PORT_FILE REQUEST_LOG MAX_SECONDS
Writes the port it listens on (127.0.0.1) to PORT_FILE, one line per request to REQUEST_LOG
(method, path, Range header, tab-separated), and exits when stdin closes or after MAX_SECONDS.

Paths (anything after the listed parts is ignored, so file names can follow):
  /silent/...              read the request, never answer
  /stall/TOTAL/SENT/...    200 with Content-Length TOTAL, send SENT bytes, then nothing
  /close/TOTAL/SENT/...    200 with Content-Length TOTAL, send SENT bytes, then close
  /status/CODE/...         answer CODE with a short body
  /ok/SIZE/...             200 with SIZE bytes
  /nolength/SIZE/...       200 without Content-Length, SIZE bytes, then close
  /flaky/N/SIZE/...        the first N requests of this path stall after half of SIZE bytes; later ones
                           get all SIZE bytes
  /echo/...                200 with "METHOD CONTENT-TYPE\n" followed by the request body
  /gate/NAME/SIZE/...      200 with SIZE bytes once a file "open-NAME" is beside REQUEST_LOG; when they are
                           sent, the line NAME is added to the file "answered" there
"""
import os
import socket
import socketserver
import sys
import threading
import time

port_file, log_file, max_seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
log_lock = threading.Lock()
stopping = threading.Event()
flaky_counts = {}
gate_dir = os.path.dirname(os.path.abspath(log_file))


def body(n):
    return (b"0123456789abcdef" * (n // 16 + 1))[:n]


class Handler(socketserver.BaseRequestHandler):
    def read_request(self):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = self.request.recv(4096)
            if not chunk:
                return None
            data += chunk
        raw_head, rest = data.split(b"\r\n\r\n", 1)
        head = raw_head.decode("latin-1").split("\r\n")
        method, path = head[0].split(" ")[0:2]
        rng = ""
        length = 0
        self.content_type = ""
        for line in head[1:]:
            name, _, value = line.partition(":")
            lname = name.strip().lower()
            if lname == "range":
                rng = value.strip()
            elif lname == "content-length":
                length = int(value.strip())
            elif lname == "content-type":
                self.content_type = value.strip()
        while len(rest) < length:
            chunk = self.request.recv(4096)
            if not chunk:
                break
            rest += chunk
        self.method = method
        self.body = rest[:length]
        with log_lock:
            with open(log_file, "a") as f:
                f.write("%s\t%s\t%s\n" % (method, path, rng))
        return path

    def hold(self):
        self.request.settimeout(0.1)
        while not stopping.is_set():
            try:
                if self.request.recv(4096) == b"":
                    return
            except socket.timeout:
                pass
            except OSError:
                return

    def handle(self):
        path = self.read_request()
        if path is None:
            return
        parts = [p for p in path.split("?")[0].split("/") if p]
        kind = parts[0] if parts else ""
        try:
            if kind == "silent":
                self.hold()
            elif kind in ("stall", "close"):
                total, sent = int(parts[1]), int(parts[2])
                self.request.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % total)
                self.request.sendall(body(sent))
                if kind == "stall":
                    self.hold()
            elif kind == "status":
                code = int(parts[1])
                text = b"status %d\n" % code
                self.request.sendall(b"HTTP/1.1 %d Peer Status\r\nContent-Length: %d\r\nConnection: close\r\n\r\n"
                                     % (code, len(text)) + text)
            elif kind == "ok":
                size = int(parts[1])
                self.request.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % size
                                     + body(size))
            elif kind == "flaky":
                times, size = int(parts[1]), int(parts[2])
                with log_lock:
                    seen = flaky_counts.get(path, 0)
                    flaky_counts[path] = seen + 1
                self.request.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % size)
                if seen < times:
                    self.request.sendall(body(size // 2))
                    self.hold()
                else:
                    self.request.sendall(body(size))
            elif kind == "gate":
                name, size = parts[1], int(parts[2])
                while not os.path.exists(os.path.join(gate_dir, "open-" + name)):
                    if stopping.wait(0.005):
                        return
                self.request.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % size
                                     + body(size))
                with log_lock:
                    with open(os.path.join(gate_dir, "answered"), "a") as f:
                        f.write(name + "\n")
            elif kind == "echo":
                text = ("%s %s\n" % (self.method, self.content_type)).encode("latin-1") + self.body
                self.request.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n"
                                     % len(text) + text)
            elif kind == "nolength":
                size = int(parts[1])
                self.request.sendall(b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body(size))
            else:
                self.request.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
        except OSError:
            pass


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def watch_stdin():
    try:
        while sys.stdin.buffer.read(1):
            pass
    except OSError:
        pass
    stopping.set()


def main():
    server = Server(("127.0.0.1", 0), Handler)
    with open(port_file + ".tmp", "w") as f:
        f.write("%d\n" % server.server_address[1])
    os.rename(port_file + ".tmp", port_file)
    threading.Thread(target=watch_stdin, daemon=True).start()
    threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True).start()
    deadline = time.time() + max_seconds
    while not stopping.is_set() and time.time() < deadline:
        stopping.wait(0.1)
    stopping.set()
    os._exit(0)


main()

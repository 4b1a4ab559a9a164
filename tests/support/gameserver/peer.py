#!/usr/bin/env python3
"""Loopback game-server peer for the client's tests.

Written apart from the client's own codec: framing, RC4 and zlib are done here again, so that one
misreading cannot hide on both sides. Scripted per test ({"op": "login"}), it also plays the login server
(account check, role list) and the game server's handshake: a syn reply with an RSA key made for the
test, the secret of the acknowledgement decrypted and checked, both directions re-keyed with it. The test drives it with JSON lines on stdin and reads JSON lines
(events) on stdout. It serves one connection at a time on 127.0.0.1 and exits when stdin closes, on
{"op": "quit"}, or when its lifetime runs out.

With --demo it needs no driving test: it starts with its built-in script (account accepted, one zone's
roles, the handshake, one listed role and its entry, pings and time sync answered), so the demo's run
command can log in through it; stdin still works as above. --rsa-key gives it a key pair of its own (a PEM
private key) instead of one made per run, so a client can pin the public half.
"""

import argparse
import json
import os
import select
import socket
import struct
import sys
import threading
import time
import zlib

PACKET_ZIP = 0x40000000


class RC4:
    def __init__(self, key):
        s = list(range(256))
        j = 0
        for i in range(256):
            j = (j + key[i % len(key)] + s[i]) % 256
            s[i], s[j] = s[j], s[i]
        self.s, self.x, self.y = s, 0, 0

    def crypt(self, data):
        s, x, y = self.s, self.x, self.y
        out = bytearray(data)
        for i in range(len(out)):
            x = (x + 1) % 256
            y = (y + s[x]) % 256
            s[x], s[y] = s[y], s[x]
            out[i] ^= s[(s[x] + s[y]) % 256]
        self.x, self.y = x, y
        return bytes(out)


# The demo's built-in script: what a login server and a game server with one role answer.
DEMO_ROLE = {"id": "10001", "nickname": "demo", "role": 1}
DEMO_SCRIPT = {"login_rep": {"errcode": 0, "token": {"accid": "10001", "signature": "demo"}},
               "roles_rep": {"errcode": 0},
               "syn_rep": {"syn": 41},
               "ack_rep": {"errcode": 0, "ready": True},
               "list_role_rep": {"errcode": 0, "rolelist": [DEMO_ROLE]},
               "enter_role_rep": {"errcode": 0}}


class Peer:
    def __init__(self, pb, key, lifetime):
        self.pb = pb
        self.key = key
        self.deadline = time.monotonic() + lifetime
        self.lock = threading.RLock()
        self.out_lock = threading.Lock()
        self.conn = None
        self.enc = None
        self.dec = None
        self.inbuf = b""
        self.held = b""  # the rest of a send made with "hold_rest", until {"op": "release"}
        self.auto_ping = False
        self.auto_timesync = False
        self.seq = 0
        self.last_seq = 0
        self.running = True
        self.close_requested = False
        self.close_done = threading.Event()
        self.stalled = False
        self.login = {}
        self.rsa = None
        self.syn_sent = None
        self.types = {}
        for id_name, cls in [("CLIENT_PING", "ClientPing"), ("SERVERTIME_SYNC", "ServerTimeSync"),
                             ("SERVERTIME_SYNC_REQ", "SyncTimeReq"), ("SERVERTIME_SYNC_REP", "SyncTimeRep"),
                             ("SCRIPTCALL_NTF", "ScriptCallNtf"), ("PLAYER_BASEINFO_SYNC", "PlayerBaseInfoSync"),
                             ("PLAYER_VALUES_SYNC", "PlayerValuesSync"), ("PLAYER_VARS_SYNC", "PlayerVarsSync"),
                             ("GUILD_BASEINFO_SYNC", "GuildBaseInfoSync"), ("GUILD_VALUES_SYNC", "GuildValuesSync"),
                             ("GUILD_VARS_SYNC", "GuildVarsSync"),
                             ("LOGIN_REQ", "LoginReq"), ("LOGIN_REP", "LoginRep"),
                             ("TOKEN_LOGIN_REQ", "TokenLoginReq"), ("TOKEN_LOGIN_REP", "TokenLoginRep"),
                             ("LISTROLE_REQ", "ListRoleReq"), ("LISTROLE_REP", "ListRoleRep"),
                             ("CREATEROLE_REQ", "CreateRoleReq"), ("CREATEROLE_REP", "CreateRoleRep"),
                             ("REMOVEROLE_REQ", "RemoveRoleReq"), ("REMOVEROLE_REP", "RemoveRoleRep"),
                             ("ENTERROLE_REQ", "EnterRoleReq"), ("ENTERROLE_REP", "EnterRoleRep"),
                             ("LOGOUT_REQ", "LogoutReq"), ("LOGOUT_NTF", "LogoutNtf"),
                             ("GAMEREADY_NTF", "GameReadyNtf"), ("QUEUEINFO_REQ", "QueueInfoReq"),
                             ("QUEUEINFO_SYNC", "QueueInfoSync"), ("LOGINROLES_REQ", "LoginRolesReq"),
                             ("LOGINROLES_REP", "LoginRolesRep"), ("LOGIN_SYN_REQ", "LoginSynReq"),
                             ("LOGIN_SYN_REP", "LoginSynRep"), ("LOGIN_ACK_REQ", "LoginAckReq"),
                             ("LOGIN_ACK_REP", "LoginAckRep")]:
            self.types[pb.ID.Value(id_name)] = getattr(pb, cls)

    def emit(self, obj):
        with self.out_lock:
            sys.stdout.write(json.dumps(obj) + "\n")
            sys.stdout.flush()

    # --- outgoing ---------------------------------------------------------------------------------
    def build_payload(self, cmd):
        if "payload_hex" in cmd:
            return bytes.fromhex(cmd["payload_hex"])
        body = b""
        if cmd.get("type"):
            from google.protobuf import json_format
            msg = getattr(self.pb, cmd["type"])()
            json_format.ParseDict(cmd.get("body", {}), msg)
            body = msg.SerializeToString()
        elif "body_hex" in cmd:
            body = bytes.fromhex(cmd["body_hex"])
        if "seq" in cmd:
            seq = cmd["seq"]
        else:
            self.seq = (self.seq + 1) % 65536
            seq = self.seq
        ack = cmd.get("ack", self.last_seq)
        return struct.pack("<HHH", cmd["id"], seq, ack) + body

    def build_frame(self, cmd):
        payload = self.build_payload(cmd)
        compress = cmd.get("compress")
        if compress is None:
            compress = len(payload) > 128
        flag = 0
        if compress:
            payload = zlib.compress(payload, 6)
            flag = PACKET_ZIP
        length = cmd.get("length", len(payload))
        header = (length | flag | cmd.get("header_or", 0)) & 0xFFFFFFFF
        frame = struct.pack("<I", header) + payload
        if self.enc and not cmd.get("plain"):
            frame = self.enc.crypt(frame)
        return frame

    def write(self, data, chunks=None, delay_ms=0, hold_rest=False):
        conn = self.conn
        if conn is None:
            return False
        try:
            if not chunks:
                conn.sendall(data)
            else:
                at = 0
                for n in chunks:
                    conn.sendall(data[at:at + n])
                    at += n
                    if delay_ms:
                        time.sleep(delay_ms / 1000.0)
                if hold_rest:
                    self.held = data[at:]
                elif at < len(data):
                    conn.sendall(data[at:])
            return True
        except OSError:
            return False

    def unread(self):
        """Bytes this side sent that the client has not read yet, from the kernel's socket table: those not
        acknowledged here and those waiting in the client's socket. None without a connection."""
        conn = self.conn
        if conn is None:
            return None
        try:
            here, there = conn.getsockname(), conn.getpeername()
        except OSError:
            return None

        def key(addr):
            return "%08X:%04X" % (struct.unpack("<I", socket.inet_aton(addr[0]))[0], addr[1])

        mine, theirs = (key(here), key(there)), (key(there), key(here))
        unacked = unread = None
        with open("/proc/net/tcp") as table:
            for line in table.readlines()[1:]:
                f = line.split()
                tx, rx = (int(v, 16) for v in f[4].split(":"))
                if (f[1], f[2]) == mine:
                    unacked = tx
                elif (f[1], f[2]) == theirs:
                    unread = rx
        return None if unacked is None or unread is None else unacked + unread

    def wait_read(self, timeout=5.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if self.unread() == 0:
                return True
            time.sleep(0.002)
        return False

    # --- incoming ---------------------------------------------------------------------------------
    def on_bytes(self, data):
        self.inbuf += data
        while self.conn is not None:
            # The header is deciphered once all four bytes are in; the payload once complete.
            if len(self.inbuf) < 4:
                return
            if not hasattr(self, "_hdr") or self._hdr is None:
                raw = self.inbuf[:4]
                hdr = self.dec.crypt(raw) if self.dec else raw
                self._hdr = struct.unpack("<I", hdr)[0]
            length = self._hdr & 0xFFFF
            if len(self.inbuf) < 4 + length:
                return
            payload = self.inbuf[4:4 + length]
            self.inbuf = self.inbuf[4 + length:]
            header, self._hdr = self._hdr, None
            if self.dec:
                payload = self.dec.crypt(payload)
            zipped = bool(header & PACKET_ZIP)
            event = {"event": "frame", "header": header, "zip": zipped, "wire_length": length}
            try:
                if zipped:
                    payload = zlib.decompress(payload)
            except zlib.error as e:
                event["error"] = "inflate: %s" % e
                self.emit(event)
                continue
            event["payload"] = payload.hex()
            if len(payload) >= 6:
                mid, seq, ack = struct.unpack("<HHH", payload[:6])
                event.update({"id": mid, "seq": seq, "ack": ack})
                self.last_seq = seq
                cls = self.types.get(mid)
                if cls is not None:
                    try:
                        from google.protobuf import json_format
                        msg = cls()
                        msg.ParseFromString(payload[6:])
                        event["body"] = json_format.MessageToDict(msg, preserving_proto_field_name=True)
                    except Exception as e:  # a body the schema does not read is reported, not fatal
                        event["body_error"] = str(e)
                self.emit(event)
                self.auto_reply(mid, seq, msg if cls is not None and "body" in event else None)
            else:
                self.emit(event)

    def auto_reply(self, mid, seq, msg):
        self.login_reply(mid, seq, msg)
        if self.auto_ping and mid == self.pb.ID.Value("CLIENT_PING"):
            self.send_cmd({"id": mid, "ack": seq})
        if self.auto_timesync and mid == self.pb.ID.Value("SERVERTIME_SYNC_REQ"):
            now = int(time.time() * 1000)
            body = {"time": str(now), "local_time": str(now + 8 * 3600 * 1000),
                    "client_time": str(msg.client_time if msg else 0)}
            self.send_cmd({"id": self.pb.ID.Value("SERVERTIME_SYNC_REP"), "ack": seq, "type": "SyncTimeRep",
                           "body": body})

    # --- login and game-server handshake ------------------------------------------------------------
    def load_rsa_key(self, path):
        from cryptography.hazmat.primitives import serialization
        with open(path, "rb") as f:
            self.rsa = serialization.load_pem_private_key(f.read(), password=None)

    def rsa_key(self):
        if self.rsa is None:
            from cryptography.hazmat.primitives.asymmetric import rsa
            self.rsa = rsa.generate_private_key(public_exponent=65537, key_size=self.login.get("rsa_bits", 2048))
        return self.rsa

    def public_pem(self, key=None):
        from cryptography.hazmat.primitives import serialization
        key = key or self.rsa_key()
        return key.public_key().public_bytes(serialization.Encoding.PEM,
                                             serialization.PublicFormat.SubjectPublicKeyInfo).decode()

    def reply_with(self, conf, mid, ack, msg):
        """Sends `msg` under `mid` unless the test asked for silence; closes afterwards when asked."""
        if conf is None:
            return
        if "garbage_hex" in conf:
            # Bytes that are no frame where the reply should be (a confused or hostile server).
            self.write(bytes.fromhex(conf["garbage_hex"]))
            return
        body = msg.SerializeToString()
        self.send_cmd({"id": mid, "ack": ack, "body_hex": body.hex()})
        if conf.get("close"):
            self.close_conn()
            self.inbuf = b""
            self.emit({"event": "disconnected", "by": "peer"})

    def login_reply(self, mid, seq, msg):
        if not self.login:
            return
        pb = self.pb
        if mid == pb.ID.Value("LOGIN_REQ"):
            conf = self.login.get("login_rep")
            if conf is None:
                return
            rep = pb.LoginRep()
            if conf.get("errcode"):
                rep.errcode = conf["errcode"]
            if "token" in conf:
                from google.protobuf import json_format
                token = pb.Token()
                json_format.ParseDict(conf["token"], token)
                raw = token.SerializeToString() + bytes.fromhex(conf.get("token_unknown_hex", ""))
                rep.token.MergeFromString(raw)
            self.reply_with(conf, pb.ID.Value("LOGIN_REP"), seq, rep)
        elif mid == pb.ID.Value("LOGINROLES_REQ"):
            conf = self.login.get("roles_rep")
            if conf is None:
                return
            from google.protobuf import json_format
            rep = pb.LoginRolesRep()
            json_format.ParseDict({k: v for k, v in conf.items() if k != "close"}, rep)
            self.reply_with(conf, pb.ID.Value("LOGINROLES_REP"), seq, rep)
        elif mid == pb.ID.Value("LOGIN_SYN_REQ"):
            conf = self.login.get("syn_rep")
            self.syn_sent = None
            if conf is None:
                return
            rep = pb.LoginSynRep()
            rep.syn = conf.get("syn", 41)
            rep.task_id = conf.get("task_id", 0)
            rep.version = conf.get("version", "")
            kind = conf.get("key", "pem")
            pem = self.public_pem()
            if kind == "pem":
                rep.public_key = pem
            elif kind == "bare":
                rep.public_key = "".join(line for line in pem.splitlines() if not line.startswith("-----"))
            elif kind == "other":
                from cryptography.hazmat.primitives.asymmetric import rsa
                other = rsa.generate_private_key(public_exponent=65537, key_size=2048)
                rep.public_key = self.public_pem(other)
            elif kind != "empty":
                rep.public_key = kind
            self.syn_sent = {"syn": rep.syn, "req_seq": seq}
            self.reply_with(conf, pb.ID.Value("LOGIN_SYN_REP"), seq, rep)
        elif mid == pb.ID.Value("LOGIN_ACK_REQ"):
            self.check_ack(seq, msg)
        else:
            self.role_reply(mid, seq)

    # Game-server replies from the test's role table: request id -> (config key, reply id, reply type).
    ROLE_REPLIES = {"LISTROLE_REQ": ("list_role_rep", "LISTROLE_REP", "ListRoleRep"),
                    "CREATEROLE_REQ": ("create_role_rep", "CREATEROLE_REP", "CreateRoleRep"),
                    "REMOVEROLE_REQ": ("remove_role_rep", "REMOVEROLE_REP", "RemoveRoleRep"),
                    "ENTERROLE_REQ": ("enter_role_rep", "ENTERROLE_REP", "EnterRoleRep"),
                    "QUEUEINFO_REQ": ("queue_rep", "QUEUEINFO_SYNC", "QueueInfoSync")}

    def role_reply(self, mid, seq):
        pb = self.pb
        for req, (key, rep_id, rep_type) in self.ROLE_REPLIES.items():
            if mid != pb.ID.Value(req):
                continue
            conf = self.login.get(key)
            if conf is None:
                return
            from google.protobuf import json_format
            rep = getattr(pb, rep_type)()
            json_format.ParseDict(conf, rep)
            self.reply_with({}, pb.ID.Value(rep_id), seq, rep)
            return

    def check_ack(self, seq, msg):
        from cryptography.hazmat.primitives.asymmetric import padding
        import base64
        pb = self.pb
        first = bool(msg.isfirst) if msg else True
        event = {"event": "login_ack", "seq": seq, "ack_field": msg.ack if msg else None,
                 "isfirst": msg.isfirst if msg else None, "zone": msg.zone if msg else None,
                 "task_id_set": msg.HasField("task_id") if msg else None,
                 "token_hex": msg.token.SerializeToString().hex() if msg and msg.HasField("token") else "",
                 "syn": self.syn_sent}
        secret = None
        try:
            secret = self.rsa_key().decrypt(base64.b64decode(msg.secret_key, validate=True), padding.PKCS1v15())
            event["secret"] = secret.decode()
        except Exception as e:  # a secret that does not decrypt is reported
            event["decrypt_error"] = str(e)
        # A reverify must speak the session's first secret, and acknowledge the syn of its own exchange.
        if first:
            self.first_secret = secret
        else:
            event["same_secret"] = secret is not None and secret == getattr(self, "first_secret", None)
        event["ack_ok"] = bool(msg and self.syn_sent and msg.ack == self.syn_sent["syn"] + 1)
        self.emit(event)
        if secret is not None:
            # The acknowledgement came under the default key; everything after it, both ways, under the secret.
            self.enc, self.dec = RC4(secret), RC4(secret)
            self._hdr = None
        key = "ack_rep" if first or "reverify_rep" not in self.login else "reverify_rep"
        conf = self.login.get(key)
        if conf is None:
            return
        rep = pb.LoginAckRep()
        if conf.get("silent"):
            return
        if conf.get("errcode"):
            rep.errcode = conf["errcode"]
        if conf.get("gobackcode"):
            rep.gobackcode = conf["gobackcode"]
        self.reply_with(conf, pb.ID.Value("LOGIN_ACK_REP"), seq, rep)
        # Notices that follow an accepted handshake, as a server sends them: the queue count, then ready.
        if not rep.errcode:
            if conf.get("queue") is not None:
                q = pb.QueueInfoSync()
                q.waitnum = conf["queue"]
                self.reply_with({}, pb.ID.Value("QUEUEINFO_SYNC"), seq, q)
            if conf.get("ready"):
                self.reply_with({}, pb.ID.Value("GAMEREADY_NTF"), seq, pb.GameReadyNtf())

    def send_cmd(self, cmd):
        with self.lock:
            frame = self.build_frame(cmd)
        return self.write(frame, cmd.get("chunks"), cmd.get("chunk_delay_ms", 0))

    def reset_cipher(self):
        self.enc = RC4(self.key) if self.key else None
        self.dec = RC4(self.key) if self.key else None
        self._hdr = None
        self.inbuf = b""

    def close_conn(self):
        if self.conn is not None:
            try:
                self.conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            self.conn.close()
            self.conn = None

    # --- commands ---------------------------------------------------------------------------------
    def command(self, cmd):
        op = cmd.get("op")
        ok = True
        with self.lock:
            if op == "send":
                frame = self.build_frame(cmd)
                ok = self.write(frame, cmd.get("chunks"), cmd.get("chunk_delay_ms", 0), cmd.get("hold_rest", False))
            elif op == "release":
                ok = self.write(self.held)
                self.held = b""
            elif op == "wait_read":
                pass  # below, without the lock: the serving loop goes on meanwhile
            elif op == "send_many":
                data = b"".join(self.build_frame(f) for f in cmd["frames"])
                ok = self.write(data)
            elif op == "raw":
                ok = self.write(bytes.fromhex(cmd["hex"]), cmd.get("chunks"), cmd.get("chunk_delay_ms", 0))
            elif op == "set_key":
                key = bytes.fromhex(cmd["hex"])
                self.enc, self.dec = RC4(key), RC4(key)
            elif op == "default_key":
                self.key = bytes.fromhex(cmd["hex"]) if cmd.get("hex") else None
            elif op == "auto":
                self.auto_ping = bool(cmd.get("ping", self.auto_ping))
                self.auto_timesync = bool(cmd.get("timesync", self.auto_timesync))
            elif op == "close":
                # The serving loop owns the socket's lifetime; the close happens there, between selects.
                self.close_done = threading.Event()
                self.close_requested = True
            elif op == "stall":
                # Stops (or resumes) reading the connection, as a peer that hangs would.
                self.stalled = bool(cmd.get("on", True))
            elif op == "login":
                # The login and game-server replies of this peer: a key that is absent means no reply.
                self.login = {k: v for k, v in cmd.items() if k != "op"}
                if "syn_rep" in self.login:
                    self.rsa_key()  # made now, so that the handshake's timing does not include it
            elif op == "rsa":
                self.emit({"event": "rsa", "pem": self.public_pem()})
            elif op == "quit":
                self.running = False
            else:
                ok = False
        if op == "close":
            ok = self.close_done.wait(5.0)
        elif op == "wait_read":
            ok = self.wait_read()
        self.emit({"event": "done", "op": op, "ok": ok})

    def stdin_loop(self):
        for line in sys.stdin:
            line = line.strip()
            if not line:
                continue
            try:
                self.command(json.loads(line))
            except Exception as e:
                self.emit({"event": "done", "op": "?", "ok": False, "error": str(e)})
        self.running = False

    def serve(self):
        srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        srv.bind(("127.0.0.1", 0))
        srv.listen(4)
        self.emit({"event": "listening", "port": srv.getsockname()[1]})
        threading.Thread(target=self.stdin_loop, daemon=True).start()
        while self.running and time.monotonic() < self.deadline:
            if self.close_requested:
                with self.lock:
                    self.close_conn()
                    self.close_requested = False
                self.close_done.set()
            socks = [srv] + ([self.conn] if self.conn is not None and not self.stalled else [])
            try:
                readable, _, _ = select.select(socks, [], [], 0.02)
            except (OSError, ValueError):
                continue
            for s in readable:
                if s is srv:
                    conn, _ = srv.accept()
                    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                    with self.lock:
                        self.close_conn()
                        self.conn = conn
                        self.reset_cipher()
                    self.emit({"event": "connected"})
                elif s is self.conn:
                    try:
                        data = s.recv(65536)
                    except OSError:
                        data = b""
                    if not data:
                        with self.lock:
                            self.close_conn()
                        self.emit({"event": "disconnected"})
                    else:
                        with self.lock:
                            self.on_bytes(data)
        with self.lock:
            self.close_conn()
        srv.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--pb-dir", required=True)
    ap.add_argument("--key", default="")
    ap.add_argument("--lifetime", type=float, default=120.0)
    ap.add_argument("--demo", action="store_true", help="start with the built-in demo script")
    ap.add_argument("--rsa-key", default="", help="PEM private key of the handshake (default: one per run)")
    args = ap.parse_args()
    sys.path.insert(0, args.pb_dir)
    import Packet_pb2  # noqa: E402
    peer = Peer(Packet_pb2, bytes.fromhex(args.key) if args.key else None, args.lifetime)
    if args.rsa_key:
        peer.load_rsa_key(args.rsa_key)
    if args.demo:
        peer.login = json.loads(json.dumps(DEMO_SCRIPT))
        peer.auto_ping = peer.auto_timesync = True
        peer.rsa_key()
    peer.serve()


if __name__ == "__main__":
    main()

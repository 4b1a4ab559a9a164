#!/usr/bin/env python3
"""Build-time parts of the demo that are made, not kept in the tree.

  keys --out DIR
      The game-server peer's RSA key pair: DIR/game_server_private.pem (for the peer) and
      DIR/game_server_public.pem (the client pins it). An existing pair is kept.
  server-source --source DIR --out DIR --extra-mb N
      A copy of the resource server's sources with N MB of filler bundles added to its pack.json
      (deterministic bytes that do not compress), so that the demo's download takes visible time.
  picture --out FILE
      The small picture the web server offers the in-game rich-text stage: an 8x8 RGBA PNG of a
      yellow diamond, the same bytes every build.
"""

import argparse
import json
import os
import random
import shutil
import struct
import sys
import zlib

FILLER_BUNDLE_MB = 4


def make_keys(out):
    from cryptography.hazmat.primitives import serialization
    from cryptography.hazmat.primitives.asymmetric import rsa

    private_path = os.path.join(out, "game_server_private.pem")
    public_path = os.path.join(out, "game_server_public.pem")
    if os.path.exists(private_path) and os.path.exists(public_path):
        return
    os.makedirs(out, exist_ok=True)
    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    private = key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                serialization.NoEncryption())
    public = key.public_key().public_bytes(serialization.Encoding.PEM,
                                           serialization.PublicFormat.SubjectPublicKeyInfo)
    # The private half is written readable by its owner only, then both are moved into place together.
    fd = os.open(private_path + ".tmp", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "wb") as f:
        f.write(private)
    with open(public_path + ".tmp", "wb") as f:
        f.write(public)
    os.replace(private_path + ".tmp", private_path)
    os.replace(public_path + ".tmp", public_path)


def make_server_source(source, out, extra_mb):
    if os.path.exists(out):
        shutil.rmtree(out)
    shutil.copytree(source, out)
    with open(os.path.join(source, "pack.json")) as f:
        pack = json.load(f)
    rng = random.Random(20240601)
    left = extra_mb
    index = 0
    while left > 0:
        mb = min(FILLER_BUNDLE_MB, left)
        name = "filler_%02d.bin" % index
        with open(os.path.join(out, name), "wb") as f:
            for _ in range(mb):
                f.write(rng.randbytes(1 << 20))
        pack["bundles"].append({"name": "demo/filler_%02d" % index,
                                "assets": [{"file": name, "name": "filler_%02d" % index, "kind": "TextAsset",
                                            "classId": 49}]})
        left -= mb
        index += 1
    with open(os.path.join(out, "pack.json"), "w") as f:
        json.dump(pack, f, indent=1)


def make_picture(out):
    size = 8
    rows = b""
    for y in range(size):
        rows += b"\x00" + b"".join(bytes((255, 200, 0, 255)) if abs(x - 3.5) + abs(y - 3.5) < 4.5
                                   else bytes((0, 0, 0, 0)) for x in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
           chunk(b"IEND", b""))
    os.makedirs(os.path.dirname(out) or ".", exist_ok=True)
    with open(out, "wb") as f:
        f.write(png)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="what", required=True)
    keys = sub.add_parser("keys")
    keys.add_argument("--out", required=True)
    server = sub.add_parser("server-source")
    server.add_argument("--source", required=True)
    server.add_argument("--out", required=True)
    server.add_argument("--extra-mb", type=int, default=16)
    picture = sub.add_parser("picture")
    picture.add_argument("--out", required=True)
    args = ap.parse_args()
    if args.what == "keys":
        make_keys(args.out)
    elif args.what == "picture":
        make_picture(args.out)
    else:
        make_server_source(args.source, args.out, args.extra_mb)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Compiles every header of the project's libraries on its own, so that a header which leans on what its
includers happened to include before it fails here, naming the header.

Each header is compiled with the flags of a source of the library that owns it (or of a target that links
that library) from compile_commands.json, as a one-line file that includes it, syntax only.

With --compiler the same is done by another compiler than the tree's (clang for a gcc tree), with the tree's
flags but without making its warnings errors; with --reached-from PREFIX the sources of the libraries that the
programs named PREFIX* link are checked instead, through the same one-line file: a template that only a source
instantiates (a script class's constructor) breaks there, and the headers come in with the sources. The fuzz programs are built by clang, so
`--compiler clang++ --reached-from fuzz_` sees a break of the fuzz tree without building it.

usage: header_check.py --root DIR --build DIR [--jobs N] [--compiler CXX] [--reached-from PREFIX]
"""

import argparse
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from include_check import HEADER_SUFFIXES, Graph, owned_headers, target_of  # noqa: E402

# Flags that name the input, the output or the dependency files of one compile.
DROP_WITH_VALUE = {"-o", "-c", "-MF", "-MT", "-MQ"}
DROP = {"-MD", "-MMD"}
TIMEOUT_SECONDS = 120


def flags_for(entry, compiler=None):
    """The compiler and its flags from one compile command, without its input and output; with `compiler`
    that compiler in place of the tree's (and of its launcher), warnings left as warnings."""
    argv = entry.get("arguments") or shlex.split(entry["command"])
    source = entry["file"]
    if compiler:
        first_flag = next((i for i, a in enumerate(argv) if a.startswith("-")), len(argv))
        argv = [compiler, "-Wno-unknown-warning-option"] + [a for a in argv[first_flag:] if a != "-Werror"]
    out, skip = [], False
    for i, a in enumerate(argv):
        if skip:
            skip = False
            continue
        if a in DROP_WITH_VALUE:
            skip = True
            continue
        if a in DROP or a == source or (i > 0 and os.path.normpath(os.path.join(entry["directory"], a)) == source):
            continue
        out.append(a)
    return out


def compile_header(header, rel, entry, compiler=None):
    argv = flags_for(entry, compiler) + ["-fsyntax-only", "-x", "c++", "-"]
    try:
        done = subprocess.run(
            argv,
            input=f'#include "{rel}"\n',
            cwd=entry["directory"],
            capture_output=True,
            text=True,
            timeout=TIMEOUT_SECONDS,
        )
    except subprocess.TimeoutExpired:
        return header, f"no result after {TIMEOUT_SECONDS} s"
    if done.returncode != 0:
        return header, (done.stderr or done.stdout).strip()
    return header, None


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", required=True)
    ap.add_argument("--build", required=True)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--compiler")
    ap.add_argument("--reached-from")
    args = ap.parse_args()
    root, build = os.path.abspath(args.root), os.path.abspath(args.build)
    graph_path = os.path.join(build, "yarv_target_graph.tsv")
    commands_path = os.path.join(build, "compile_commands.json")
    for p in (graph_path, commands_path):
        if not os.path.isfile(p):
            print(f"header check: {p} is missing (configure the build folder first)", file=sys.stderr)
            return 2
    graph = Graph(graph_path)
    with open(commands_path, encoding="utf-8") as f:
        commands = [e for e in json.load(f) if e["file"].endswith((".cpp", ".cc"))]
    by_target = {}
    for e in commands:
        by_target.setdefault(target_of(e), e)

    def entry_for(owner):
        if owner in by_target:
            return by_target[owner]
        for target, e in sorted(by_target.items(), key=lambda kv: str(kv[0])):
            if target and owner in graph.reachable(target):
                return e
        return None

    headers = sorted(set(owned_headers(graph, root)) | {(h, t) for h, t in graph.named_headers.items()})
    # Headers of no library (the client's, the tests' fixtures) compile with a source beside them.
    beside = {}
    for e in commands:
        folder = os.path.dirname(os.path.normpath(os.path.join(e["directory"], e["file"])))
        if folder.startswith(root + os.sep) and not folder.startswith(build + os.sep):
            beside.setdefault(folder, e)
    for folder, e in sorted(beside.items()):
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if name.endswith(HEADER_SUFFIXES) and graph.owner(path) is None:
                headers.append((path, None))
    reached = None
    if args.reached_from:
        reached = set()
        for target in graph.links:
            if str(target).startswith(args.reached_from):
                reached |= graph.reachable(target)
        if not reached:
            print(f"header check: no program named {args.reached_from}* in the tree", file=sys.stderr)
            return 2
        # Their sources compile every header they use; a header on its own is the tree's own check.
        headers = []
    jobs, missing = [], []
    if reached is not None:
        # A source compiles as itself, through the same one-line file.
        for e in commands:
            if target_of(e) in reached:
                path = os.path.normpath(os.path.join(e["directory"], e["file"]))
                if path.startswith(root + os.sep) and not path.startswith(build + os.sep):
                    jobs.append((path, os.path.relpath(path, root), e))
    for header, owner in headers:
        entry = entry_for(owner) if owner else beside[os.path.dirname(header)]
        if entry is None:
            missing.append(header)
            continue
        jobs.append((header, os.path.relpath(header, root), entry))
    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for header, error in pool.map(lambda j: compile_header(*j, compiler=args.compiler), jobs):
            if error:
                failures.append((header, error))
    for header in missing:
        print(f"{os.path.relpath(header, root)}: no target compiles with its library, not checked")
    for header, error in failures:
        print(f"{os.path.relpath(header, root)}: does not compile on its own\n{error}\n")
    what = "files" if reached is not None else "headers"
    by = f" with {args.compiler}" if args.compiler else ""
    print(f"header check: {len(jobs) - len(failures)} of {len(jobs)} {what} compile on their own{by}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

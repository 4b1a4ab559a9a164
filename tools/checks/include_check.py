#!/usr/bin/env python3
"""Fails when a file includes a header of one of the project's libraries that its own target does not link,
directly or through the libraries it links.

A source file belongs to the target that compiles it (from compile_commands.json); a header belongs to the
library whose folder holds it (the deepest one), or to the header-only library that names it. Headers are
included from the repository root or the build folder (generated files); other includes are not ours.

usage: include_check.py --root DIR --build DIR [--graph FILE] [--compile-commands FILE]
"""

import argparse
import json
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
HEADER_SUFFIXES = (".h", ".hpp")


class Graph:
    def __init__(self, path):
        self.links = {}  # target -> direct links (project libraries)
        self.folders = {}  # library -> folder it owns
        self.named_headers = {}  # header -> header-only library that owns it
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = line.rstrip("\n")
                if not line:
                    continue
                fields = line.split("\t")
                if len(fields) != 4:
                    raise SystemExit(f"{path}: cannot read the line {line!r}")
                target, folder, links, headers = fields
                self.links[target] = [l for l in links.split(",") if l]
                named = [os.path.normpath(h) for h in headers.split(",") if h]
                for h in named:
                    self.named_headers[h] = target
                # A header-only library owns the headers it names and nothing else of its folder.
                if folder and not named:
                    self.folders[target] = os.path.normpath(folder)
        # Deepest folder first, so that a sub-folder's library owns its files, not its parent's.
        self.by_depth = sorted(self.folders.items(), key=lambda kv: -len(kv[1]))
        self._closure = {}

    def owner(self, path):
        path = os.path.normpath(path)
        if path in self.named_headers:
            return self.named_headers[path]
        folder = os.path.dirname(path)
        for target, lib_folder in self.by_depth:
            if folder == lib_folder or folder.startswith(lib_folder + os.sep):
                return target
        return None

    def reachable(self, target):
        """The target and everything it links, directly or not."""
        if target not in self._closure:
            seen, stack = {target}, [target]
            while stack:
                for nxt in self.links.get(stack.pop(), []):
                    if nxt not in seen:
                        seen.add(nxt)
                        stack.append(nxt)
            self._closure[target] = seen
        return self._closure[target]


def target_of(entry):
    """The target an entry of compile_commands.json compiles for, from its object path."""
    output = entry.get("output")
    if not output:
        m = re.search(r"\s-o\s+(\S+)", entry.get("command", ""))
        output = m.group(1) if m else ""
    m = re.search(r"CMakeFiles/([^/]+)\.dir/", output)
    return m.group(1) if m else None


def resolve(include, including_file, roots):
    """The included file's path, or None when it is not one of ours."""
    beside = os.path.join(os.path.dirname(including_file), include)
    candidates = [beside] + [os.path.join(r, include) for r in roots]
    for c in candidates:
        if os.path.isfile(c):
            return os.path.normpath(c)
    # Generated headers may not exist before the build; they are still named from the build folder.
    return os.path.normpath(os.path.join(roots[-1], include)) if roots else None


def owned_headers(graph, root):
    """Every header in a library's folder, with the library that owns it."""
    for target, folder in graph.folders.items():
        if not folder.startswith(root) or not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if name.endswith(HEADER_SUFFIXES) and os.path.isfile(path) and graph.owner(path) == target:
                yield path, target


def check(root, build, graph, commands):
    root, build = os.path.normpath(root), os.path.normpath(build)
    files = {}  # file -> targets that compile it
    for entry in commands:
        path = os.path.normpath(os.path.join(entry.get("directory", ""), entry["file"]))
        target = target_of(entry)
        if target and path.startswith(root + os.sep) and not path.startswith(build + os.sep):
            files.setdefault(path, set()).add(target)
    for path, target in owned_headers(graph, root):
        files.setdefault(path, set()).add(target)

    problems = []
    for path in sorted(files):
        with open(path, encoding="utf-8", errors="replace") as f:
            includes = INCLUDE.findall(f.read())
        for target in sorted(files[path]):
            allowed = graph.reachable(target)
            for inc in includes:
                resolved = resolve(inc, path, [root, build])
                # A generated header is named after the source folder that generates it.
                if resolved.startswith(build + os.sep):
                    resolved = os.path.join(root, os.path.relpath(resolved, build))
                owner = graph.owner(resolved)
                if owner is None or owner in allowed:
                    continue
                problems.append(
                    f"{os.path.relpath(path, root)}: includes \"{inc}\" of {owner}, which {target} does not link"
                )
    return problems


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", required=True, help="the source tree")
    ap.add_argument("--build", required=True, help="the configured build folder")
    ap.add_argument("--graph", help="the target graph the configure step wrote (default: in the build folder)")
    ap.add_argument("--compile-commands", help="default: compile_commands.json in the build folder")
    args = ap.parse_args()
    graph_path = args.graph or os.path.join(args.build, "yarv_target_graph.tsv")
    commands_path = args.compile_commands or os.path.join(args.build, "compile_commands.json")
    for p in (graph_path, commands_path):
        if not os.path.isfile(p):
            print(f"include check: {p} is missing (configure the build folder first)", file=sys.stderr)
            return 2
    with open(commands_path, encoding="utf-8") as f:
        commands = json.load(f)
    problems = check(os.path.abspath(args.root), os.path.abspath(args.build), Graph(graph_path), commands)
    for p in problems:
        print(p)
    if problems:
        print(f"include check: {len(problems)} include(s) of libraries that are not linked", file=sys.stderr)
        return 1
    print("include check: every include of a project library is linked")
    return 0


if __name__ == "__main__":
    sys.exit(main())

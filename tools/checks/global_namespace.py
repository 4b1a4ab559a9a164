#!/usr/bin/env python3
"""Lists the classes, functions and variables that the production libraries define in the global namespace.

Usage: global_namespace.py <source root> <build folder> <production folder>...

The production libraries are the archives libyarv_*.a (or, in a tree that links them shared, libyarv_*.so) that
the build folder holds below the production folders. The build names those folders (its YARV_FOLDERS), so a new
top folder is checked without anyone remembering to list it here.

Reads the mangled names of every symbol an archive defines (nm), so it sees what the compiler made of the code
rather than what a text scan guesses, and takes the outermost scope of each name. A name is global when that scope
is not a namespace: one declared in the production folders or one of the third-party libraries we build with.
Allowed: extern "C" functions (unmangled), `main`, link anchors (unmangled variables named *_anchor that a linker
option keeps), functions and variables of internal linkage (a file's own, they cannot meet another file's names),
names reserved to the implementation (__*, _X*), and specialisations of other libraries' templates (their outermost
scope is that library's namespace). Exits 1 and names each offender with its archive when it finds any.
"""

import os
import re
import subprocess
import sys

THIRD_PARTY = {
    "std", "__gnu_cxx", "__cxxabiv1", "__pstl", "fmt", "nlohmann", "tsl", "simdjson", "google", "glm", "utf8",
    "spdlog", "absl", "testing", "Packet",  # Packet: the generated message classes (proto package)
}
# Itanium abbreviations that stand for std:: (St, Sa, Sb, Ss, Si, So, Sd).
STD_ABBREVIATIONS = ("St", "Sa", "Sb", "Ss", "Si", "So", "Sd")
NAMESPACE_RE = re.compile(r"\bnamespace\s+([A-Za-z_]\w*(?:\s*::\s*[A-Za-z_]\w*)*)\s*\{")


def declared_namespaces(root, production):
    names = set()
    for top in production:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith((".h", ".hpp", ".cpp")):
                    continue
                with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as source:
                    for match in NAMESPACE_RE.finditer(source.read()):
                        names.add(re.split(r"\s*::\s*", match.group(1))[0])
    return names


def source_name(text, at):
    """Reads <length><identifier> at `at`; returns (identifier, end) or (None, at)."""
    digits = re.match(r"\d+", text[at:])
    if not digits:
        return None, at
    start = at + len(digits.group(0))
    length = int(digits.group(0))
    return text[start:start + length], start + length


def outermost(mangled):
    """The outermost scope of a mangled name: ("std", ...), a plain identifier, or None when unreadable.
    Returns (name, nested): nested is False for a name directly in the global namespace (a global function or
    variable), True when the name is the first of a nested name (a namespace or a class)."""
    text = mangled
    if not text.startswith("_Z"):
        return None
    at = 2
    while True:
        # Special names wrap another name or type: vtables, typeinfo, guard variables, thunks, local entities.
        if text.startswith(("TV", "TI", "TS", "TT", "GV", "TH", "TW"), at):
            at += 2
            continue
        if text.startswith("GR", at):
            at += 2
            continue
        if text.startswith(("Th", "Tv"), at):
            end = text.find("_", at + 2)
            if text[at + 1] == "v":
                end = text.find("_", end + 1)
            at = end + 1
            continue
        if text.startswith("Tc", at):
            at += 2
            for _ in range(2):
                if text[at] == "h":
                    at = text.find("_", at) + 1
                else:
                    at = text.find("_", text.find("_", at) + 1) + 1
            continue
        if text.startswith("Z", at):  # local entity: its enclosing function decides
            at += 1
            continue
        break
    internal = text.startswith("L", at)
    if internal:
        at += 1
    if text.startswith("N", at):
        at += 1
        while at < len(text) and text[at] in "rVKRO":
            at += 1
        if text.startswith(STD_ABBREVIATIONS, at):
            return "std", True
        name, _ = source_name(text, at)
        return (name, True) if name else None
    if text.startswith(STD_ABBREVIATIONS, at):
        return "std", True
    name, _ = source_name(text, at)
    if not name or internal:
        return None
    return name, False


def defined_symbols(archive):
    out = subprocess.run(["nm", "--defined-only", archive], check=True, capture_output=True, text=True).stdout
    shared = archive.endswith(".so")
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3:
            # A shared library also holds the C runtime's and the compiler's own local symbols (completed.0,
            # DW.ref.__gxx_personality_v0): a dot is in no name a source of ours declares.
            if shared and parts[1].islower() and "." in parts[2]:
                continue
            yield parts[1], parts[2]


def demangle(names):
    if not names:
        return []
    out = subprocess.run(["c++filt"], input="\n".join(names), check=True, capture_output=True, text=True).stdout
    return out.splitlines()


def main(argv):
    if len(argv) < 4:
        print(__doc__)
        return 2
    production = argv[3:]
    namespaces = declared_namespaces(argv[1], production) | THIRD_PARTY
    archives = []
    for top in production:
        for folder, _, files in os.walk(os.path.join(argv[2], top)):
            archives += [os.path.join(folder, f) for f in files
                         if f.startswith("libyarv_") and f.endswith((".a", ".so"))]
    if not archives:
        print(f"no production libraries below {argv[2]}", file=sys.stderr)
        return 2
    found = {}
    for archive in sorted(archives):
        for kind, symbol in defined_symbols(archive):
            if symbol.startswith("_GLOBAL__"):
                continue  # static initialisers
            if not symbol.startswith("_Z"):
                # Unmangled: extern "C" functions, main, or a global variable of C++ code.
                if kind.upper() in "DBR" and not symbol.startswith(("_", ".")) and not symbol.endswith("_anchor"):
                    found.setdefault(symbol, set()).add(archive)
                continue
            scope = outermost(symbol)
            if scope is None:
                continue
            name, nested = scope
            if name.startswith("__") or re.match(r"_[A-Z]", name):
                continue  # reserved to the compiler and the standard library
            if nested and name in namespaces:
                continue
            if name.startswith("_GLOBAL__N"):
                continue  # anonymous namespace
            found.setdefault(symbol, set()).add(archive)
    if not found:
        return 0
    symbols = sorted(found)
    for symbol, readable in sorted(zip(symbols, demangle(symbols)), key=lambda pair: pair[1]):
        archives = ", ".join(sorted(os.path.basename(a) for a in found[symbol]))
        print(f"global namespace: {readable}  [{archives}]")
    print(f"{len(found)} global-namespace definitions in the production libraries", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))

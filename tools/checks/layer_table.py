#!/usr/bin/env python3
"""Holds the layer table of docs/architecture.md against the rows the configure step checked.

Usage: layer_table.py <architecture.md> <yarv_layers.tsv>

The table is the one under the heading "## The layers": its first column names the row, its second lists the
row's libraries as back-quoted names, each one of
  `yarv_<...>`      a library by its target name (the way to name a header-only library that shares a folder),
  `<folder>`        the library built from that folder,
  `<folder>/*`      every library below that folder that no other name claims.
The rows must be those of cmake/Layers.cmake in the same order, every library of the game's folders must be
listed in its own row, and every name must stand for a library. Exits 1 and names each difference.
"""

import re
import sys


def read_layers(path):
    rows, libraries = [], {}
    with open(path, encoding="utf-8") as layers:
        for line in layers:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "row":
                rows.append(fields[1])
            elif fields[0] == "library":
                libraries[fields[1]] = {"row": fields[2], "dir": fields[3], "type": fields[4]}
    return rows, libraries


def read_table(path):
    """The table's rows as (name, [names of libraries]), in the document's order."""
    with open(path, encoding="utf-8") as doc:
        lines = doc.read().splitlines()
    try:
        at = lines.index("## The layers")
    except ValueError:
        return None
    table = []
    started = False
    for line in lines[at + 1:]:
        if line.startswith("|"):
            started = True
            cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
            if len(cells) < 2 or cells[0] in ("layer",) or set(cells[0]) <= set("-: "):
                continue
            table.append((cells[0], re.findall(r"`([^`]+)`", cells[1])))
        elif started:
            break
    return table


def resolve(table, libraries):
    """Each library's row as the table gives it, and the problems found on the way."""
    problems = []
    by_target, by_folder, by_prefix = {}, {}, []
    for row, names in table:
        for name in names:
            if name.startswith("yarv_"):
                if name not in libraries:
                    problems.append(f'"{row}" lists {name}, which is no library')
                by_target.setdefault(name, []).append(row)
            elif name.endswith("/*"):
                by_prefix.append((name[:-2], row))
            else:
                by_folder.setdefault(name.rstrip("/"), []).append(row)
    found = {}
    used_folders, used_prefixes = set(), set()
    for target, library in libraries.items():
        if target in by_target:
            found[target] = by_target[target]
            continue
        if library["type"] != "INTERFACE_LIBRARY" and library["dir"] in by_folder:
            found[target] = by_folder[library["dir"]]
            used_folders.add(library["dir"])
            continue
        prefixes = [(folder, row) for folder, row in by_prefix
                    if library["dir"] == folder or library["dir"].startswith(folder + "/")]
        if prefixes:
            folder, row = max(prefixes, key=lambda item: len(item[0]))
            found[target] = [row]
            used_prefixes.add(folder)
    for folder, rows in by_folder.items():
        if folder not in used_folders:
            problems.append(f'"{rows[0]}" lists {folder}, which holds no library')
    for folder, row in by_prefix:
        if folder not in used_prefixes:
            problems.append(f'"{row}" lists {folder}/*, which holds no library')
    return found, problems


def check(doc, layers):
    rows, libraries = read_layers(layers)
    table = read_table(doc)
    if table is None:
        return ["the document has no \"## The layers\" section"]
    problems = []
    names = [row for row, _ in table]
    if names != rows:
        problems.append(f"the table's rows {names} are not the declared rows {rows}")
    found, more = resolve(table, libraries)
    problems += more
    for target in sorted(libraries):
        row = libraries[target]["row"]
        listed = found.get(target)
        if not listed:
            problems.append(f'{target} ({libraries[target]["dir"]}) is in no row of the table; it belongs to "{row}"')
        elif len(listed) > 1:
            problems.append(f"{target} is listed in more than one row: {listed}")
        elif listed[0] != row:
            problems.append(f'{target} is listed in "{listed[0]}" but declared in "{row}"')
    return problems


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    problems = check(sys.argv[1], sys.argv[2])
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

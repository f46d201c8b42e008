#!/usr/bin/python3
"""Fails when a source file of the app is too long, its parts depend on each other in a loop, or a
folder includes from a folder above it.

A unit is a file pair (name.h with name.cpp, or a lone file). Unit A depends on unit B when any
file of A includes B's header. A loop is a strongly connected group of two or more units.
"""
import argparse
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)

# The app's folders from the bottom up: a file may include from its own folder and from the
# folders before it, never from one after it. A folder of the app missing here is a failure too,
# so a new room has to be given its place.
FOLDER_ORDER = [
    "async",       # helpers for coroutines (lifetimes across co_await)
    "text",        # the buffer: text, cursor, journal, marks, whole characters
    "models",      # protocol records
    "services",    # clients, stores, proxy
    "session",     # gateway session, assistant turn, typed records and their stores
    "record",      # the booking record as the host displays it, read from its answers
    "desk",        # what the work areas share, held once
    "providers",   # the session model's face
    "sessionlog",  # the session log, fed by the models
    "language",    # the interface language and its translators
    "style",       # theme, icons, fonts
    "view",        # the terminal view, its line index and colouring rules
    "print",       # the screen laid out on pages
    "actions",     # the key maps
    "screens",     # the screens, their parts, sheets and dialogs
    "workspace",   # one model with its screen, the shutdown path
    "areas",       # the work areas and their host
    "main",        # entry point and root
]


def units(app):
    """Maps each unit name (path under app/ without suffix) to its files."""
    found = {}
    for path in sorted(app.rglob("*")):
        if path.suffix in (".h", ".cpp") and path.is_file():
            found.setdefault(str(path.relative_to(app).with_suffix("")), []).append(path)
    return found


def dependencies(app, found):
    graph = {name: set() for name in found}
    for name, files in found.items():
        for path in files:
            for target in INCLUDE.findall(path.read_text(encoding="utf-8")):
                unit = str(pathlib.PurePosixPath(target).with_suffix(""))
                if unit in found and unit != name:
                    graph[name].add(unit)
    return graph


def folder_of(unit):
    return unit.split("/", 1)[0] if "/" in unit else ""


def back_edges(app, found):
    """Yields (file, include) for each include that runs from a lower folder to a higher one."""
    rank = {folder: i for i, folder in enumerate(FOLDER_ORDER)}
    for name, files in sorted(found.items()):
        source = folder_of(name)
        for path in files:
            for target in INCLUDE.findall(path.read_text(encoding="utf-8")):
                unit = str(pathlib.PurePosixPath(target).with_suffix(""))
                if unit not in found:
                    continue
                folder = folder_of(unit)
                if folder in rank and source in rank and rank[folder] > rank[source]:
                    yield path.relative_to(app), target


def loops(graph):
    """Tarjan's strongly connected components, iteratively; yields groups of two or more."""
    index, low, on_stack, stack, order = {}, {}, set(), [], [0]
    for root in graph:
        if root in index:
            continue
        work = [(root, iter(sorted(graph[root])))]
        index[root] = low[root] = order[0]
        order[0] += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = order[0]
                    order[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph[child]))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1:
                    yield sorted(group)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True, type=pathlib.Path)
    parser.add_argument("--max-lines", type=int, default=600)
    args = parser.parse_args()
    found = units(args.app)
    failures = []
    for files in found.values():
        for path in files:
            lines = len(path.read_text(encoding="utf-8").splitlines())
            if lines > args.max_lines:
                failures.append(f"{path.relative_to(args.app)}: {lines} lines (at most {args.max_lines})")
    for folder in sorted({folder_of(name) for name in found} - set(FOLDER_ORDER) - {""}):
        failures.append(f"{folder}/: not in the folder order")
    for path, target in back_edges(args.app, found):
        failures.append(f"{path}: includes {target}, a folder above its own")
    for group in loops(dependencies(args.app, found)):
        failures.append("depend on each other in a loop: " + ", ".join(group))
    for failure in failures:
        print(failure)
    print(f"{len(found)} units checked, {len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

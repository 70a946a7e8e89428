#!/usr/bin/env python3
"""The include graph of the source tree against its floors.

Each source folder sits on a floor; a file may include files of its own
folder and of folders on lower floors only, and no two units (a header and
its source file count as one unit) may include each other through any chain.
Prints the floors, every arrow between folders, and each fault; exits 1 on a
fault.  Usage: tools/check_layers.py [ROOT]
"""
import os
import re
import sys

FLOORS = {
    "core/picture": 0,
    "core/filters": 1,
    "core/files": 1,
    "core/engine": 2,
    "core/workbench": 3,
    "lib": 4,
    "app/panels": 5,
    "app": 6,
    "cli": 5,
    "python": 5,
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(path):
    for folder in sorted(FLOORS, key=len, reverse=True):
        if path.startswith(folder + "/"):
            return folder
    return None


def unit_of(path):
    return os.path.splitext(path)[0]


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    files = []
    for folder in FLOORS:
        for dirpath, _, names in os.walk(os.path.join(root, folder)):
            if "/tests" in dirpath[len(root):]:
                continue
            files += [os.path.relpath(os.path.join(dirpath, n), root) for n in names
                      if n.endswith((".h", ".cpp", ".h.in"))]
    known = set(files)
    faults = []
    folder_arrows = {}
    unit_edges = {}
    for path in sorted(files):
        text = open(os.path.join(root, path), encoding="utf-8").read()
        source = folder_of(path)
        for target in INCLUDE.findall(text):
            if target not in known:
                if target + ".in" in known:
                    target += ".in"
                else:
                    continue
            dest = folder_of(target)
            if dest != source:
                folder_arrows.setdefault((source, dest), []).append(path + " -> " + target)
                if FLOORS[dest] >= FLOORS[source]:
                    faults.append("arrow up or across: %s -> %s" % (path, target))
            a, b = unit_of(path), unit_of(target)
            if a != b:
                unit_edges.setdefault(a, set()).add(b)

    # Circles: strongly connected units (Tarjan).
    index, low, stack, on_stack, circles = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in unit_edges.get(v, ()):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                circles.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in sorted(unit_edges):
        if v not in index:
            visit(v)
    for circle in circles:
        faults.append("circle: " + " <-> ".join(circle))

    for floor in sorted(set(FLOORS.values()), reverse=True):
        print("floor %d: %s" % (floor, ", ".join(f for f in FLOORS if FLOORS[f] == floor)))
    for (source, dest), arrows in sorted(folder_arrows.items()):
        print("  %s -> %s (%d includes)" % (source, dest, len(arrows)))
    for fault in faults:
        print("FAULT " + fault)
    print("%d units, %d faults" % (len(set(map(unit_of, files))), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

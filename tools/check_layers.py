#!/usr/bin/env python3
"""The include graph of the source tree against its floors.

Each source folder sits on a floor; a file may include files of its own
folder and of folders on lower floors only, and no two units (a header and
its source file count as one unit) may include each other through any chain.
The front-ends that go through the library (cli/, python/, the page's
web/ravix_web.cpp) and the installed headers (include/ravix/) include of the
project only include/ravix/ and their own folder's files, in either form of
#include.  Prints the floors, every arrow between folders, and each fault;
exits 1 on a fault.  Usage: tools/check_layers.py [ROOT]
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
    "include/ravix": 4,
    "lib": 5,
    "app/panels": 6,
    "app": 7,
    "cli": 6,
    "python": 6,
}
# Files outside the floors' folders that the API rule covers too.
EXTRA_FILES = ["web/ravix_web.cpp"]
# Where only the public API may be included: folders, or single files.
API_ONLY = ["include/ravix", "cli", "python", "web/ravix_web.cpp"]
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)


def folder_of(path):
    for folder in sorted(FLOORS, key=len, reverse=True):
        if path.startswith(folder + "/"):
            return folder
    return None


def api_only(path):
    return any(path == place or path.startswith(place + "/") for place in API_ONLY)


def resolve(target, path, quoted, known):
    """The project file an include names: from the root, from include/, or
    (quoted) beside the including file; a configured `.h.in` stands for its
    header. None for what is not the project's (system headers, CLI11)."""
    places = [target, "include/" + target]
    if quoted:
        places.append(os.path.normpath(os.path.join(os.path.dirname(path), target)))
    for place in places:
        for name in (place, place + ".in"):
            if name in known:
                return name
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
    extra = [f for f in EXTRA_FILES if os.path.isfile(os.path.join(root, f))]
    known = set(files) | set(extra)
    faults = []
    folder_arrows = {}
    unit_edges = {}
    for path in sorted(known):
        text = open(os.path.join(root, path), encoding="utf-8").read()
        source = folder_of(path)
        for form, name in INCLUDE.findall(text):
            target = resolve(name, path, form == '"', known)
            if target is None:
                continue
            if api_only(path) and not target.startswith("include/ravix/") \
                    and os.path.dirname(target) != os.path.dirname(path):
                faults.append("beyond the public API: %s -> %s" % (path, target))
            if source is None:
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
    print("%d units, %d faults" % (len(set(map(unit_of, known))), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

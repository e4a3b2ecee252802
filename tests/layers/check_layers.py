#!/usr/bin/env python3
"""Checks that the source tree's includes point down its layers.

The folders of src/ are layers, and LAYERS says which layers each may
include besides its own: text and platform are the floor (reading text; the
calls to the operating system), model knows nothing of the machine, and
every layer above takes what is below it. The checker (src/check/) is a
house of rooms, each a layer of its own: one evaluation, the sheet, the
answers files, the comparison of results, the decision, the edits of a
query's tree, the audit, hints and repairs, grading, a class's mistakes,
the sheet's validation and the reports, in that order. Files
directly in src/ (main.cpp) stand above them all. There is no exception.
The check also fails on a cycle among the files, a header and its source
counting as one (a.cpp includes b.h, whose b.cpp includes a.h), and on a
folder it does not know, which must first be given its place in LAYERS.

    check_layers.py SRC_DIR     check the tree; exit 1 on a violation
    check_layers.py --self-test  show that the check catches what it should
"""

import os
import re
import sys
import tempfile

LAYERS = {
    "text": set(),
    "platform": set(),
    "model": {"text"},
    "query": {"model", "text"},
    "ops": {"query", "model", "text", "platform"},
    "io": {"ops", "query", "model", "text", "platform"},
}
ENGINE = {"io", "ops", "query", "model", "text"}
# The checker's rooms, lowest first; each may include the rooms before it.
CHECK_ROOMS = ["check/run", "check/sheet", "check/answers", "check/compare", "check/decide",
               "check/edits", "check/audit", "check/whynot", "check/hints", "check/grade",
               "check/class",
               "check/validate", "check/report"]
for number, room in enumerate(CHECK_ROOMS):
    LAYERS[room] = ENGINE | set(CHECK_ROOMS[:number])
# raeval-check's program: its files, its terminal and its command line.
LAYERS["checktool"] = ENGINE | set(CHECK_ROOMS) | {"platform"}
TOP = "."  # the files directly in src/
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def layer_of(path):
    """The layer of a path relative to src/: its folder, TOP for a file
    directly in src/, None for a folder LAYERS does not know."""
    parts = path.split("/")
    if len(parts) == 1:
        return TOP
    room = "/".join(parts[:2])
    if len(parts) > 2 and room in LAYERS:
        return room
    return parts[0] if parts[0] in LAYERS else None


def may_include(source_layer, target_layer):
    if source_layer == TOP or source_layer == target_layer:
        return True
    return target_layer in LAYERS[source_layer]


def includes(src):
    """Every quoted include of every file below src, as (file, included)."""
    edges = []
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.relpath(os.path.join(root, name), src).replace(os.sep, "/")
            with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                for target in INCLUDE.findall(f.read()):
                    edges.append((path, target))
    return edges


def unit(path):
    """A file's unit: its path without the ending, so that a header and its
    source are one node."""
    return os.path.splitext(path)[0]


def file_cycle(edges):
    """A cycle among the files' units, as a list of units, or None."""
    graph = {}
    for source, target in edges:
        if unit(source) != unit(target):
            graph.setdefault(unit(source), []).append(unit(target))
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for nxt in graph.get(node, []):
            if state.get(nxt) == "open":
                return trail[trail.index(nxt):] + [nxt] if nxt in trail else [node, nxt]
            if nxt not in state:
                found = visit(nxt, trail + [nxt])
                if found:
                    return found
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node, [node])
            if found:
                return found
    return None


def violations(src):
    found = []
    for root, dirs, _ in os.walk(src):
        for folder in sorted(dirs):
            path = os.path.relpath(os.path.join(root, folder), src).replace(os.sep, "/")
            if path not in LAYERS and not any(room.startswith(path + "/") for room in LAYERS):
                found.append(f"src/{path}/ has no place among the layers {sorted(LAYERS)}")
    edges = includes(src)
    for source, target in edges:
        if not os.path.exists(os.path.join(src, target)):
            found.append(f"{source} includes {target}, which is not below src/")
            continue
        here, there = layer_of(source), layer_of(target)
        if here is None or there is None:
            continue
        if not may_include(here, there):
            found.append(f"{source} includes {target}: {here}/ may not include {there}/")
    cycle = file_cycle(edges)
    if cycle:
        found.append("the includes go round: " + " -> ".join(cycle))
    return found


def self_test():
    """The check must fail on an upward include, on a header cycle and on an
    unknown folder, and pass on a tree that has none of them."""
    cases = {
        "clean": {"model/a.h": "", "io/b.cpp": '#include "model/a.h"\n',
                  "ops/c.cpp": '#include "platform/d.h"\n', "platform/d.h": "",
                  "check/grade/e.cpp": '#include "check/sheet/f.h"\n', "check/sheet/f.h": '#include "io/b.h"\n',
                  "io/b.h": "", "main.cpp": '#include "check/grade/e.h"\n', "check/grade/e.h": ""},
        "upward": {"model/a.h": '#include "io/b.h"\n', "io/b.h": ""},
        "evaluator to forms": {"query/a.cpp": '#include "ops/b.h"\n', "ops/b.h": ""},
        "model to platform": {"model/a.cpp": '#include "platform/b.h"\n', "platform/b.h": ""},
        "check to platform": {"check/sheet/a.cpp": '#include "platform/b.h"\n', "platform/b.h": ""},
        "room upward": {"check/sheet/a.cpp": '#include "check/grade/b.h"\n', "check/grade/b.h": ""},
        "file cycle": {"model/a.cpp": '#include "model/b.h"\n', "model/b.h": "",
                       "model/b.cpp": '#include "model/a.h"\n', "model/a.h": ""},
        "room folder": {"check/extra/a.h": ""},
        "platform to text": {"platform/a.cpp": '#include "text/b.h"\n', "text/b.h": ""},
        "cycle": {"model/a.h": '#include "model/b.h"\n', "model/b.h": '#include "model/a.h"\n'},
        "folder": {"extra/a.h": ""},
    }
    ok = True
    for name, files in cases.items():
        with tempfile.TemporaryDirectory() as src:
            for path, text in files.items():
                os.makedirs(os.path.join(src, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(src, path), "w", encoding="utf-8") as f:
                    f.write(text)
            caught = bool(violations(src))
            if caught != (name != "clean"):
                print(f"FAIL self-test '{name}': violations {'found' if caught else 'missed'}")
                ok = False
    print("self-test", "passed" if ok else "failed")
    return ok


def main():
    if sys.argv[1:] == ["--self-test"]:
        return 0 if self_test() else 1
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    found = violations(sys.argv[1])
    for line in found:
        print("FAIL", line)
    print(f"{len(found)} layering violations")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

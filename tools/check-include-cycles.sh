#!/usr/bin/env bash
# Fails when the editor's code calls back into code that includes it. Reads the quoted
# `#include "..."` lines of every source file and checks:
#  - the folders: no folder includes, by way of others, a folder that includes it;
#  - the files: no file includes, by way of others, one that includes it, inside a folder too.
#    A header and its source (x.h, x.cpp) count as one: x.cpp's includes are x.h's callees;
#  - the rooms that stand on the ground floor: encoding/ includes nothing of ours outside it,
#    and the rooms without widgets include no QtWidgets header, not even through ours.
# Every include that breaks a rule is printed with its file and line, so it can be traced.
# The folders are every top-level folder holding .h or .cpp files but tests, bench and build
# trees, so a new room is covered as soon as it is there.
#
# Usage: check-include-cycles.sh [source root] [Qt header folder]
set -euo pipefail
root=${1:-$(dirname "$0")/..}
qt_headers=${2:-}
if [ -z "$qt_headers" ]; then
  qt_headers=$(qtpaths6 --query QT_INSTALL_HEADERS 2>/dev/null || qmake6 -query QT_INSTALL_HEADERS 2>/dev/null || true)
fi
if [ ! -d "$qt_headers/QtWidgets" ]; then
  echo "Cannot find Qt's QtWidgets headers (looked in '$qt_headers'); give the Qt header folder as the second argument." >&2
  exit 2
fi

exec python3 - "$root" "$qt_headers/QtWidgets" <<'PYTHON'
import os
import re
import sys

root = os.path.abspath(sys.argv[1])
widget_headers = set(os.listdir(sys.argv[2]))

# The rooms that hold no widget. A path ending in .h names one header alone.
WIDGET_FREE = ["fileaccess", "text", "longwork/WorkProgress.h", "vertical/VerticalLayout.h"]
# The rooms that include nothing of ours outside themselves.
GROUND_FLOOR = ["encoding"]

def is_source(name):
    return name.endswith(".h") or name.endswith(".cpp")

folders = []
for entry in sorted(os.listdir(root)):
    path = os.path.join(root, entry)
    if entry.startswith(".") or entry in ("tests", "bench") or entry.startswith("build") or not os.path.isdir(path):
        continue
    if any(is_source(f) for _, _, files in os.walk(path) for f in files):
        folders.append(entry)

files = []
for folder in folders:
    for here, _, names in os.walk(os.path.join(root, folder)):
        files += [os.path.relpath(os.path.join(here, n), root) for n in names if is_source(n)]
files.sort()
known = set(files)

quoted = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
system = re.compile(r'^\s*#\s*include\s*<([^>]+)>')

# includes[file] = [(line number, included file of ours)]; widgets[file] = [(line, header)]
includes = {}
widgets = {}
for f in files:
    includes[f] = []
    widgets[f] = []
    with open(os.path.join(root, f), encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, 1):
            m = quoted.match(line)
            if m:
                name = m.group(1)
                for candidate in (os.path.normpath(name), os.path.normpath(os.path.join(os.path.dirname(f), name))):
                    if candidate in known:
                        includes[f].append((number, candidate))
                        break
                continue
            m = system.match(line)
            if m:
                name = m.group(1)
                if name == "QtWidgets" or name.startswith("QtWidgets/") or name in widget_headers:
                    widgets[f].append((number, name))

def folder_of(f):
    return f.split("/", 1)[0]

def unit_of(f):
    return os.path.splitext(f)[0]

def circles(edges):
    """The strongly connected parts of more than one node (Tarjan, without recursion)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                part = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    part.append(member)
                    if member == node:
                        break
                if len(part) > 1:
                    found.append(sorted(part))
    return found

def graph(key):
    """Edges between keys (folders or units), each with the include lines that make it."""
    edges, why = {}, {}
    for f in files:
        for number, target in includes[f]:
            a, b = key(f), key(target)
            if a != b:
                edges.setdefault(a, set()).add(b)
                why.setdefault((a, b), []).append("%s:%d includes %s" % (f, number, target))
    return edges, why

failed = False

def report(title, parts, edges, why):
    global failed
    for part in parts:
        failed = True
        members = set(part)
        print("%s: %s" % (title, " ".join(part)), file=sys.stderr)
        for a in part:
            for b in sorted(edges.get(a, ())):
                if b in members:
                    for line in why[(a, b)]:
                        print("    " + line, file=sys.stderr)

folder_edges, folder_why = graph(folder_of)
report("Folders that include each other in a circle", circles(folder_edges), folder_edges, folder_why)
unit_edges, unit_why = graph(unit_of)
report("Files that include each other in a circle", circles(unit_edges), unit_edges, unit_why)

for room in GROUND_FLOOR:
    for f in files:
        if folder_of(f) == room:
            for number, target in includes[f]:
                if folder_of(target) != room:
                    failed = True
                    print("%s/ must include nothing of ours outside %s/: %s:%d includes %s"
                          % (room, room, f, number, target), file=sys.stderr)

def in_room(f, room):
    return f == room if room.endswith(".h") else folder_of(f) == room

for room in WIDGET_FREE:
    for f in files:
        if not in_room(f, room):
            continue
        # Through our own headers too: the first way to each widget header is shown.
        seen, queue = {f: [f]}, [f]
        while queue:
            here = queue.pop(0)
            for number, header in widgets[here]:
                failed = True
                way = " -> ".join(seen[here])
                print("%s must include no QtWidgets header: %s (%s:%d includes <%s>)"
                      % (room if room.endswith(".h") else room + "/", way, here, number, header), file=sys.stderr)
            for number, target in includes[here]:
                if target.endswith(".h") and target not in seen:
                    seen[target] = seen[here] + [target]
                    queue.append(target)

if failed:
    sys.exit(1)
print("No circle among the folders (%s) nor among their %d files." % (" ".join(folders), len(files)))
for (a, b), lines in sorted(folder_why.items()):
    print("  %4d %s -> %s" % (len(lines), a, b))
PYTHON

#!/usr/bin/env bash
# Checks that the #include lines between the folders of engine/ and game/ point one way: every
# include from one folder into another must follow an arrow of cmake/include-layers.txt (or a chain
# of them), and the arrows themselves must not form a cycle, so the folders stay a stack of layers.
#   scripts/check-includes.sh [source root] [layers file]
# Prints every include that points the wrong way and exits 1 if there is one.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
layers="${2:-$root/cmake/include-layers.txt}"
exec python3 - "$root" "$layers" <<'PY'
import os, re, sys

root, layers_file = sys.argv[1], sys.argv[2]
include = re.compile(r'^\s*#\s*include\s*"([^"]+)"')

def folder_of(path):
    """engine/scene/Node.h -> engine/scene; platform/Store.h -> platform."""
    parts = path.split('/')
    if parts[0] in ('engine', 'game') and len(parts) > 2:
        return parts[0] + '/' + parts[1]
    return parts[0] if len(parts) > 1 else None

arrows = {}
for number, line in enumerate(open(layers_file), 1):
    line = line.split('#', 1)[0].strip()
    if not line:
        continue
    if ':' not in line:
        sys.exit(f"{layers_file}:{number}: expected 'folder: lower folders...'")
    name, lower = line.split(':', 1)
    name = name.strip()
    if name in arrows:
        sys.exit(f"{layers_file}:{number}: {name} is listed twice")
    arrows[name] = lower.split()
for name, lower in arrows.items():
    for target in lower:
        if target not in arrows:
            sys.exit(f"{layers_file}: {name} -> {target}: {target} has no line of its own")

# The arrows must form no cycle (depth-first search with colours).
state, stack = {}, []
def visit(node):
    state[node] = 'open'
    stack.append(node)
    for target in arrows[node]:
        if state.get(target) == 'open':
            cycle = stack[stack.index(target):] + [target]
            sys.exit(f"{layers_file}: the arrows form a cycle: {' -> '.join(cycle)}")
        if target not in state:
            visit(target)
    stack.pop()
    state[node] = 'done'
for node in arrows:
    if node not in state:
        visit(node)

# What each folder may reach: its arrows and everything below them.
reach = {}
def below(node):
    if node not in reach:
        reach[node] = set()
        for target in arrows[node]:
            reach[node] |= {target} | below(target)
    return reach[node]

# The project's own top folders; an include that starts with none of them is a library's.
projects = {entry for entry in os.listdir(root) if os.path.isdir(os.path.join(root, entry))}

wrong = []
for top in ('engine', 'game'):
    for directory, _, files in os.walk(os.path.join(root, top)):
        for file in sorted(files):
            if not file.endswith(('.h', '.hpp', '.cpp', '.cc')):
                continue
            path = os.path.join(directory, file)
            relative = os.path.relpath(path, root)
            source = folder_of(relative)
            if source not in arrows:
                wrong.append(f"{relative}: the folder {source} has no line in {layers_file}")
                continue
            with open(path, errors='replace') as text:
                for number, line in enumerate(text, 1):
                    match = include.match(line)
                    if not match:
                        continue
                    header = match.group(1)
                    target = folder_of(header)
                    if target is None or target == source or header.split('/')[0] not in projects:
                        continue  # the folder's own headers, or a library's
                    if target not in arrows:
                        wrong.append(f"{relative}:{number}: {header}: the folder {target} has no line")
                    elif target not in below(source):
                        wrong.append(f"{relative}:{number}: {source} may not include {header}")

for line in wrong:
    print(line)
if wrong:
    print(f"check-includes: {len(wrong)} include(s) against the layers of {layers_file}")
    sys.exit(1)
print("check-includes: every include between folders points down")
PY

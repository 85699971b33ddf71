#!/bin/sh
# Prints the code's three size figures, measured the same way every time:
#   1. functions in src/ above cognitive complexity 40 (clang-tidy's
#      readability-function-cognitive-complexity over the build's compile_commands.json),
#   2. files in src/ over 600 lines,
#   3. include loops among the files of one folder (a file and its header count as one unit).
# Usage: scripts/complexity.sh [build-dir]   (default build; configure it with
#        -DCMAKE_EXPORT_COMPILE_COMMANDS=ON). Needs clang-tidy and GNU parallel (scripts/deps.sh).
# Set JOBS to change how many clang-tidy runs at once (default 6).
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build"}
build=$(cd "$build" && pwd)
jobs=${JOBS:-6}
threshold=40
lines=600

if [ ! -f "$build/compile_commands.json" ]; then
    echo "complexity.sh: no $build/compile_commands.json;" \
         "configure with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON" >&2
    exit 2
fi
command -v clang-tidy >/dev/null || { echo "complexity.sh: clang-tidy is missing (scripts/deps.sh)" >&2; exit 2; }
command -v parallel >/dev/null || { echo "complexity.sh: GNU parallel is missing (scripts/deps.sh)" >&2; exit 2; }

out=$(mktemp)
trap 'rm -f "$out"' EXIT

# Headers of src/ count too (a function defined in a header is reported by every file that
# includes it, hence the sort -u below).
config="{Checks: '-*,readability-function-cognitive-complexity', CheckOptions: [{key: readability-function-cognitive-complexity.Threshold, value: $threshold}, {key: readability-function-cognitive-complexity.DescribeBasicIncrements, value: false}]}"
cd "$here"
find src -name '*.cpp' | sort |
    parallel -j "$jobs" --will-cite \
        clang-tidy --quiet -p "$build" --config="\"$config\"" \
            --header-filter="'$here/src/.*'" {} 2>/dev/null |
    sed -n "s|^$here/||; s|^\(src/[^:]*\):\([0-9]*\):[0-9]*: warning: function '\([^']*\)' has cognitive complexity of \([0-9]*\).*|\4 \3 \1:\2|p" |
    sort -u | sort -k1,1nr -k2 >"$out"

echo "== functions in src/ above cognitive complexity $threshold: $(wc -l <"$out")"
cat "$out"

echo "== files in src/ over $lines lines: $(find src -type f \( -name '*.cpp' -o -name '*.h' \) -exec wc -l {} + |
    awk -v n=$lines '$2 != "total" && $1 > n' | wc -l)"
find src -type f \( -name '*.cpp' -o -name '*.h' \) -exec wc -l {} + |
    awk -v n=$lines '$2 != "total" && $1 > n { print $1, $2 }' | sort -nr

python3 - "$here/src" <<'EOF'
# Include loops inside one folder: X.h and X.cpp are one unit; an edge runs from a unit to
# every unit of the same folder that one of its files includes. A loop is a strongly
# connected set of two or more units.
import os, re, sys
src = sys.argv[1]
include = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
loops = []
for folder, _, files in sorted(os.walk(src)):
    units = {}
    for f in files:
        stem, ext = os.path.splitext(f)
        if ext in ('.h', '.cpp'):
            units.setdefault(stem, []).append(os.path.join(folder, f))
    edges = {u: set() for u in units}
    for u, paths in units.items():
        for p in paths:
            with open(p, encoding='utf-8', errors='replace') as fh:
                for line in fh:
                    m = include.match(line)
                    if not m:
                        continue
                    name = m.group(1)
                    for base in (folder, src):
                        target = os.path.normpath(os.path.join(base, name))
                        if os.path.isfile(target):
                            break
                    else:
                        continue
                    if os.path.dirname(target) != folder:
                        continue
                    v = os.path.splitext(os.path.basename(target))[0]
                    if v != u and v in units:
                        edges[u].add(v)
    # Tarjan's strongly connected components.
    index, low, stack, on, count = {}, {}, [], set(), [0]
    def visit(u):
        index[u] = low[u] = count[0]; count[0] += 1
        stack.append(u); on.add(u)
        for v in sorted(edges[u]):
            if v not in index:
                visit(v); low[u] = min(low[u], low[v])
            elif v in on:
                low[u] = min(low[u], index[v])
        if low[u] == index[u]:
            part = []
            while True:
                w = stack.pop(); on.discard(w); part.append(w)
                if w == u:
                    break
            if len(part) > 1:
                loops.append((os.path.relpath(folder, os.path.dirname(src)), sorted(part)))
    for u in sorted(units):
        if u not in index:
            visit(u)
print("== include loops inside a folder of src/: %d" % len(loops))
for folder, part in loops:
    print("%s: %s" % (folder, " <-> ".join(part)))
EOF

#!/usr/bin/env bash
# Click-to-preview of a ~1 GB archive with 10,000 entries (description and NFO extracted
# and shown, every entry listed) against `unzip -l` plus two `unzip -p` of the same
# archive, in one run. Target: Quarrow within 1.5x.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
work="$repo/bench/work/preview"
build="$repo/build-bench-preview"
runs="${RUNS:-5}"
archive="$work/big-10000.zip"

for tool in unzip python3 cmake; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
mkdir -p "$work"

if [ -f "$repo/bench/CMakeLists.txt" ] && grep -q preview "$repo/bench/CMakeLists.txt"; then
    cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
else
    cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DCMAKE_PROJECT_INCLUDE="$here/attach.cmake" >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target bench_preview >/dev/null
driver="$(find "$build" -name bench_preview -type f -perm -u+x | head -n1)"

if [ ! -f "$archive" ]; then
    echo "generating $archive (seeded) ..."
    python3 "$here/make_archive.py" "$archive"
fi
size_mb=$(( $(stat -c %s "$archive") / 1024 / 1024 ))
entries=$(unzip -Z1 "$archive" | wc -l)
cat "$archive" >/dev/null  # both sides read from the page cache

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

unzip_times=()
for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    unzip -l "$archive" >/dev/null
    unzip -p "$archive" FILE_ID.DIZ >/dev/null
    unzip -p "$archive" RELEASE.NFO >/dev/null
    end=$(date +%s%N)
    unzip_times+=("$(awk -v ns=$((end - start)) 'BEGIN {printf "%.1f", ns / 1e6}')")
done
unzip_ms=$(printf '%s\n' "${unzip_times[@]}" | median)

export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$work/runtime}"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
out="$(QT_QPA_PLATFORM=offscreen "$driver" "$archive" "$work/workdir" "$runs")"
echo "$out" | sed 's/^/  quarrow /'
quarrow_ms=$(echo "$out" | awk '/^median_ms/ {print $2}')

echo
echo "archive: $archive ($size_mb MB, $entries entries), median of $runs runs"
printf '%-56s %10s\n' "what" "ms"
printf '%-56s %10s\n' "unzip -l + unzip -p FILE_ID.DIZ + unzip -p RELEASE.NFO" "$unzip_ms"
printf '%-56s %10s\n' "Quarrow click preview (extract 2, list all)" "$quarrow_ms"
awk -v q="$quarrow_ms" -v u="$unzip_ms" 'BEGIN {
    r = q / u; printf "ratio %.2fx (target <= 1.50x): %s\n", r, (r <= 1.5 ? "met" : "NOT met") }'

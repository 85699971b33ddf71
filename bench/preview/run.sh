#!/bin/sh
# Click-to-preview of a ~1 GB archive with 10,000 entries (description and NFO extracted
# and shown, every entry listed) against `unzip -l` plus two `unzip -p` of the same
# archive, in one run. Target: Quarrow within 1.5x.
#
# Usage: bench/preview/run.sh
#   REPEAT=<n>   runs of each side, the median is shown (default 5)
#   BUILD=<dir>  the build directory (default the repository's build/)
# The archive is made once under bench/work/preview (seeded; the same bytes every time).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
runs=${REPEAT:-${RUNS:-5}}
work="$root/bench/work/preview"
archive="$work/big-10000.zip"
. "$root/bench/common.sh"

bench_deps unzip python3
bench_build bench-preview
driver="$build/bench/preview/bench-preview"

mkdir -p "$work"
if [ ! -f "$archive" ]; then
    echo "generating $archive (seeded) ..." >&2
    python3 "$here/make_archive.py" "$archive"
fi
size_mb=$(($(stat -c %s "$archive") / 1024 / 1024))
entries=$(unzip -Z1 "$archive" | wc -l)
cat "$archive" >/dev/null # both sides read from the page cache

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

unzip_times=""
i=0
while [ "$i" -lt "$runs" ]; do
    start=$(date +%s%N)
    unzip -l "$archive" >/dev/null
    unzip -p "$archive" FILE_ID.DIZ >/dev/null
    unzip -p "$archive" RELEASE.NFO >/dev/null
    end=$(date +%s%N)
    unzip_times="$unzip_times $(awk -v ns=$((end - start)) 'BEGIN {printf "%.1f", ns / 1e6}')"
    i=$((i + 1))
done
unzip_ms=$(printf '%s\n' $unzip_times | median)

XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work/runtime}
export XDG_RUNTIME_DIR
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
out=$(QT_QPA_PLATFORM=offscreen "$driver" "$archive" "$work/workdir" "$runs")
echo "$out" | sed 's/^/  quarrow /'
quarrow_ms=$(echo "$out" | awk '/^median_ms/ {print $2}')

echo
echo "archive: $archive ($size_mb MB, $entries entries), median of $runs runs ($(bench_machine))"
printf '%-56s %10s\n' "what" "ms"
printf '%-56s %10s\n' "unzip -l + unzip -p FILE_ID.DIZ + unzip -p RELEASE.NFO" "$unzip_ms"
printf '%-56s %10s\n' "Quarrow click preview (extract 2, list all)" "$quarrow_ms"
awk -v q="$quarrow_ms" -v u="$unzip_ms" 'BEGIN {
    r = q / u; printf "ratio %.2fx (target <= 1.50x): %s\n", r, (r <= 1.5 ? "met" : "NOT met") }'

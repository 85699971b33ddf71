#!/bin/sh
# Scan of a directory of 10,000 archives into the file table (the real window, offscreen,
# and the listing + rows + model alone) against `ls -l` and `find -printf '%s %t'` of the
# same directory, in one run. Target: the window within 3x of `ls -l`.
#
# Usage: bench/scan/run.sh
#   REPEAT=<n>   runs of each measurement, the median is shown (default 7)
#   COUNT=<n>    archives in the directory (default 10000)
#   BUILD=<dir>  the build directory (default the repository's build/)
# The directory is made once under bench/work/scan.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
runs=${REPEAT:-${RUNS:-7}}
count=${COUNT:-10000}
work="$root/bench/work/scan"
dir="$work/archives-$count"
. "$root/bench/common.sh"

bench_deps python3
bench_build bench-scan
driver="$build/bench/scan/bench-scan"

mkdir -p "$work"
if [ ! -d "$dir" ] || [ "$(find "$dir" -maxdepth 1 -name '*.zip' | wc -l)" -ne "$count" ]; then
    rm -rf "$dir"
    echo "making $count archives in $dir ..." >&2
    python3 "$here/make_corpus.py" "$dir" "$count"
fi

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# time_ms COMMAND...: runs it $runs times, prints the median wall time in ms.
time_ms() {
    times=""
    i=0
    while [ "$i" -lt "$runs" ]; do
        start=$(date +%s%N)
        "$@" >/dev/null
        times="$times $((($(date +%s%N) - start) / 1000))"
        i=$((i + 1))
    done
    printf '%s\n' $times | median | awk '{printf "%.1f", $1 / 1000}'
}
# field WAY N: the Nth figure of the driver's line for WAY.
field() { printf '%s\n' "$results" | awk -v way="$1" -v n="$2" '$1 == way {print $(n + 1)}'; }

ls -l "$dir" >/dev/null # warm the inode cache for everyone
ls_ms=$(time_ms ls -l "$dir")
find_ms=$(time_ms find "$dir" -maxdepth 1 -name '*.zip' -printf '%s %t\n')
results=$("$driver" "$dir" "$runs" 2>/dev/null)
window_ms=$(field window 1)
window_rows=$(field window 2)
bar_moves=$(field window 3)
model_ms=$(field model 1)
model_rows=$(field model 2)
listing_ms=$(field listing 1)

printf '\nscan of %d archives, median of %d runs (%s)\n' "$count" "$runs" "$(bench_machine)"
printf '%-44s %10s %8s\n' "what" "ms" "x ls -l"
row() { printf '%-44s %10s %8s\n' "$1" "$2" "$(awk -v a="$2" -v b="$ls_ms" 'BEGIN{printf "%.2f", a/b}')"; }
row "ls -l" "$ls_ms"
row "find -printf '%s %t'" "$find_ms"
row "Quarrow window refresh ($window_rows rows)" "$window_ms"
row "Quarrow listing + rows + model ($model_rows rows)" "$model_ms"
row "  of which the listing of names" "$listing_ms"
printf 'pop-up bar set %d times during one window scan\n' "$bar_moves"
awk -v a="$window_ms" -v b="$ls_ms" -v m="$bar_moves" 'BEGIN {
    printf "target (window within 3x of ls -l, the bar moving): %s\n", (a <= 3 * b && m > 0 ? "met" : "MISSED") }'

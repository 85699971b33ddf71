#!/usr/bin/env bash
# Scan of a directory of 10,000 archives into the file table (the real window, offscreen,
# and the listing + rows + model alone) against `ls -l` and `find -printf '%s %t'` of the
# same directory, in one run. Target: the window within 3x of `ls -l`.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
work="$repo/bench/work/scan"
build="$repo/build-window-bench"
runs="${RUNS:-7}"
count="${COUNT:-10000}"
dir="$work/archives-$count"

for tool in python3 cmake find ls; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
mkdir -p "$work"

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_PROJECT_INCLUDE="$here/attach.cmake" >/dev/null
cmake --build "$build" -j"$(nproc)" --target bench_scan >/dev/null
driver="$build/bench/scan/bench_scan"

if [ ! -d "$dir" ] || [ "$(find "$dir" -maxdepth 1 -name '*.zip' | wc -l)" -ne "$count" ]; then
    rm -rf "$dir"
    echo "making $count archives in $dir ..."
    python3 "$here/make_corpus.py" "$dir" "$count"
fi

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
time_ms() {  # runs "$@" $runs times, prints the median wall time in ms
    local times=() start
    for _ in $(seq "$runs"); do
        start=$(date +%s%N)
        "$@" >/dev/null
        times+=($(( ($(date +%s%N) - start) / 1000 )))
    done
    printf '%s\n' "${times[@]}" | median | awk '{printf "%.1f", $1 / 1000}'
}

ls -l "$dir" >/dev/null  # warm the inode cache for everyone
ls_ms=$(time_ms ls -l "$dir")
find_ms=$(time_ms find "$dir" -maxdepth 1 -name '*.zip' -printf '%s %t\n')
results="$("$driver" "$dir" "$runs" 2>/dev/null)"
read -r _ window_ms window_rows bar_moves < <(grep '^window' <<<"$results")
read -r _ model_ms model_rows _ < <(grep '^model' <<<"$results")
read -r _ listing_ms _ _ < <(grep '^listing' <<<"$results")

printf '\nscan of %d archives, median of %d runs\n' "$count" "$runs"
printf '%-44s %10s %8s\n' "what" "ms" "x ls -l"
row() { printf '%-44s %10s %8s\n' "$1" "$2" "$(awk -v a="$2" -v b="$ls_ms" 'BEGIN{printf "%.2f", a/b}')"; }
row "ls -l" "$ls_ms"
row "find -printf '%s %t'" "$find_ms"
row "Quarrow window refresh ($window_rows rows)" "$window_ms"
row "Quarrow listing + rows + model ($model_rows rows)" "$model_ms"
row "  of which the listing of names" "$listing_ms"
printf 'pop-up bar set %d times during one window scan\n' "$bar_moves"
awk -v a="$window_ms" -v b="$ls_ms" 'BEGIN{ if (a <= 3*b) print "target (window within 3x of ls -l): met"; else print "target (window within 3x of ls -l): MISSED" }'

#!/bin/sh
# The test of one archive of very many small entries (100,000 and 1,000,000), beside
# `unzip -tqq` of the same archive in one run: time (median of REPEAT), peak memory (the
# largest of the runs) and the verdict each gave; and one hard link of the 100,000-entry
# archive per core tested on every core (its peak < 64 MB + 16 MB per worker). These are the
# "many entries" rows of bench/targets/run.sh, alone: a minute instead of a quarter of an hour.
#
# Usage: bench/targets/many.sh [OTHER-CLI]
#   OTHER-CLI    another quarrow-cli (an older build, say) measured in the same run, row for row
#   REPEAT=<n>   runs of each measurement (default 5); the runs of the tools are interleaved
#   BUILD=<dir>  the build directory (default the repository's build/)
# Inputs: bench/work/targets/many.zip and many1m.zip (seeded, made once, shared with run.sh).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
repeat=${REPEAT:-5}
other=${1:-}
. "$root/bench/common.sh"

bench_deps unzip time python3
bench_build quarrow-cli
cli="$build/bin/quarrow-cli"
mkdir -p "$root/bench/work/targets"
many="$root/bench/work/targets/many.zip"
many1m="$root/bench/work/targets/many1m.zip"
python3 "$here/make_many.py" "$many"
python3 "$here/make_many.py" "$many1m" --entries 1000000

# Beside the archives: the links must be on their file system.
scratch=$(mktemp -d "$root/bench/work/targets/many-scratch.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/cfg" "$scratch/workdir" "$scratch/manies"
cores=$(nproc)
i=0
while [ "$i" -lt "$cores" ]; do i=$((i + 1)); ln "$many" "$scratch/manies/many$i.zip"; done
printf '%s\r\n\r\n\r\n%s\r\n' "$scratch/workdir" "$scratch" >"$scratch/cfg/quarrow.cfg"
cat "$many" "$many1m" >/dev/null

# run NAME COMMAND...: one timed run, appended to $scratch/NAME as "seconds peak-KB exit".
run() {
    name=$1
    shift
    start=$(date +%s%N)
    rc=0
    /usr/bin/time -f "%M" -o "$scratch/time" "$@" >"$scratch/out.$name" 2>&1 </dev/null || rc=$?
    end=$(date +%s%N)
    echo "$(awk -v ns=$((end - start)) 'BEGIN { printf "%.4f", ns / 1e9 }') $(tail -n 1 "$scratch/time") $rc" >>"$scratch/$name"
}
# figure NAME: "median-seconds largest-peak-MB exit-code".
figure() {
    sort -n "$scratch/$1" | awk '{ t[NR] = $1; if ($2 > m) m = $2; rc = $3 }
        END { printf "%s %.1f %s\n", t[int((NR + 1) / 2)], m / 1024, rc }'
}

echo "measuring, $repeat runs of each; $(bench_machine)" >&2
i=0
while [ "$i" -lt "$repeat" ]; do
    for size in 100k 1m; do
        archive=$many
        [ "$size" = 1m ] && archive=$many1m
        run "q$size" "$cli" --config-dir "$scratch/cfg" test "$archive"
        [ -z "$other" ] || run "o$size" "$other" --config-dir "$scratch/cfg" test "$archive"
        run "u$size" unzip -tqq "$archive"
    done
    run qall sh -c 'cd "$1" && shift && exec "$@" *.zip' sh "$scratch/manies" "$cli" --config-dir "$scratch/cfg" test
    [ -z "$other" ] || run oall sh -c 'cd "$1" && shift && exec "$@" *.zip' sh "$scratch/manies" "$other" --config-dir "$scratch/cfg" test
    i=$((i + 1))
done

line() { printf '%-32s | %-24s | %-24s | %-22s | %s\n' "$@"; }
echo
echo "Many entries: median of $repeat; $(bench_machine)."
line "work" "Quarrow (exit code)" "unzip -tqq (exit code)" "ratio" "peak target"
line "----" "-------------------" "----------------------" "-----" "-----------"
for size in 100k 1m; do
    limit=16
    label="test of 100,000 entries"
    [ "$size" = 1m ] && limit=64 && label="test of 1,000,000 entries"
    set -- $(figure "u$size")
    us=$1 umb=$2 urc=$3
    for who in q o; do
        [ "$who" = o ] && [ -z "$other" ] && continue
        set -- $(figure "$who$size")
        name=$label
        [ "$who" = o ] && name="  the other quarrow-cli"
        ratio=$(awk -v s="$1" -v u="$us" 'BEGIN { printf "%.3fx <= 1.0x: %s", s / u, s <= u ? "met" : "not met" }')
        peak=$(awk -v m="$2" -v l="$limit" 'BEGIN { print (m <= l ? "met" : "not met") }')
        line "$name" "$1 s, $2 MB ($3)" "$us s, $umb MB ($urc)" "$ratio" "<= $limit MB: $peak"
    done
done
limit=$((64 + 16 * cores))
for who in q o; do
    [ "$who" = o ] && [ -z "$other" ] && continue
    set -- $(figure "${who}all")
    name="$cores x 100,000 entries, all cores"
    [ "$who" = o ] && name="  the other quarrow-cli"
    line "$name" "$1 s, $2 MB ($3)" "-" "-" "< $limit MB: $(awk -v m="$2" -v l="$limit" 'BEGIN { print (m < l ? "met" : "not met") }')"
done

#!/bin/sh
# The zip engine beside Info-ZIP and 7-Zip, in one run, with the time and peak memory of
# each: testing a corpus of release archives, listing a 10,000-entry archive and extracting
# file_id.diz from it, and removing an entry, replacing the comment and adding a 1 KB file
# on a 100 MB archive (each on a fresh copy, every change through a temporary file).
#
# Usage: bench/engine/run.sh
#   REPEAT=<n>   rounds of every measurement, the median time is shown (default 5)
#   COUNT=<n>    release archives in the corpus (default 300)
#   BUILD=<dir>  the build directory (default the repository's build/)
# The corpus is built once under bench/work/engine (seeded; the same bytes every time).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
repeat=${REPEAT:-5}
count=${COUNT:-300}
. "$root/bench/common.sh"

bench_deps 7zip zip unzip time python3
bench_build bench-engine
driver="$build/bench/engine/bench-engine"

work="$root/bench/work/engine"
corpus="$work/corpus"
python3 "$here/make_corpus.py" "$corpus" --count "$count"
scratch="$work/scratch"
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT

# Every tool meets a warm page cache.
cat "$corpus"/releases/*.zip "$corpus"/big.zip "$corpus"/medium.zip >/dev/null

timing="$scratch/time.txt"
results="$scratch/results"
mkdir -p "$results" "$scratch/out"

# run NAME PREPARE INPUT COMMAND...: PREPARE (untimed, then sync so that no tool pays for
# another's dirty pages), then COMMAND with INPUT as its standard input; appends the wall
# time in seconds and the peak resident memory in KB to results/NAME. A failing command is
# recorded as failed.
run() {
    name=$1
    prepare=$2
    input=$3
    shift 3
    eval "$prepare"
    sync
    start=$(date +%s%N)
    if /usr/bin/time -f "%M" -o "$timing" "$@" <"$input" >"$scratch/out.txt" 2>&1; then
        end=$(date +%s%N)
        echo "$(( (end - start) / 1000 )) $(tail -n 1 "$timing")" >>"$results/$name"
    else
        echo "FAILED: $*" >&2
        cat "$scratch/out.txt" >&2
        echo "failed" >>"$results/$name"
    fi
}

fresh='cp "$corpus/medium.zip" "$scratch/w.zip"'
none=':'
null=/dev/null
# Rounds of every measurement in turn, so that the machine's other load falls on all alike.
echo "measuring: $repeat rounds; each figure is the median time and the largest peak" >&2
round=0
while [ "$round" -lt "$repeat" ]; do
    run test_q "$none" $null "$driver" test "$corpus/releases"
    run test_u "$none" $null unzip -tqq "$corpus/releases/*.zip"
    run test_7 "$none" $null 7zz t -bd -an "-ai!$corpus/releases/*.zip"
    run verify_q "$none" $null "$driver" verify "$corpus/releases"

    run list_q "$none" $null "$driver" list "$corpus/big.zip"
    run list_u "$none" $null unzip -l "$corpus/big.zip"
    run extract_q "$none" $null "$driver" extract "$corpus/big.zip" file_id.diz "$scratch/out"
    run extract_u "$none" $null unzip -p "$corpus/big.zip" file_id.diz

    run remove_q "$fresh" $null "$driver" remove "$scratch/w.zip" extras/readme.old
    run remove_z "$fresh" $null zip -q -d "$scratch/w.zip" extras/readme.old
    run comment_q "$fresh" $null "$driver" comment "$scratch/w.zip" "$corpus/comment.txt"
    run comment_z "$fresh" "$corpus/comment.txt" zip -q -z "$scratch/w.zip"
    run add_q "$fresh" $null "$driver" add "$scratch/w.zip" "$corpus/add1k.txt"
    run add_zu "$fresh" $null zip -q -j -u "$scratch/w.zip" "$corpus/add1k.txt"
    run add_zg "$fresh" $null zip -q -j -g "$scratch/w.zip" "$corpus/add1k.txt"
    run copy "$none" $null cp "$corpus/medium.zip" "$scratch/copy.zip"
    round=$((round + 1))
    echo "  round $round of $repeat" >&2
done
for name in $(ls "$results"); do
    set -- $(bench_figure "$name")
    eval "${name}_s=$1; ${name}_mb=$2"
done

# The last change is checked by a second reader, so that a fast wrong result cannot pass.
cp "$corpus/medium.zip" "$scratch/w.zip"
"$driver" remove "$scratch/w.zip" extras/readme.old >/dev/null
"$driver" comment "$scratch/w.zip" "$corpus/comment.txt" >/dev/null
"$driver" add "$scratch/w.zip" "$corpus/add1k.txt" >/dev/null
unzip -tqq "$scratch/w.zip" >/dev/null || echo "WARNING: unzip -t rejects the changed archive" >&2

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0 && a != "failed") printf "%.2fx", a / b; else print "-" }'; }
sum() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a + b }'; }
# target A B LIMIT [PEAK_MB PEAK_LIMIT_MB]: the ratio A / B beside its limit, and the verdict.
target() {
    awk -v a="$1" -v b="$2" -v l="$3" -v m="${4:-0}" -v ml="${5:-0}" 'BEGIN {
        if (a == "failed" || b <= 0) { printf "- (<= %.2fx) MISSED\n", l; exit }
        ok = a / b <= l && (ml == 0 || m < ml)
        printf "%.2fx (<= %.2fx%s) %s\n", a / b, l, (ml ? sprintf(", < %d MB", ml) : ""), (ok ? "met" : "MISSED") }'
}

n=$(ls "$corpus"/releases/*.zip | wc -l)
mb=$(du -sm "$corpus/releases" | cut -f1)
big=$(du -sm "$corpus/big.zip" | cut -f1)
med=$(du -sm "$corpus/medium.zip" | cut -f1)
line() { printf '%-44s %-20s %-26s %-20s %s\n' "$@"; }
echo
echo "Engine benchmark ($(bench_machine); time in seconds, peak resident memory in MB)"
line "operation" "Quarrow" "Info-ZIP" "7-Zip" "Quarrow / Info-ZIP (target)"
line "test $n archives ($mb MB)" "$test_q_s s ${test_q_mb} MB" "unzip -tqq $test_u_s s ${test_u_mb} MB" \
    "$test_7_s s ${test_7_mb} MB" "$(target "$test_q_s" "$test_u_s" 0.6 "$test_q_mb" 64)"
line "  test and verify (as the Test command)" "$verify_q_s s ${verify_q_mb} MB" "" "" \
    "$(ratio "$verify_q_s" "$test_u_s")"
line "list big.zip ($big MB, 10,000 entries)" "$list_q_s s ${list_q_mb} MB" "unzip -l $list_u_s s ${list_u_mb} MB" "" \
    "$(ratio "$list_q_s" "$list_u_s")"
line "extract file_id.diz from big.zip" "$extract_q_s s ${extract_q_mb} MB" "unzip -p $extract_u_s s ${extract_u_mb} MB" "" \
    "$(ratio "$extract_q_s" "$extract_u_s")"
line "  list + extract" "$(sum "$list_q_s" "$extract_q_s") s" "$(sum "$list_u_s" "$extract_u_s") s" "" \
    "$(target "$(sum "$list_q_s" "$extract_q_s")" "$(sum "$list_u_s" "$extract_u_s")" 1.5)"
line "remove one entry ($med MB archive)" "$remove_q_s s ${remove_q_mb} MB" "zip -d $remove_z_s s ${remove_z_mb} MB" "" \
    "$(target "$remove_q_s" "$remove_z_s" 1.0)"
line "replace the comment ($med MB archive)" "$comment_q_s s ${comment_q_mb} MB" "zip -z $comment_z_s s ${comment_z_mb} MB" "" \
    "$(target "$comment_q_s" "$comment_z_s" 1.0)"
line "add a 1 KB file ($med MB archive)" "$add_q_s s ${add_q_mb} MB" "zip -u $add_zu_s s ${add_zu_mb} MB" "" \
    "$(target "$add_q_s" "$add_zu_s" 1.0)"
line "" "" "zip -g $add_zg_s s (in place)" "" ""
line "cp of the $med MB archive, for scale" "" "cp $copy_s s" "" ""

#!/bin/sh
# The release check of 1,000 archives (quarrow-cli check) beside a plain quarrow-cli test of
# the same archives, as whole processes: checking must add at most 20 % to testing. Also
# shown: the check with an SFV file in the directory and with a catalogue to look up, which
# read every archive's bytes once more (CRC-32, SHA-256).
#
# Usage: bench/checks/run.sh
#   REPEAT=<n>   runs of each measurement, the median time is shown (default 3)
#   COUNT=<n>    archives in the directory (default 1000)
#   BUILD=<dir>  the build directory (default the repository's build/)
# The directory is seeded and made once under bench/work/checks.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
repeat=${REPEAT:-3}
count=${COUNT:-1000}
. "$root/bench/common.sh"

bench_deps time python3
bench_build quarrow-cli
cli="$build/bin/quarrow-cli"

corpus="$root/bench/work/checks/releases"
python3 "$here/make_corpus.py" "$corpus" --count "$count"
scratch=$(mktemp -d /tmp/quarrow-bench-checks.XXXXXX)
trap 'rm -rf "$scratch"; rm -f "$corpus/releases.sfv"' EXIT
mkdir -p "$scratch/cfg"
printf 'GRP.NFO\r\n' >"$scratch/cfg/nfo.cfg"
cat "$corpus"/*.zip >/dev/null

timing="$scratch/time.txt"
# measure NAME COMMAND...: $repeat runs; NAME_s is the median seconds, NAME_cpu the median
# CPU seconds (user + system: steadier than the clock on a shared machine), NAME_mb the largest
# peak RSS in MB, NAME_rc the last exit status, the output of the last run in $scratch/NAME.out.
measure() {
    name=$1
    shift
    runs=""
    cpus=""
    peak=0
    i=0
    while [ "$i" -lt "$repeat" ]; do
        rc=0
        /usr/bin/time -f "%e %M %U %S" -o "$timing" "$@" >"$scratch/$name.out" 2>"$scratch/$name.err" </dev/null || rc=$?
        secs=$(tail -n 1 "$timing" | cut -d' ' -f1)
        kb=$(tail -n 1 "$timing" | cut -d' ' -f2)
        runs="$runs $secs"
        cpus="$cpus $(tail -n 1 "$timing" | awk '{ printf "%.2f", $3 + $4 }')"
        [ "$kb" -gt "$peak" ] && peak=$kb
        i=$((i + 1))
    done
    median=$(printf '%s\n' $runs | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
    cpu=$(printf '%s\n' $cpus | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
    eval "${name}_cpu=$cpu; ${name}_s=$median; ${name}_mb=$(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }'); ${name}_rc=$rc"
}

set -- "$corpus"/*.zip
echo "$# archives, $(du -sm "$corpus" | cut -f1) MB; $(bench_machine)"

measure test "$cli" --config-dir "$scratch/cfg" test "$@"
measure check "$cli" --config-dir "$scratch/cfg" check --json "$@"
# The same work on one worker each: what the check adds to the test, whatever either spreads.
measure test1 "$cli" --config-dir "$scratch/cfg" --jobs 1 test "$@"
measure check1 "$cli" --config-dir "$scratch/cfg" --jobs 1 check --json "$@"

# The check must have read every archive and found nothing wrong with a complete corpus.
lines=$(wc -l <"$scratch/check.out")
findings=$(grep -c '"kind"' "$scratch/check.out" || true)
sets=$(grep -c '^{"set"' "$scratch/check.out" || true)

"$cli" sfv --create "$corpus/releases.sfv" "$@" >/dev/null
measure check_sfv "$cli" --config-dir "$scratch/cfg" check "$@"
rm -f "$corpus/releases.sfv"
sfv_findings=$(grep -c '  ' "$scratch/check_sfv.out" || true)

"$cli" catalog --catalog "$scratch/cat.sqlite" add "$corpus/grp-t000d01.zip" >/dev/null
measure check_cat "$cli" --config-dir "$scratch/cfg" check --catalog "$scratch/cat.sqlite" "$@"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
row() { printf '%-44s %8s %8s %8s %7s %7s %s\n' "$@"; }
row measurement seconds "cpu s" "peak MB" ratio "cpu r" exit
row "quarrow-cli test" "$test_s" "$test_cpu" "$test_mb" 1.00 1.00 "$test_rc"
row "quarrow-cli check --json" "$check_s" "$check_cpu" "$check_mb" "$(ratio "$check_s" "$test_s")" "$(ratio "$check_cpu" "$test_cpu")" "$check_rc"
row "quarrow-cli --jobs 1 test" "$test1_s" "$test1_cpu" "$test1_mb" "$(ratio "$test1_s" "$test_s")" "$(ratio "$test1_cpu" "$test_cpu")" "$test1_rc"
row "quarrow-cli --jobs 1 check --json" "$check1_s" "$check1_cpu" "$check1_mb" "$(ratio "$check1_s" "$test_s")" "$(ratio "$check1_cpu" "$test_cpu")" "$check1_rc"
row "quarrow-cli check, an SFV in the directory" "$check_sfv_s" "$check_sfv_cpu" "$check_sfv_mb" "$(ratio "$check_sfv_s" "$test_s")" "$(ratio "$check_sfv_cpu" "$test_cpu")" "$check_sfv_rc"
row "quarrow-cli check --catalog" "$check_cat_s" "$check_cat_cpu" "$check_cat_mb" "$(ratio "$check_cat_s" "$test_s")" "$(ratio "$check_cat_cpu" "$test_cpu")" "$check_cat_rc"
echo "check: $lines lines ($sets sets), $findings findings (expected: $# archives + $(( $# / 10 )) sets, 0 findings);"
echo "check with the SFV file: $sfv_findings findings (expected 0)"
echo "catalogue: $(grep -c 'already released' "$scratch/check_cat.out" || true) archive found in it (expected 1)"
awk -v a="$check_s" -v b="$test_s" -v c="$check_cpu" -v d="$test_cpu" 'BEGIN { r = a / b; q = c / d
    printf "target: check <= 1.20 x test: %s (clock %.2f, cpu %.2f)\n", (r <= 1.2 ? "met" : "NOT met"), r, q }'
awk -v a="$check1_s" -v b="$test1_s" -v c="$check1_cpu" -v d="$test1_cpu" 'BEGIN { r = a / b; q = c / d
    printf "on one worker each: check <= 1.20 x test: %s (clock %.2f, cpu %.2f)\n", (r <= 1.2 ? "met" : "NOT met"), r, q }'

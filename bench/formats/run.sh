#!/bin/sh
# The other formats beside 7-Zip, in one run, with the time and peak memory of each: testing
# 100 7z archives and 100 RAR archives through the program's engine (bench-engine test, which
# picks libarchive by each archive's signature) and with `7zz t`.
#
# Usage: bench/formats/run.sh
#   REPEAT=<n>   rounds of every measurement, the median time is shown (default 5)
#   COUNT=<n>    archives of each format (default 100)
#   BUILD=<dir>  the build directory (default the repository's build/)
# The corpus is made once under bench/work/formats (seeded). The RAR archives are copies of
# the tests' RAR fixtures (tests/data/rar: small, a few KB), since no free program writes RAR.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
repeat=${REPEAT:-5}
count=${COUNT:-100}
. "$root/bench/common.sh"

bench_deps 7zip time python3
bench_build bench-engine
driver="$build/bench/engine/bench-engine"

work="$root/bench/work/formats"
corpus="$work/corpus"
python3 "$here/make_corpus.py" "$corpus" --count "$count" --rar-fixtures "$root/tests/data/rar"
scratch=$(mktemp -d /tmp/quarrow-bench-formats.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
results="$scratch/results"
mkdir -p "$results"
timing="$scratch/time.txt"
cat "$corpus"/7z/*.7z "$corpus"/rar/*.rar >/dev/null


echo "measuring: $repeat rounds; each figure is the median time and the largest peak" >&2
round=0
while [ "$round" -lt "$repeat" ]; do
    bench_run q7 "$driver" test "$corpus"/7z/*.7z
    bench_run z7 7zz t -bd -an "-ai!$corpus/7z/*.7z"
    bench_run qrar "$driver" test "$corpus"/rar/*.rar
    bench_run zrar 7zz t -bd -an "-ai!$corpus/rar/*.rar"
    round=$((round + 1))
    echo "  round $round of $repeat" >&2
done
for name in q7 z7 qrar zrar; do
    set -- $(bench_figure "$name")
    eval "${name}_s=$1; ${name}_mb=$2"
done

# What each reader said, so that a fast wrong verdict cannot pass.
q7_says=$(tail -n 1 "$scratch/q7.out" | cut -d";" -f1)
qrar_says=$(tail -n 1 "$scratch/qrar.out" | cut -d";" -f1)
z7_says=$(grep -E "^(Everything is Ok|Archives with Errors|Can't open)" "$scratch/z7.out" | head -n 1)
zrar_says=$(grep -E "^(Everything is Ok|Archives with Errors|Can't open|ERRORS|Unsupported)" "$scratch/zrar.out" | tr '\n' ' ' | cut -c1-60)
[ -n "$zrar_says" ] || zrar_says=$(tail -n 3 "$scratch/zrar.out" | tr '\n' ' ' | cut -c1-60)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0 && a != "failed" && b != "failed") printf "%.2fx", a / b; else print "-" }'; }
mb7=$(du -sm "$corpus/7z" | cut -f1)
kbrar=$(du -sk "$corpus/rar" | cut -f1)
line() { printf '%-34s %-22s %-22s %-8s %s\n' "$@"; }
echo
echo "Formats benchmark ($(bench_machine); time in seconds, peak resident memory in MB)"
line "operation" "Quarrow" "7zz t" "ratio" "verdicts"
line "test $count 7z archives ($mb7 MB)" "$q7_s s ${q7_mb} MB" "$z7_s s ${z7_mb} MB" "$(ratio "$q7_s" "$z7_s")" \
    "Quarrow: $q7_says; 7zz: $z7_says"
line "test $count RAR archives ($kbrar KB)" "$qrar_s s ${qrar_mb} MB" "$zrar_s s ${zrar_mb} MB" "$(ratio "$qrar_s" "$zrar_s")" \
    "Quarrow: $qrar_says; 7zz: $zrar_says"

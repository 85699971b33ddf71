#!/bin/sh
# Processing a corpus of release archives: Quarrow's process operation (test, verify, list,
# remove the unwanted entries, replace the comment, add a random-named NFO) beside the same
# work done per archive with Info-ZIP (unzip -t, zip -d, zip -z, zip -g), in one run.
#
# Usage: bench/batch/run.sh
#   The corpus is the engine benchmark's release archives (bench/engine/make_corpus.py, built
#   once under bench/work/engine/corpus, COUNT archives, default 300).
#   CORPUS=<dir>   process the archives of that directory instead; they are copied, never
#                  changed.
#   WORK=<dir>     where copies and results go (default: a temporary directory, removed).
#   BUILD=<dir>    the build directory (default the repository's build/)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
count=${COUNT:-300}
. "$root/bench/common.sh"

bench_deps zip unzip python3 time
bench_build bench-batch
driver="$build/bench/batch/bench-batch"

if [ -n "${WORK:-}" ]; then
    work=$WORK
    mkdir -p "$work"
else
    work=$(mktemp -d /tmp/quarrow-batch-bench.XXXXXX)
    trap 'rm -rf "$work"' EXIT
fi
# The junk names the engine corpus carries.
junk="Thumbs.db www.example-board.url desktop.ini"
if [ -n "${CORPUS:-}" ]; then
    corpus=$CORPUS
else
    python3 "$root/bench/engine/make_corpus.py" "$root/bench/work/engine/corpus" --count "$count"
    corpus="$root/bench/work/engine/corpus/releases"
fi

printf '\311\315\315\315\315\273 released by \262\261\260 QUARROW \260\261\262\r\n\310\315\315\315\315\274\r\n' >"$work/comment.txt"
printf '\333\333 bench release \333\333\r\n' >"$work/bench.nfo"

fresh() {
    rm -rf "$work/$1" "$work/$1-work"
    mkdir -p "$work/$1" "$work/$1-work"
    find "$corpus" -maxdepth 1 -iname '*.zip' -exec cp {} "$work/$1/" \;
    sync
}

n=$(find "$corpus" -maxdepth 1 -iname '*.zip' | wc -l)
bytes=$(find "$corpus" -maxdepth 1 -iname '*.zip' -printf '%s\n' | awk '{s+=$1} END {print s}')

# Quarrow
fresh quarrow
# shellcheck disable=SC2086
/usr/bin/time -f '%e %M' -o "$work/quarrow.time" \
    "$driver" "$work/quarrow" "$work/quarrow-work" "$work/bench.nfo" "$work/comment.txt" \
    $junk >"$work/quarrow.out" 2>"$work/quarrow.err"

# Info-ZIP, archive by archive
fresh infozip
cat >"$work/infozip.sh" <<'SH'
set -uf
cd "$1"
# Whole names in any folder, letter case ignored, as Quarrow's shitlist matches them.
patterns=""
for j in $JUNK; do
    p=$(printf '%s' "$j" | sed 's/[A-Za-z]/[\U&\L&]/g')
    patterns="$patterns $p */$p"
done
i=0
for a in $(ls); do
    [ -f "$a" ] || continue
    i=$((i + 1))
    unzip -tqq "$a" >/dev/null 2>&1
    zip -q -d "$a" $patterns >/dev/null 2>&1
    zip -q -z "$a" <"$2/comment.txt" >/dev/null 2>&1
    nfo="$1-work/bench$(printf '%02d' $((i % 100))).nfo"
    cp "$2/bench.nfo" "$nfo"
    zip -q -g -j "$a" "$nfo" >/dev/null 2>&1
done
SH
JUNK="$junk" /usr/bin/time -f '%e %M' -o "$work/infozip.time" \
    sh "$work/infozip.sh" "$work/infozip" "$work"

check() {
    ok=0
    for a in "$work/$1"/*; do
        unzip -tqq "$a" >/dev/null 2>&1 && ok=$((ok + 1))
    done
    echo "$ok"
}
q_ok=$(check quarrow)
i_ok=$(check infozip)
junk_re="(^|/)($(printf '%s' "$junk" | sed 's/\./\\./g; s/ /|/g'))\$"
leftover() {
    for a in "$work/$1"/*; do unzip -Z1 "$a"; done | grep -ciE "$junk_re" || true
}
q_junk=$(leftover quarrow)
i_junk=$(leftover infozip)
nfos() {
    for a in "$work/$1"/*; do unzip -Z1 "$a"; done | grep -ciE '^bench[0-9]*\.nfo$' || true
}
q_nfo=$(nfos quarrow)
i_nfo=$(nfos infozip)

read -r q_s q_kb <"$work/quarrow.time"
read -r i_s i_kb <"$work/infozip.time"
gap=$(sed -n 's/.*longest_gap_ms \([0-9]*\).*/\1/p' "$work/quarrow.out")
msgs=$(sed -n 's/.*messages \([0-9]*\).*/\1/p' "$work/quarrow.out")

echo
echo "Processing $n archives, $((bytes / 1048576)) MB ($(bench_machine); each tool runs on one)"
echo "junk removed: $junk"
printf '%-34s %10s %12s %12s %14s %12s %8s\n' "" "seconds" "ms/archive" "peak MB" "pass unzip -t" "junk left" "NFOs"
printf '%-34s %10s %12s %12s %14s %12s %8s\n' "Quarrow process (driver)" "$q_s" \
    "$(awk -v s="$q_s" -v n="$n" 'BEGIN {printf "%.1f", s * 1000 / n}')" \
    "$(awk -v k="$q_kb" 'BEGIN {printf "%.1f", k / 1024}')" "$q_ok/$n" "$q_junk" "$q_nfo"
printf '%-34s %10s %12s %12s %14s %12s %8s\n' "unzip -t, zip -d, zip -z, zip -g" "$i_s" \
    "$(awk -v s="$i_s" -v n="$n" 'BEGIN {printf "%.1f", s * 1000 / n}')" \
    "$(awk -v k="$i_kb" 'BEGIN {printf "%.1f", k / 1024}')" "$i_ok/$n" "$i_junk" "$i_nfo"
echo "ratio Quarrow / Info-ZIP: $(awk -v q="$q_s" -v i="$i_s" 'BEGIN {printf "%.2f", q / i}')"
echo "longest stretch without a chance to take the Abort click: ${gap} ms; message lines: ${msgs}"

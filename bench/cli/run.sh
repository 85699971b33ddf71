#!/bin/sh
# The whole program, as a release preparer runs it from a script (quarrow-cli), beside the
# shell loops of Info-ZIP commands that do the same work, in one run, with time and peak
# memory: testing the release corpus, processing it (test, remove the junk entries, replace
# the comment, add an NFO), and previewing the 10,000-entry archive.
#
# Usage: bench/cli/run.sh
#   REPEAT=<n>   runs of each measurement, the median time is shown (default 3)
#   COUNT=<n>    release archives in the corpus (default 300)
#   BUILD=<dir>  the build directory (default the repository's build/)
# The corpus is bench/engine's (seeded; built once under bench/work/engine).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
repeat=${REPEAT:-3}
count=${COUNT:-300}
. "$root/bench/common.sh"

bench_deps 7zip zip unzip time python3
bench_build quarrow-cli
cli="$build/bin/quarrow-cli"

corpus="$root/bench/work/engine/corpus"
python3 "$root/bench/engine/make_corpus.py" "$corpus" --count "$count"
scratch="$root/bench/work/cli"
rm -rf "$scratch"
mkdir -p "$scratch/cfg" "$scratch/workdir"
trap 'rm -rf "$scratch"' EXIT

# A configuration of its own: the junk the corpus carries on the shitlist, its CP437 comment,
# an NFO of ours added to every archive.
printf 'bench release nfo\r\n' >"$scratch/ours.nfo"
{
    printf '%s\r\n%s\r\n%s\r\n%s\r\n' "$scratch/workdir" "$corpus/comment.txt" "$scratch/ours.nfo" "$scratch"
    printf ' 0 \r\n 0 \r\n 0 \r\n 0 \r\n 2 \r\n 0 \r\n'
} >"$scratch/cfg/quarrow.cfg"
printf 'release.nfo\r\n' >"$scratch/cfg/nfo.cfg"
printf 'THUMBS.DB\r\nDESKTOP.INI\r\nWWW.EXAMPLE-BOARD.URL\r\n' >"$scratch/cfg/shitlist.cfg"
: >"$scratch/cfg/paths.cfg"

cat "$corpus"/releases/*.zip "$corpus"/big.zip >/dev/null

timing="$scratch/time.txt"
# measure NAME PREPARE COMMAND...: PREPARE untimed, then COMMAND, $repeat times; sets
# NAME_s (median seconds) and NAME_mb (largest peak RSS in MB). Exit codes are not judged
# here (a bad archive is a result, not a failure of the tool); the results are checked below.
measure() {
    name=$1
    prepare=$2
    shift 2
    runs=""
    peak=0
    i=0
    while [ "$i" -lt "$repeat" ]; do
        eval "$prepare"
        /usr/bin/time -f "%e %M" -o "$timing" "$@" >"$scratch/out.txt" 2>&1 </dev/null || true
        # time(1) puts "Command exited with non-zero status" first when the command fails.
        secs=$(tail -n 1 "$timing" | cut -d' ' -f1)
        kb=$(tail -n 1 "$timing" | cut -d' ' -f2)
        runs="$runs $secs"
        [ "$kb" -gt "$peak" ] && peak=$kb
        i=$((i + 1))
    done
    median=$(printf '%s\n' $runs | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
    eval "${name}_s=$median; ${name}_mb=$(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')"
}

fresh='rm -rf "$scratch/rel"; cp -r "$corpus/releases" "$scratch/rel"'
none=':'

# The Info-ZIP way of processing one archive: test, remove the junk, set the comment, add.
cat >"$scratch/process.sh" <<'SH'
#!/bin/sh
comment=$1 nfo=$2
shift 2
for f; do
    unzip -tqq "$f" >/dev/null
    zip -q -d "$f" Thumbs.db '*desktop.ini' www.example-board.url
    zip -q -z "$f" <"$comment"
    zip -q -j -g "$f" "$nfo"
done
SH
chmod +x "$scratch/process.sh"

echo "measuring (each figure the median of $repeat runs)..." >&2
measure test_q "$none" "$cli" --config-dir "$scratch/cfg" test $(ls "$corpus"/releases/*.zip)
measure test_u "$none" sh -c 'for f; do unzip -tqq "$f"; done' sh $(ls "$corpus"/releases/*.zip)
measure test_7 "$none" 7zz t -bd -an "-ai!$corpus/releases/*.zip"
measure process_q "$fresh" sh -c 'cd "$1" && shift && exec "$@" *.zip' sh "$scratch/rel" "$cli" --config-dir "$scratch/cfg" process
measure process_z "$fresh" sh -c 'cd "$1" && exec "$2" "$3" "$4" *.zip' sh "$scratch/rel" "$scratch/process.sh" "$corpus/comment.txt" "$scratch/ours.nfo"
measure preview_q "$none" "$cli" --config-dir "$scratch/cfg" preview "$corpus/big.zip"
measure preview_u "$none" sh -c 'unzip -l "$1" >/dev/null; unzip -p "$1" file_id.diz >/dev/null; unzip -p "$1" release.nfo >/dev/null 2>&1; true' sh "$corpus/big.zip"

# The processed archives are checked by a second reader, so that a fast wrong result
# cannot pass.
eval "$fresh"
(cd "$scratch/rel" && "$cli" --config-dir "$scratch/cfg" process *.zip >/dev/null 2>&1) || true
bad=0
for f in "$scratch"/rel/*.zip; do
    unzip -tqq "$f" >/dev/null 2>&1 || bad=$((bad + 1))
    unzip -l "$f" | grep -q -i 'thumbs.db' && bad=$((bad + 1))
    unzip -l "$f" | grep -q 'ours.nfo' || bad=$((bad + 1))
done
[ "$bad" -eq 0 ] || echo "WARNING: $bad problems in the processed archives" >&2

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "-" }'; }
n=$(ls "$corpus"/releases/*.zip | wc -l)
mb=$(du -sm "$corpus/releases" | cut -f1)
line() { printf '%-40s %-22s %-30s %-22s %s\n' "$@"; }
echo
echo "Whole program from a script ($(bench_machine); time in seconds, peak resident memory in MB)"
line "work" "quarrow-cli" "Info-ZIP" "7-Zip" "quarrow-cli / Info-ZIP"
line "test $n archives ($mb MB)" "$test_q_s s ${test_q_mb} MB" "unzip -tqq each $test_u_s s ${test_u_mb} MB" \
    "$test_7_s s ${test_7_mb} MB" "$(ratio "$test_q_s" "$test_u_s")"
line "process $n archives" "$process_q_s s ${process_q_mb} MB" "unzip -t, zip -d/-z/-g $process_z_s s" "" \
    "$(ratio "$process_q_s" "$process_z_s")"
line "preview big.zip (10,000 entries)" "$preview_q_s s ${preview_q_mb} MB" "unzip -l + 2x -p $preview_u_s s" "" \
    "$(ratio "$preview_q_s" "$preview_u_s")"

#!/bin/sh
# Every speed and memory target of the batch runner and the one-pass engine, each beside its
# reference tool in one run: the figure, the reference, the ratio and "met" or "not met".
#
#   test N archives, all cores      quarrow-cli test     / `xargs -P cores unzip -tqq` (<= 0.30x)
#                                                        / one floor probe per core (<= 0.8x)
#   test N archives, one worker     quarrow-cli test     / the floor probe (<= 1.0x)
#   test of 100,000 / 1,000,000     quarrow-cli test     / unzip -tqq of it (<= 1.0x); peak
#   entries                                                <= 16 / 64 MB
#   tar.gz test                     quarrow-cli test     / bsdtar -xOf of it (<= 1.1x)
#   bzip2 ZIP test                  quarrow-cli test     / 7zz t of it (<= 1.2x)
#   quarrow-cli --help              the median of RUNS starts (<= 5 ms)
#   window first map                the median of RUNS starts of the main window on the batch's
#                                   directory until its first paint under Xvfb (<= 25 ms)
#   check N archives with SHA-256,  quarrow-cli check against a catalogue that holds them all
#   all cores                       (the SHA-256 of every archive taken) / the test (<= 1.2x)
#   catalog add N archives          quarrow-cli catalog add into a new catalogue / one
#                                   sha256sum over them (<= 0.2x)
#   process N archives, all cores   quarrow-cli process  / an Info-ZIP script (<= 0.10x);
#                                   bytes written / the batch's size (<= 1.05x)
#   process N archives, one worker  quarrow-cli process  / the Info-ZIP script (<= 0.45x)
#   TEST of 10,000 entries in the   from the click until the real window (offscreen) is idle
#   window, and of big.zip          again, the median of RUNS clicks in one window / the
#                                   median of RUNS quarrow-cli test processes (<= 1.3x each);
#                                   the window's whole process (its start-up included) for scale
#   comment, remove, add 1 KB       the engine on big.zip (1 GB) / cp of it (<= 1.2x each)
#   peak memory, test               largest peak of the test runs (< 64 MB + 16 MB per worker)
#   peak memory, 100,000 entries    quarrow-cli test of the 100,000-entry archive (< 80 MB: one worker)
#   peak memory, cores x 100,000    quarrow-cli test of one hard link of it per core, on every
#                                   core (< 64 MB + 16 MB per worker)
#   preview, 100,000 entries        peak of the click preview (< 40 MB)
#   the same into the table         into the real contents table (a widget, not shown): in
#                                   listing order, sorted by its "Name" heading (the archive's
#                                   own order) and by "Size" (another); time and peak, for scale
#   window during a batch           longest gap between repaints while TEST runs (<= 100 ms)
#   status of files after a batch   from the end of TEST until the window it opens is first
#                                   painted: of the 300 archives, and of big.zip (<= 100 ms)
#   abort latency                   "Abort" clicked during the window's TEST until the window is
#                                   idle: half-way inside big.zip with one worker, a quarter of
#                                   the way into the N-archive batch on every core (<= 200 ms each)
#
# The floor probe (bench-floor) maps each archive and inflates every entry whole with libdeflate,
# checking its CRC: no structure check, no progress, no listing; on all cores the probes are
# handed the archives one at a time, as the workers claim them. bench-floor-zlib, the same
# with zlib into one 256 KiB buffer, is printed beside it for scale.
#
# Usage: bench/targets/run.sh [--quick]
#   --quick (or QUICK=1)  30 archives, one run of each, the changes on medium.zip (100 MB):
#                         a few minutes instead of a quarter of an hour
#   REPEAT=<n>            runs of each measurement; the median time, the largest peak (default 3)
#   RUNS=<n>              TEST clicks inside one window, and quarrow-cli tests they are judged
#                         against, for the two window TEST rows (default 11)
#   COUNT=<n>             release archives of the corpus to use (default 300; at most 300)
#   BUILD=<dir>           the build directory (default the repository's build/)
#   BENCH_JOBS=<n>        parallel jobs of the build (default all cores)
# Inputs (seeded, made once, shared with bench/engine, bench/cli): bench/work/engine/corpus,
# bench/work/targets/many.zip and many10k.zip. Reference tools (unzip, zip, time, xargs) come from
# scripts/deps.sh.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
quick=${QUICK:-0}
[ "${1:-}" = "--quick" ] && quick=1
if [ "$quick" = 1 ]; then
    repeat=${REPEAT:-1}
    count=${COUNT:-30}
else
    repeat=${REPEAT:-3}
    count=${COUNT:-300}
fi
runs=${RUNS:-11}
. "$root/bench/common.sh"

bench_deps zip unzip time python3 7zip libarchive-tools xvfb
bench_build quarrow-cli bench-firstmap bench-floor bench-floor-zlib bench-engine bench-preview bench-preview-table bench-window
cli="$build/bin/quarrow-cli"
floor="$build/bench/targets/bench-floor"
floor_zlib="$build/bench/targets/bench-floor-zlib"
engine="$build/bench/engine/bench-engine"
preview="$build/bench/preview/bench-preview"
preview_table="$build/bench/preview/bench-preview-table"
window="$build/bench/targets/bench-window"
cores=$(nproc)

corpus="$root/bench/work/engine/corpus"
python3 "$root/bench/engine/make_corpus.py" "$corpus" --count 300
many="$root/bench/work/targets/many.zip"
mkdir -p "$root/bench/work/targets"
python3 "$here/make_many.py" "$many"
many10k="$root/bench/work/targets/many10k.zip"
python3 "$here/make_many.py" "$many10k" --entries 10000
many1m="$root/bench/work/targets/many1m.zip"
[ "$quick" = 1 ] || python3 "$here/make_many.py" "$many1m" --entries 1000000
# A tar.gz of text and a ZIP of bzip2 entries (Info-ZIP's -Z bzip2), 100 MB unpacked each.
tgz="$root/bench/work/targets/text.tar.gz"
bz2zip="$root/bench/work/targets/text-bzip2.zip"
if [ ! -f "$tgz" ] || [ ! -f "$bz2zip" ]; then
    texts="$root/bench/work/targets/texts"
    python3 "$here/make_texts.py" "$texts"
    rm -f "$tgz" "$bz2zip"
    (cd "$texts" && tar czf "$tgz" . && zip -q -r -Z bzip2 "$bz2zip" .)
    rm -rf "$texts"
fi
if [ "$quick" = 1 ]; then
    changed="$corpus/medium.zip"
else
    changed="$corpus/big.zip"
fi

scratch="$root/bench/work/targets/scratch"
rm -rf "$scratch"
mkdir -p "$scratch/cfg" "$scratch/cfg1" "$scratch/workdir" "$scratch/batch" "$scratch/one" "$scratch/ten" \
    "$scratch/out" "$scratch/manies"
trap 'rm -rf "$scratch"' EXIT
XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$scratch/runtime}
export XDG_RUNTIME_DIR
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# The batch: the first COUNT release archives, linked into a folder of their own (the window
# lists a whole folder); big.zip alone in another, the 10,000-entry archive in a third.
ls "$corpus"/releases/*.zip | head -n "$count" | while read -r f; do ln "$f" "$scratch/batch/"; done
ln "$corpus/big.zip" "$scratch/one/big.zip"
ln "$many10k" "$scratch/ten/many10k.zip"
# As many copies of the 100,000-entry archive as there are workers.
i=0
while [ "$i" -lt "$cores" ]; do i=$((i + 1)); ln "$many" "$scratch/manies/many$i.zip"; done
set -- "$scratch"/batch/*.zip
n=$#
batch_bytes=$(cat "$@" | wc -c)
batch_mb=$((batch_bytes / 1048576))

# A configuration of its own: the corpus's junk on the shitlist, its comment, an NFO of ours.
# cfg1 is the same with one worker (batch/jobs of quarrow.ini, and --jobs where the console
# takes it).
printf 'bench release nfo\r\n' >"$scratch/ours.nfo"
for c in cfg cfg1; do
    {
        printf '%s\r\n%s\r\n%s\r\n%s\r\n' "$scratch/workdir" "$corpus/comment.txt" "$scratch/ours.nfo" "$scratch"
        printf ' 0 \r\n 0 \r\n 0 \r\n 0 \r\n 2 \r\n 0 \r\n'
    } >"$scratch/$c/quarrow.cfg"
    printf 'release.nfo\r\n' >"$scratch/$c/nfo.cfg"
    printf 'THUMBS.DB\r\nDESKTOP.INI\r\nWWW.EXAMPLE-BOARD.URL\r\n' >"$scratch/$c/shitlist.cfg"
    : >"$scratch/$c/paths.cfg"
done
printf '[batch]\njobs=1\n' >"$scratch/cfg1/quarrow.ini"
one_worker=""
"$cli" --help 2>&1 | grep -q -- '--jobs' && one_worker="--jobs 1"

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

# Every tool meets a warm page cache.
cat "$@" "$corpus/big.zip" "$corpus/medium.zip" "$many" "$many10k" "$tgz" "$bz2zip" >/dev/null

# measure NAME PREPARE COMMAND...: PREPARE untimed (then sync, so that no run pays for
# another's dirty pages), then COMMAND, $repeat times. Sets NAME_s (median seconds), NAME_mb
# (largest peak RSS, MB), NAME_cpu (median CPU seconds / wall seconds: the cores used) and
# NAME_w (median bytes written). Exit codes are not judged here (a bad archive is a result);
# the outputs are checked below.
timing="$scratch/time.txt"
measure() {
    name=$1
    prepare=$2
    shift 2
    rows="$scratch/rows.$name"
    : >"$rows"
    i=0
    while [ "$i" -lt "$repeat" ]; do
        eval "$prepare"
        sync
        start=$(date +%s%N)
        /usr/bin/time -f "%U %S %M %O" -o "$timing" "$@" >"$scratch/out.$name" 2>&1 </dev/null || true
        end=$(date +%s%N)
        tail -n 1 "$timing" | awk -v ns=$((end - start)) '{ s = ns / 1e9; printf "%.4f %.2f %d %d\n", s, ($1 + $2) / (s > 0 ? s : 1), $3, $4 * 512 }' >>"$rows"
        i=$((i + 1))
    done
    eval "$(sort -n "$rows" | awk -v n="$name" '{ t[NR] = $1; c[NR] = $2; w[NR] = $4; if ($3 > m) m = $3 }
        END { k = int((NR + 1) / 2); printf "%s_s=%s; %s_cpu=%s; %s_w=%s; %s_mb=%.1f\n", n, t[k], n, c[k], n, w[k], n, m / 1024 }')"
}
# runs_of N NAME PREPARE COMMAND...: measure with N runs instead of $repeat.
runs_of() {
    saved_repeat=$repeat
    repeat=$1
    shift
    measure "$@"
    repeat=$saved_repeat
}

fresh='rm -rf "$scratch/rel"; mkdir "$scratch/rel"; cp "$scratch"/batch/*.zip "$scratch/rel/"'
copy='cp "$changed" "$scratch/w.zip"'
none=':'
chunk=$(((n + cores - 1) / cores))

echo "measuring $n archives ($batch_mb MB), $repeat run(s) of each; $(bench_machine)" >&2
measure test_all "$none" "$cli" --config-dir "$scratch/cfg" test "$@"
# Every archive is in the catalogue, so the check takes every SHA-256 (and finds each one).
"$cli" --config-dir "$scratch/cfg" catalog --catalog "$scratch/all.sqlite" add "$@" >/dev/null 2>&1 || true
measure check_all "$none" "$cli" --config-dir "$scratch/cfg" check --catalog "$scratch/all.sqlite" "$@"
measure catadd_all 'rm -f "$scratch/new.sqlite"' "$cli" --config-dir "$scratch/cfg" catalog --catalog "$scratch/new.sqlite" add "$@"
measure sha_one "$none" sha256sum "$@"
measure test_one "$none" "$cli" --config-dir "$scratch/cfg1" $one_worker test "$@"
measure unzip_loop "$none" sh -c 'for f; do unzip -tqq "$f"; done' sh "$@"
# unzip takes one archive a call (more names are members of it).
measure unzip_par "$none" sh -c 'printf "%s\n" "$@" | xargs -d "\n" -P "$0" -n 1 unzip -tqq' "$cores" "$@"
measure floor_one "$none" "$floor" "$@"
# (The probes' own arguments are shifted off first: a probe handed a file that is no archive
# can crash, and xargs stops at a crash.)
measure floor_all "$none" sh -c 'c=$0 f=$1; shift; printf "%s\n" "$@" | xargs -d "\n" -P "$c" -n 1 "$f"' "$cores" "$floor" "$@"
measure zfloor_one "$none" "$floor_zlib" "$@"
measure zfloor_all "$none" sh -c 'c=$0 n=$1 f=$2; shift 2; printf "%s\n" "$@" | xargs -d "\n" -P "$c" -n "$n" "$f"' "$cores" "$chunk" "$floor_zlib" "$@"
measure tgz_q "$none" "$cli" --config-dir "$scratch/cfg" test "$tgz"
measure tgz_ref "$none" bsdtar -xOf "$tgz"
measure bz2_q "$none" "$cli" --config-dir "$scratch/cfg" test "$bz2zip"
measure bz2_ref "$none" 7zz t -bd "$bz2zip"
runs_of "$runs" help_q "$none" "$cli" --help
firstmap_ms=$(xvfb-run -a "$here/firstmap.sh" "$build/bench/targets/bench-firstmap" "$scratch/batch" "$runs" || true)
echo "  tests done" >&2
measure process_all "$fresh" sh -c 'cd "$1" && shift && exec "$@" *.zip' sh "$scratch/rel" "$cli" --config-dir "$scratch/cfg" process
measure process_one "$fresh" sh -c 'cd "$1" && shift && exec "$@" *.zip' sh "$scratch/rel" "$cli" --config-dir "$scratch/cfg1" $one_worker process
measure process_zip "$fresh" sh -c 'cd "$1" && exec "$2" "$3" "$4" *.zip' sh "$scratch/rel" "$scratch/process.sh" "$corpus/comment.txt" "$scratch/ours.nfo"
echo "  processing done" >&2
# TEST of one archive: the window judged from the click until it is idle (many clicks in one
# window, its start-up not counted), its whole process of one click beside it for scale.
runs_of "$runs" big_cli "$none" "$cli" --config-dir "$scratch/cfg" test "$scratch/one/big.zip"
measure big_window "$none" env QT_QPA_PLATFORM=offscreen "$window" "$scratch/one" 1
runs_of 1 big_clicks "$none" env QT_QPA_PLATFORM=offscreen "$window" "$scratch/one" "$runs"
runs_of "$runs" ten_cli "$none" "$cli" --config-dir "$scratch/cfg" test "$scratch/ten/many10k.zip"
measure ten_window "$none" env QT_QPA_PLATFORM=offscreen "$window" "$scratch/ten" 1
runs_of 1 ten_clicks "$none" env QT_QPA_PLATFORM=offscreen "$window" "$scratch/ten" "$runs"
measure batch_window "$none" env QT_QPA_PLATFORM=offscreen "$window" "$scratch/batch" 1
# Abort inside the one large archive half-way through, and among the batch's a quarter of the
# way: the workers are done long before the window has shown every archive's result, and a
# click after them would measure nothing.
part() { awk -v d="$2" '$1 == "median_ms" { h = int($2 / d); print (h > 1 ? h : 1) }' "$scratch/out.$1"; }
one_half=$(part big_clicks 2)
all_half=$(part batch_window 4)
measure abort_one "$none" env QT_QPA_PLATFORM=offscreen "$window" "$scratch/one" 1 1 "${one_half:-100}"
measure abort_all "$none" env QT_QPA_PLATFORM=offscreen "$window" "$scratch/batch" 1 0 "${all_half:-100}"
echo "  window done" >&2
measure comment_q "$copy" "$engine" comment "$scratch/w.zip" "$corpus/comment.txt"
measure remove_q "$copy" "$engine" remove "$scratch/w.zip" file_id.diz
measure add_q "$copy" "$engine" add "$scratch/w.zip" "$corpus/add1k.txt"
measure cp_ref "rm -f \"\$scratch/c.zip\"" cp "$changed" "$scratch/c.zip"
# What a change pays beyond cp: putting the new copy in place frees the old archive's blocks.
measure release_ref "cp \"\$changed\" \"\$scratch/c.zip\"" rm "$scratch/c.zip"
# Other safe ways to change it: Info-ZIP's comment change, and a copy renamed over the archive.
measure zipz_ref "$copy" sh -c 'exec zip -q -z "$1" < "$2"' sh "$scratch/w.zip" "$corpus/comment.txt"
measure cpmv_ref "$copy" sh -c 'cp "$1" "$1.new" && mv "$1.new" "$1"' sh "$scratch/w.zip"
echo "  changes done" >&2
# One archive is one worker's batch: its limit is 64 + 16 MB, however many entries it holds.
measure test_many "$none" "$cli" --config-dir "$scratch/cfg" test "$many"
measure unzip_many "$none" unzip -tqq "$many"
if [ "$quick" != 1 ]; then
    measure test_many1m "$none" "$cli" --config-dir "$scratch/cfg" test "$many1m"
    measure unzip_many1m "$none" unzip -tqq "$many1m"
fi
# A batch of them on every core: the workers' memory budget holds back what does not fit.
measure test_manies "$none" sh -c 'cd "$1" && shift && exec "$@" *.zip' sh "$scratch/manies" "$cli" --config-dir "$scratch/cfg" test
measure preview_many "$none" env QT_QPA_PLATFORM=offscreen "$preview" "$many" "$scratch/workdir" 1
measure preview_table "$none" env QT_QPA_PLATFORM=offscreen "$preview_table" "$many" "$scratch/workdir" 1
measure preview_sorted "$none" env QT_QPA_PLATFORM=offscreen "$preview_table" "$many" "$scratch/workdir" 1 name
measure preview_by_size "$none" env QT_QPA_PLATFORM=offscreen "$preview_table" "$many" "$scratch/workdir" 1 size
measure list_many "$none" sh -c 'unzip -l "$1" >/dev/null; unzip -p "$1" FILE_ID.DIZ >/dev/null; unzip -p "$1" release.nfo >/dev/null' sh "$many"

# A fast wrong result must not pass: the processed archives are read back by Info-ZIP, and
# the window's runs must have completed.
eval "$fresh"
(cd "$scratch/rel" && "$cli" --config-dir "$scratch/cfg" process *.zip >/dev/null 2>&1) || true
problems=0
for f in "$scratch"/rel/*.zip; do
    unzip -tqq "$f" >/dev/null 2>&1 || problems=$((problems + 1))
    unzip -Z1 "$f" | grep -q -i '^thumbs.db$' && problems=$((problems + 1))
    unzip -Z1 "$f" | grep -q '^ours.nfo$' || problems=$((problems + 1))
done
[ "$problems" -eq 0 ] || echo "WARNING: $problems problems in the archives quarrow-cli processed" >&2
for w in big_window big_clicks ten_window ten_clicks; do
    grep -q '^median_ms' "$scratch/out.$w" || echo "WARNING: the window's TEST did not finish ($w)" >&2
done
cp "$changed" "$scratch/w.zip"
"$engine" comment "$scratch/w.zip" "$corpus/comment.txt" >/dev/null
"$engine" add "$scratch/w.zip" "$corpus/add1k.txt" >/dev/null
unzip -tqq "$scratch/w.zip" >/dev/null || echo "WARNING: unzip -t rejects the changed archive" >&2

field() { awk -v k="$2" '$1 == "median_ms" { for (i = 1; i < NF; i++) if ($i == k) print $(i + 1) }' "$scratch/out.$1"; }
big_clicks_ms=$(field big_clicks median_ms)
ten_clicks_ms=$(field ten_clicks median_ms)
gap_ms=$(field batch_window paint_gap_ms)
stall_ms=$(field batch_window stall_ms)
status_paint_ms=$(field batch_window status_paint_ms | awk '$1 >= 0')
big_status_paint_ms=$(field big_clicks status_paint_ms | awk '$1 >= 0')
preview_in=$(grep '^median_ms' "$scratch/out.preview_many" | awk '{ print $2 }')
preview_table_in=$(grep '^median_ms' "$scratch/out.preview_table" | awk '{ print $2 }')
preview_sorted_in=$(grep '^median_ms' "$scratch/out.preview_sorted" | awk '{ print $2 }')
preview_by_size_in=$(grep '^median_ms' "$scratch/out.preview_by_size" | awk '{ print $2 }')
[ -n "$preview_sorted_in" ] && [ -n "$preview_by_size_in" ] ||
    echo "WARNING: a sorted preview did not list every entry in its order" >&2
# -1: the batch ended before the click came; no figure then.
abort_one_ms=$(field abort_one abort_ms | awk '$1 >= 0')
abort_one_done=$(field abort_one done)
abort_all_ms=$(field abort_all abort_ms | awk '$1 >= 0')
abort_all_done=$(field abort_all done)

# row WORK FIGURE REFERENCE A B LIMIT: A / B beside LIMIT, "met" when it is within.
line() { printf '%-34s | %-26s | %-34s | %-8s | %-9s | %s\n' "$@"; }
row() {
    verdict=$(awk -v a="$4" -v b="$5" -v l="$6" 'BEGIN {
        if (a == "" || b == "" || b <= 0) { print "- | <= " l "x | not met"; exit }
        r = a / b; printf "%.3fx | <= %sx | %s\n", r, l, (r <= l ? "met" : "not met") }')
    ratio=${verdict%% |*}
    rest=${verdict#* | }
    line "$1" "$2" "$3" "$ratio" "${rest% | *}" "${rest##* | }"
}
# below WORK FIGURE VALUE OP LIMIT UNIT: VALUE against an absolute limit (OP "<" or "<=").
below() {
    v=$(awk -v a="$3" -v o="$4" -v l="$5" 'BEGIN {
        if (a == "") { print "not met"; exit }
        print ((o == "<" ? a < l : a <= l) ? "met" : "not met") }')
    line "$1" "$2" "-" "-" "$4 $5 $6" "$v"
}
secs() { printf '%s s' "$(awk -v s="$1" 'BEGIN { printf "%.3f", s }')"; }
ms_s() { awk -v m="$1" 'BEGIN { if (m != "") printf "%.4f", m / 1000 }'; }
to_idle() { if [ -n "$1" ]; then printf '%s to idle' "$(secs "$(ms_s "$1")")"; else printf -; fi; }
cpu() { printf '%s s (%s cores)' "$(awk -v s="$1" 'BEGIN { printf "%.3f", s }')" "$2"; }

peak_all=$(awk -v a="$test_all_mb" -v b="$big_cli_mb" 'BEGIN { print (a > b ? a : b) }')
limit_all=$((64 + 16 * cores))
written_ratio=$(awk -v w="$process_all_w" -v b="$batch_bytes" 'BEGIN { printf "%.3f", w / b }')

echo
echo "Targets: $n archives ($batch_mb MB), median of $repeat; $(bench_machine)."
echo "(cores) = CPU time / wall time; the window rows run the real main window offscreen."
echo "The window's TEST of one archive: the median of $runs clicks until it is idle against the median of $runs quarrow-cli runs."
echo "Changes on $(basename "$changed") ($(($(stat -c %s "$changed") / 1048576)) MB)."
[ -n "$one_worker" ] || echo "quarrow-cli takes no --jobs: the one-worker rows set batch/jobs=1 in quarrow.ini."
echo
line "work" "Quarrow" "reference" "ratio" "target" "verdict"
line "----" "-------" "---------" "-----" "------" "-------"
row "test $n, all cores" "$(cpu "$test_all_s" "$test_all_cpu")" "xargs -P$cores unzip -tqq $(secs "$unzip_par_s")" "$test_all_s" "$unzip_par_s" 0.30
row "" "" "$cores libdeflate probes $(secs "$floor_all_s")" "$test_all_s" "$floor_all_s" 0.8
line "" "" "$cores zlib probes $(secs "$zfloor_all_s")" "$(awk -v a="$test_all_s" -v b="$zfloor_all_s" 'BEGIN { if (b > 0) printf "%.3fx", a / b }')" "-" "for scale"
line "" "" "unzip -tqq loop $(secs "$unzip_loop_s")" "$(awk -v a="$test_all_s" -v b="$unzip_loop_s" 'BEGIN { if (b > 0) printf "%.3fx", a / b }')" "-" "for scale"
row "check $n with SHA-256, all cores" "$(cpu "$check_all_s" "$check_all_cpu")" "the test $(secs "$test_all_s")" "$check_all_s" "$test_all_s" 1.2
row "catalog add $n" "$(cpu "$catadd_all_s" "$catadd_all_cpu")" "sha256sum $(secs "$sha_one_s")" "$catadd_all_s" "$sha_one_s" 0.2
row "test $n, one worker" "$(cpu "$test_one_s" "$test_one_cpu")" "libdeflate probe $(secs "$floor_one_s")" "$test_one_s" "$floor_one_s" 1.0
line "" "" "zlib probe $(secs "$zfloor_one_s")" "$(awk -v a="$test_one_s" -v b="$zfloor_one_s" 'BEGIN { if (b > 0) printf "%.3fx", a / b }')" "-" "for scale"
row "test of 100,000 entries" "$(secs "$test_many_s"), $test_many_mb MB" "unzip -tqq $(secs "$unzip_many_s"), $unzip_many_mb MB" "$test_many_s" "$unzip_many_s" 1.0
below "  its peak" "$test_many_mb MB" "$test_many_mb" "<=" 16 MB
if [ "$quick" != 1 ]; then
    row "test of 1,000,000 entries" "$(secs "$test_many1m_s"), $test_many1m_mb MB" "unzip -tqq $(secs "$unzip_many1m_s"), $unzip_many1m_mb MB" "$test_many1m_s" "$unzip_many1m_s" 1.0
    below "  its peak" "$test_many1m_mb MB" "$test_many1m_mb" "<=" 64 MB
fi
row "tar.gz test ($(($(stat -c %s "$tgz") / 1048576)) MB)" "$(secs "$tgz_q_s")" "bsdtar -xOf $(secs "$tgz_ref_s")" "$tgz_q_s" "$tgz_ref_s" 1.1
row "bzip2 ZIP test ($(($(stat -c %s "$bz2zip") / 1048576)) MB)" "$(secs "$bz2_q_s")" "7zz t $(secs "$bz2_ref_s")" "$bz2_q_s" "$bz2_ref_s" 1.2
below "window first map ($n archives)" "${firstmap_ms:--} ms" "$firstmap_ms" "<=" 25 ms
below "quarrow-cli --help" "$(awk -v s="$help_q_s" 'BEGIN { printf "%.1f", s * 1000 }') ms" "$(awk -v s="$help_q_s" 'BEGIN { printf "%.2f", s * 1000 }')" "<=" 5 ms
row "process $n, all cores" "$(cpu "$process_all_s" "$process_all_cpu")" "Info-ZIP script $(secs "$process_zip_s")" "$process_all_s" "$process_zip_s" 0.10
line "  bytes written" "$((process_all_w / 1048576)) MB" "batch $batch_mb MB (Info-ZIP $((process_zip_w / 1048576)) MB)" "${written_ratio}x" "<= 1.05x" \
    "$(awk -v r="$written_ratio" 'BEGIN { print (r <= 1.05 ? "met" : "not met") }')"
row "process $n, one worker" "$(cpu "$process_one_s" "$process_one_cpu")" "Info-ZIP script $(secs "$process_zip_s")" "$process_one_s" "$process_zip_s" 0.45
row "TEST of 10,000 entries, window" "$(to_idle "$ten_clicks_ms")" "quarrow-cli test $(secs "$ten_cli_s")" "$(ms_s "$ten_clicks_ms")" "$ten_cli_s" 1.3
line "  the window's whole process" "$(secs "$ten_window_s") (1 click)" "-" "-" "-" "for scale"
row "TEST of big.zip in the window" "$(to_idle "$big_clicks_ms")" "quarrow-cli test $(secs "$big_cli_s")" "$(ms_s "$big_clicks_ms")" "$big_cli_s" 1.3
line "  the window's whole process" "$(secs "$big_window_s") (1 click)" "-" "-" "-" "for scale"
row "comment $(basename "$changed")" "$(secs "$comment_q_s")" "cp $(secs "$cp_ref_s")" "$comment_q_s" "$cp_ref_s" 1.2
row "remove an entry" "$(secs "$remove_q_s")" "cp $(secs "$cp_ref_s")" "$remove_q_s" "$cp_ref_s" 1.2
row "add 1 KB" "$(secs "$add_q_s")" "cp $(secs "$cp_ref_s")" "$add_q_s" "$cp_ref_s" 1.2
below "peak memory, test (all cores)" "$peak_all MB ($cores workers assumed)" "$peak_all" "<" "$limit_all" MB
below "peak memory, test (one worker)" "$test_one_mb MB" "$test_one_mb" "<" 80 MB
below "peak memory, $cores x 100,000 entries" "$test_manies_mb MB ($(secs "$test_manies_s"), all cores)" "$test_manies_mb" "<" "$limit_all" MB
below "preview, 100,000 entries" "$preview_many_mb MB ($preview_in ms)" "$preview_many_mb" "<" 40 MB
line "  into the table, unsorted" "${preview_table_in:--} ms, $preview_table_mb MB" "-" "-" "-" "for scale"
line "  the table sorted by name" "${preview_sorted_in:--} ms, $preview_sorted_mb MB" "-" "-" "-" "for scale"
line "  the table sorted by size" "${preview_by_size_in:--} ms, $preview_by_size_mb MB" "-" "-" "-" "for scale"
below "window repaint gap, $n-archive TEST" "$gap_ms ms (timer stall $stall_ms ms)" "$gap_ms" "<=" 100 ms
below "Status of Files painted, $n-archive TEST" "${status_paint_ms:--} ms after the end" "$status_paint_ms" "<=" 100 ms
below "Status of Files painted, big.zip" "${big_status_paint_ms:--} ms after the end" "$big_status_paint_ms" "<=" 100 ms
below "abort latency, one worker, big.zip" "${abort_one_ms:--} ms at ${one_half} ms ($abort_one_done of 1 done)" "$abort_one_ms" "<=" 200 ms
below "abort latency, all cores, $n-archive TEST" "${abort_all_ms:--} ms at ${all_half} ms ($abort_all_done of $n done)" "$abort_all_ms" "<=" 200 ms
echo
echo "for scale: unzip -l + 2x unzip -p of the 100,000-entry archive $(secs "$list_many_s"), ${list_many_mb} MB;"
echo "the table rows' peaks include the widget and the window's library (some 8 MB before a row)."
echo "Info-ZIP process peak ${process_zip_mb} MB; libdeflate floor probe peak ${floor_one_mb} MB, zlib ${zfloor_one_mb} MB."
echo "rm of a copy of $(basename "$changed") (the blocks a change frees when its new copy replaces the archive) $(secs "$release_ref_s")."
echo "other safe changes of $(basename "$changed"): Info-ZIP zip -z (comment) $(secs "$zipz_ref_s"), cp to a new file and mv over it $(secs "$cpmv_ref_s")."

#!/bin/sh
# Extraction of a batch on every core, each archive into a folder of its own, beside each
# format's own tool run the same way under xargs -P (one archive a call): 30 archives each of
# 7z, tar.gz, LZH and ARJ made from the same seeded release folders. Target: <= 1.2x the tool.
#
# Usage: bench/targets/extract.sh
#   REPEAT=<n>   runs of each measurement, the median is shown (default 3)
#   COUNT=<n>    archives of each format (default 30)
#   BUILD=<dir>  the build directory (default the repository's build/)
# The archives are made once under bench/work/extract.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
repeat=${REPEAT:-3}
count=${COUNT:-30}
. "$root/bench/common.sh"

bench_deps 7zip arj jlha-utils time python3
bench_build quarrow-cli
cli="$build/bin/quarrow-cli"
cores=$(nproc)

work="$root/bench/work/extract"
made="$work/made-$count"
if [ ! -f "$made" ]; then
    rm -rf "$work"
    mkdir -p "$work/src" "$work/7z" "$work/tgz" "$work/lzh" "$work/arj"
    python3 "$here/make_releases.py" "$work/src" "$count"
    for d in "$work"/src/*; do
        n=$(basename "$d")
        (cd "$d" && 7zz a -bd -bso0 "$work/7z/$n.7z" . >/dev/null &&
            tar czf "$work/tgz/$n.tar.gz" . &&
            lha aq "$work/lzh/$n.lzh" * >/dev/null &&
            arj a -y -r "$work/arj/$n.arj" '*' >/dev/null)
    done
    touch "$made"
fi
scratch=$(mktemp -d /tmp/quarrow-bench-extract.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
printf '\r\n\r\n\r\n\r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 2 \r\n 0 \r\n' >"$scratch/quarrow.cfg"
: >"$scratch/nfo.cfg"
: >"$scratch/shitlist.cfg"
: >"$scratch/paths.cfg"

# The tools, one archive a call into OUT/NAME (the folder made first, as Quarrow makes it).
cat >"$scratch/tool.sh" <<'SH'
#!/bin/sh
kind=$1 out=$2 archive=$3
name=$(basename "$archive")
name=${name%.tar.gz}
name=${name%.*}
mkdir -p "$out/$name"
case $kind in
    7z) exec 7zz x -y -bd -bso0 "-o$out/$name" "$archive" ;;
    tgz) exec tar xzf "$archive" -C "$out/$name" ;;
    lzh) cd "$out/$name" && exec lha xq "$archive" ;;
    arj) exec arj x -y "$archive" "$out/$name/" ;;
esac
SH
chmod +x "$scratch/tool.sh"

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
# mb_written_of COMMAND...: what one run into a fresh OUT writes to the file systems, its
# children (the tools) included, in MB.
mb_written_of() {
    rm -rf "$scratch/out"
    mkdir "$scratch/out"
    sync
    /usr/bin/time -f "%O" -o "$scratch/written" "$@" >/dev/null 2>&1 || true
    tail -n 1 "$scratch/written" | awk '{ printf "%.0f", $1 * 512 / 1048576 }'
}
# secs_of COMMAND...: the median wall time of $repeat runs, each into a fresh OUT.
secs_of() {
    times=""
    i=0
    while [ "$i" -lt "$repeat" ]; do
        rm -rf "$scratch/out"
        mkdir "$scratch/out"
        sync
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1 || echo "a run failed: $1 ..." >&2
        times="$times $(($(date +%s%N) - start))"
        i=$((i + 1))
    done
    printf '%s\n' $times | median | awk '{ printf "%.3f", $1 / 1e9 }'
}

echo "extracting $count archives of each format, $repeat run(s) of each; $(bench_machine)" >&2
printf '\n%-8s | %-22s | %-30s | %-8s | %-8s | %-7s | %s\n' format Quarrow "xargs -P$cores of its tool" ratio target verdict "MB written (Quarrow / tool / output)"
for kind in 7z tgz lzh arj; do
    set -- "$work/$kind"/*
    q=$(secs_of "$cli" --config-dir "$scratch" --yes extract --to "$scratch/out" --full-paths \
        --overwrite always --folder-per-archive "$@")
    files_q=$(find "$scratch/out" -type f | wc -l)
    out_mb=$(du -sm "$scratch/out" | cut -f1)
    w_q=$(mb_written_of "$cli" --config-dir "$scratch" --yes extract --to "$scratch/out" --full-paths \
        --overwrite always --folder-per-archive "$@")
    t=$(secs_of sh -c 'c=$0 t=$1 k=$2 o=$3; shift 3; printf "%s\n" "$@" | xargs -d "\n" -P "$c" -n 1 "$t" "$k" "$o"' \
        "$cores" "$scratch/tool.sh" "$kind" "$scratch/out" "$@")
    files_t=$(find "$scratch/out" -type f | wc -l)
    w_t=$(mb_written_of sh -c 'c=$0 t=$1 k=$2 o=$3; shift 3; printf "%s\n" "$@" | xargs -d "\n" -P "$c" -n 1 "$t" "$k" "$o"' \
        "$cores" "$scratch/tool.sh" "$kind" "$scratch/out" "$@")
    [ "$files_q" -eq "$files_t" ] || echo "WARNING: $kind: Quarrow wrote $files_q files, the tool $files_t" >&2
    awk -v k="$kind" -v q="$q" -v t="$t" -v c="$cores" -v w="$w_q / $w_t / $out_mb" 'BEGIN {
        r = q / t; printf "%-8s | %-22s | %-30s | %-8s | %-8s | %-7s | %s\n", k, q " s", t " s", sprintf("%.2fx", r), "<= 1.2x", (r <= 1.2 ? "met" : "not met"), w }'
done

#!/bin/sh
# The ZIP methods libzip lacks, decoded by the program's own decoders and liblzma, beside
# 7-Zip and Info-ZIP in one run: testing the Shrink and Implode archives of the DOS-era corpus
# copied to 200 MB, and 100 MB entries of Deflate64, LZMA and PPMd, with the time and peak
# memory of each. The decoder's own memory is the peak less that of testing the same data
# stored (the program, its libraries and read buffers).
#
# Usage: bench/methods/run.sh
#   REPEAT=<n>   rounds of every measurement, the median time is shown (default 3)
#   BUILD=<dir>  the build directory (default the repository's build/)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
repeat=${REPEAT:-3}
. "$root/bench/common.sh"

bench_deps 7zip unzip time python3
bench_build bench-engine
driver="$build/bench/engine/bench-engine"

work="$root/bench/work/methods"
mkdir -p "$work"
python3 "$here/make_corpus.py" "$work" "$root/tests/data/defacto2"
scratch=$(mktemp -d /tmp/quarrow-bench-methods.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
results="$scratch/results"
mkdir -p "$results"
timing="$scratch/time.txt"
cat "$work"/dos/* "$work"/*.zip >/dev/null


echo "measuring: $repeat rounds; each figure is the median time and the largest peak" >&2
round=0
while [ "$round" -lt "$repeat" ]; do
    bench_run qdos "$driver" test "$work"/dos
    bench_run zdos 7zz t -bd -an "-ai!$work/dos/*"
    bench_run udos unzip -tqq "$work/dos/*"
    bench_run qstored "$driver" test "$work/stored.zip"
    for m in Deflate64 LZMA PPMd; do
        bench_run "q$m" "$driver" test "$work/big-$m.zip"
        bench_run "z$m" 7zz t -bd "$work/big-$m.zip"
    done
    round=$((round + 1))
    echo "  round $round of $repeat" >&2
done
for name in qdos zdos udos qstored qDeflate64 zDeflate64 qLZMA zLZMA qPPMd zPPMd; do
    set -- $(bench_figure "$name")
    eval "${name}_s=$1; ${name}_mb=$2"
done

says() { tail -n 1 "$scratch/$1.out" | cut -d";" -f1 | cut -c1-50; }
says7() { grep -E "^(Everything is Ok|Archives with Errors|ERROR|Unsupported)" "$scratch/$1.out" | head -n 1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0 && a != "failed" && b != "failed") printf "%.2fx", a / b; else print "-" }'; }
# met NAME A B LIMIT: whether A <= LIMIT x B, and the run NAME found every archive good (a
# skipped entry is no speed)
met() {
    if ! tail -n 1 "$scratch/$1.out" | grep -q " 0 with skipped entries, 0 bad"; then
        echo "not met (not every archive good)"
        return
    fi
    awk -v a="$2" -v b="$3" -v l="$4" 'BEGIN { if (a == "failed" || b == "failed" || b <= 0) print "not met"; else if (a <= l * b) print "met"; else print "not met" }'
}
# The dictionary an LZMA entry declares, in MB (its decoder needs that much).
lzma_dict() {
    python3 - "$1" <<'PY'
import struct, sys
z = open(sys.argv[1], "rb").read(1 << 16)
n, e = struct.unpack("<HH", z[26:30])
props = z[30 + n + e + 4:30 + n + e + 9]
print("%d" % (struct.unpack("<I", props[1:5])[0] >> 20))
PY
}
# The order, heap in MB and restore method a PPMd entry declares (its decoder holds that heap,
# as far as the model grows into it).
ppmd_header() {
    python3 - "$1" <<'PY'
import struct, sys
z = open(sys.argv[1], "rb").read(1 << 16)
n, e = struct.unpack("<HH", z[26:30])
v = struct.unpack("<H", z[30 + n + e:32 + n + e])[0]
print("order %d, a heap of %d MB, %s when it is full" % ((v & 15) + 1, ((v >> 4) & 255) + 1,
      {0: "restarting", 1: "cut down", 2: "frozen"}.get(v >> 12, "?")))
PY
}
# The decoder's memory: the peak less the stored baseline's.
decoder_mb() { awk -v a="$1" -v b="$qstored_mb" 'BEGIN { if (a == "failed") print "-"; else printf "%.1f", a - b }'; }
memory_met() { awk -v a="$1" 'BEGIN { if (a != "-" && a < 16) print "met"; else print "not met" }'; }

mbdos=$(du -sm "$work/dos" | cut -f1)
ndos=$(ls "$work/dos" | wc -l)
line() { printf '%-40s %-20s %-20s %-20s %-7s %s\n' "$@"; }
echo
echo "ZIP methods benchmark ($(bench_machine); time in seconds, peak resident memory in MB)"
line "operation" "Quarrow" "7zz t" "unzip -tqq" "ratio" "target"
line "test $ndos Shrink/Implode ZIPs ($mbdos MB)" "$qdos_s s ${qdos_mb} MB" "$zdos_s s ${zdos_mb} MB" \
    "$udos_s s ${udos_mb} MB" "$(ratio "$qdos_s" "$zdos_s")" \
    "<= 1.0x 7zz: $(met qdos "$qdos_s" "$zdos_s" 1.0); <= unzip: $(met qdos "$qdos_s" "$udos_s" 1.0)"
for m in Deflate64 LZMA PPMd; do
    eval "q=\$q${m}_s; qm=\$q${m}_mb; z=\$z${m}_s; zm=\$z${m}_mb"
    line "test a 100 MB $m entry" "$q s $qm MB" "$z s $zm MB" "" "$(ratio "$q" "$z")" \
        "<= 1.2x 7zz: $(met "q$m" "$q" "$z" 1.2); decoder $(decoder_mb "$qm") MB < 16: $(memory_met "$(decoder_mb "$qm")")"
done
echo "(the LZMA entry declares a dictionary of $(lzma_dict "$work/big-LZMA.zip") MB, which any decoder of it holds)"
echo "(the PPMd entry declares $(ppmd_header "$work/big-PPMd.zip"); any decoder of it needs that heap)"
line "test the same 100 MB stored (baseline)" "$qstored_s s ${qstored_mb} MB" "" "" "" ""
echo
echo "verdicts: DOS: Quarrow $(says qdos); 7zz $(says7 zdos); unzip says: $(tail -n 1 "$scratch/udos.out" | cut -c1-50)"
for m in Deflate64 LZMA PPMd; do echo "          $m: Quarrow $(says "q$m"); 7zz $(says7 "z$m")"; done

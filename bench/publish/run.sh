#!/bin/sh
# Listings and web pages of a file area, each beside its reference in one run.
#
#   list of COUNT archives   quarrow-cli list (all cores) / xargs -P<cores> unzip -p of each
#                            archive's file_id.diz (<= 0.3x); bytes it writes to storage /
#                            the listing's size (<= 1.1x)
#   html of the releases     quarrow-cli html of the engine corpus's 300 releases (each tested,
#                            its description and NFO drawn, the pages written) / quarrow-cli
#                            render --png-dir of the same descriptions; then html again over
#                            the unchanged area (only the pages are looked at again)
#
# Usage: bench/publish/run.sh   (REPEAT, COUNT (default 10,000), BUILD as bench/README.md says)
# Inputs: bench/work/scan/archives-COUNT (bench/scan's directory), bench/work/engine/corpus
# (bench/engine's), each made when missing.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
repeat=${REPEAT:-3}
count=${COUNT:-10000}
. "$root/bench/common.sh"

bench_deps unzip time python3
bench_build quarrow-cli
cli="$build/bin/quarrow-cli"
cores=$(nproc)

area="$root/bench/work/scan/archives-$count"
[ -d "$area" ] || python3 "$root/bench/scan/make_corpus.py" "$area" "$count"
scratch=$(mktemp -d /tmp/quarrow-bench-publish.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/cfg"
cat "$area"/*.zip >/dev/null
# The configuration files are made by a first run, not by a measured one.
"$cli" --config-dir "$scratch/cfg" list --out "$scratch/first.txt" "$area/release-00000.zip" >/dev/null 2>&1

# measure NAME PREPARE COMMAND...: PREPARE untimed, then COMMAND $repeat times. Sets NAME_s
# (median seconds), NAME_w (median bytes written to storage, from /proc: the command and its
# children) and NAME_mb (largest peak RSS).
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
        sh -c '/usr/bin/time -f "%M" -o "$0" "$@" >/dev/null 2>&1 </dev/null || true
               sed -n "s/^write_bytes: //p" /proc/$$/io' "$scratch/time.txt" "$@" >"$scratch/io.txt"
        end=$(date +%s%N)
        echo "$((end - start)) $(cat "$scratch/io.txt") $(tail -n 1 "$scratch/time.txt")" >>"$rows"
        i=$((i + 1))
    done
    eval "$(sort -n "$rows" | awk -v n="$name" '{ t[NR] = $1 / 1e9; w[NR] = $2; if ($3 > m) m = $3 }
        END { k = int((NR + 1) / 2); printf "%s_s=%.4f; %s_w=%d; %s_mb=%.1f\n", n, t[k], n, w[k], n, m / 1024 }')"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }'; }
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "met" : "not met") }'; }
line() { printf '%-34s %14s %34s %8s %8s %8s\n' "$@"; }

echo "measuring, $repeat run(s) of each; $(bench_machine)" >&2
listing="$scratch/listing.txt"
measure list 'rm -f "$listing"' sh -c 'cd "$1" && exec "$2" --config-dir "$3" list --out "$4" *.zip' sh \
    "$area" "$cli" "$scratch/cfg" "$listing"
listing_bytes=$(stat -c %s "$listing")
measure unzip_p ':' sh -c 'cd "$1" && ls | grep "\.zip$" | xargs -d "\n" -P "$2" -I{} unzip -p {} file_id.diz' \
    sh "$area" "$cores"

releases="$root/bench/work/engine/corpus/releases"
python3 "$root/bench/engine/make_corpus.py" "$root/bench/work/engine/corpus" --count 300 >&2
cat "$releases"/*.zip >/dev/null
web="$scratch/web"
measure html 'rm -rf "$web"' "$cli" --config-dir "$scratch/cfg" html --out "$web" "$releases"
measure html_again ':' "$cli" --config-dir "$scratch/cfg" html --out "$web" "$releases"
measure render 'rm -rf "$scratch/png"' sh -c 'exec "$1" --config-dir "$2" render --png-dir "$3" --diz "$4"/*.zip' sh \
    "$cli" "$scratch/cfg" "$scratch/png" "$releases"
pictures=$(ls "$web/img" | wc -l)

line "measurement" "Quarrow" "reference" "ratio" "target" "verdict"
r=$(ratio "$list_s" "$unzip_p_s")
line "list of $count archives" "${list_s} s" "xargs -P$cores unzip -p ${unzip_p_s} s" "${r}x" "<= 0.3x" "$(verdict "$r" 0.3)"
r=$(ratio "$list_w" "$listing_bytes")
line "  bytes written" "$((list_w / 1024)) KB" "listing $((listing_bytes / 1024)) KB" "${r}x" "<= 1.1x" "$(verdict "$r" 1.1)"
line "  peak memory" "${list_mb} MB" "" "" "" ""
r=$(ratio "$html_s" "$render_s")
line "html of 300 releases" "${html_s} s" "render --png-dir ${render_s} s" "${r}x" "" ""
line "  pictures, peak memory" "$pictures, ${html_mb} MB" "render ${render_mb} MB" "" "" ""
r=$(ratio "$html_again_s" "$render_s")
line "  again, nothing changed" "${html_again_s} s" "render --png-dir ${render_s} s" "${r}x" "" ""

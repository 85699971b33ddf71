#!/bin/sh
# The start-up preview of a release with CP437 art, photographed under Xvfb: the
# description page and the NFO page, as bench/work/shot/preview-{diz,nfo}.png.
#
# Usage: bench/preview/shot/run.sh
#   BUILD=<dir>  the build directory (default the repository's build/)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
out="$root/bench/work/shot"
. "$root/bench/common.sh"

bench_deps xvfb xauth python3
bench_build bench-preview-shot
shot="$build/bench/preview/bench-preview-shot"

rm -rf "$out" && mkdir -p "$out/config" "$out/home"
python3 "$here/make_release.py" "$out/BENCHTLS.ZIP"
printf 'release.nfo\r\n' >"$out/config/nfo.cfg"
XDG_RUNTIME_DIR="$out/runtime"
export XDG_RUNTIME_DIR
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
HOME="$out/home" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$shot" "$out/BENCHTLS.ZIP" "$out/config" "$out/preview"
ls -l "$out"/preview-*.png

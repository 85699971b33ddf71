#!/usr/bin/env bash
# The start-up preview of a release with CP437 art, photographed under Xvfb: the
# description page and the NFO page, as bench/work/shot/preview-{diz,nfo}.png.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../../.." && pwd)"
build="$repo/build-bench-preview"
out="$repo/bench/work/shot"
rm -rf "$out" && mkdir -p "$out/config" "$out/home"

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_PROJECT_INCLUDE="$repo/bench/preview/attach.cmake" >/dev/null
cmake --build "$build" -j"$(nproc)" --target preview_screenshot >/dev/null
shot="$(find "$build" -name preview_screenshot -type f -perm -u+x | head -n1)"

python3 "$here/make_release.py" "$out/BENCHTLS.ZIP"
printf 'release.nfo\r\n' >"$out/config/nfo.cfg"
export XDG_RUNTIME_DIR="$out/runtime" && mkdir -p -m 700 "$XDG_RUNTIME_DIR"
HOME="$out/home" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$shot" "$out/BENCHTLS.ZIP" "$out/config" "$out/preview"
ls -l "$out"/preview-*.png

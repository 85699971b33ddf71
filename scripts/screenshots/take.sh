#!/usr/bin/env bash
# The README's pictures of the real program under Xvfb: the main window, a release's NFO and
# description pages, a UTF-8 NFO and an ANSI description with its picture, and (with xdotool
# installed) a test batch in progress.
#   scripts/screenshots/take.sh BUILD_DIR [OUT_DIR]      (OUT_DIR defaults to docs/)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="$(cd "$1" && pwd)"
out="$(mkdir -p "${2:-$repo/docs}" && cd "${2:-$repo/docs}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A copy of the program keeps its configuration beside itself, away from the build.
mkdir -p "$work/bin" "$work/home" "$work/rel" "$work/big" "$work/runtime"
chmod 700 "$work/runtime"
cp "$build/bin/quarrow" "$work/bin/"
printf 'release.nfo\r\n' >"$work/bin/nfo.cfg"
python3 "$here/make_releases.py" "$work/rel" 20
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" LANG=en_US.UTF-8
screen=(-a -s "-screen 0 1280x900x24")

cd "$work/rel"
xvfb-run "${screen[@]}" "$work/bin/quarrow" --screenshot="$out/screenshot-main.png"
xvfb-run "${screen[@]}" "$work/bin/quarrow" --screenshot="$out/preview-nfo.png" --tab=2 \
    "$work/rel/BENCHTLS.ZIP"
xvfb-run "${screen[@]}" "$work/bin/quarrow" --screenshot="$out/preview-diz.png" --tab=0 \
    "$work/rel/BENCHTLS.ZIP"

# Texts that are not plain CP437: an NFO saved as UTF-8, an ANSI description with SAUCE, and
# the console's picture of the latter.
cp "$build/bin/quarrow-cli" "$work/bin/"
python3 "$here/make_texts.py" "$work/texts"
cd "$work/texts"
xvfb-run "${screen[@]}" "$work/bin/quarrow" --screenshot="$out/preview-utf8-nfo.png" --tab=2 \
    "$work/texts/UTF8NFO.ZIP"
xvfb-run "${screen[@]}" "$work/bin/quarrow" --screenshot="$out/preview-ansi-diz.png" --tab=0 \
    "$work/texts/ANSIDIZ.ZIP"
"$work/bin/quarrow-cli" render --png "$out/picture-ansi-diz.png" --scale 2 "$work/texts/ANSIDIZ.ZIP"

if ! command -v xdotool >/dev/null; then
    echo "xdotool is not installed: no picture of a batch" >&2
    exit 0
fi
# A test over eight 400 MB archives, photographed while it runs.
python3 "$here/make_releases.py" "$work/big" 8 --big 400
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp &
xvfb=$!
sleep 1
cd "$work/big"
DISPLAY=$display "$work/bin/quarrow" &
app=$!
export DISPLAY=$display
sleep 2
# File > View > Refresh File Listing, File > Select All Files, TEST.
xdotool mousemove 20 8 click 1 sleep 0.4 mousemove 48 95 sleep 0.5 mousemove 250 95 \
    mousemove 250 161 sleep 0.3 click 1 sleep 1
xdotool mousemove 20 8 click 1 sleep 0.4 mousemove 76 51 click 1 sleep 0.4
xdotool mousemove 30 33 click 1 mousemove 700 300 sleep 2.6
import -window root -crop 1024x740+0+0 +repage "$out/busy.png"
kill "$app" "$xvfb"

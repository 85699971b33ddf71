#!/usr/bin/env bash
# The README's pictures of texts drawn by their SAUCE hints and of the NFO choice: two by
# quarrow-cli render, four of the window (the Latin-1 NFO previewed, an archive of three NFOs
# with its context menu's choice open, an NFO in code page 866 and its Save as PNG dialog),
# under Xvfb driven by xdotool.
#
#   scripts/screenshots/texts.sh BUILD_DIR [OUT_DIR]      (OUT_DIR defaults to docs/)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="$(cd "$1" && pwd)"
out="$(mkdir -p "${2:-$repo/docs}" && cd "${2:-$repo/docs}" && pwd)"
for tool in xvfb-run xdotool import; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
work="$(mktemp -d /var/tmp/quarrow.XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
cp "$build/bin/quarrow" "$build/bin/quarrow-cli" "$work/bin/"
# quarrow-cli opens the program as the module beside it.
mkdir -p "$work/lib/quarrow"
cp "$build/lib/quarrow/quarrow-cli.so" "$work/lib/quarrow/"
printf 'release.nfo\r\n' >"$work/bin/nfo.cfg"
printf 'grelb.nfo\r\n' >"$work/bin/shitlist.cfg"
printf '%s\r\n' "$work/home/texts/" >"$work/bin/paths.cfg"
python3 "$here/make_hint_texts.py" "$work/home/texts"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" LANG=en_US.UTF-8 OUT="$out" WORK="$work"
"$work/bin/quarrow-cli" render --png "$out/picture-amiga-nfo.png" --nfo --scale 2 "$work/home/texts/AMIGANFO.ZIP"
"$work/bin/quarrow-cli" render --png "$out/picture-24bit-ansi.png" --nfo "$work/home/texts/TRUECOL.ZIP"

xvfb-run -a -s "-screen 0 1280x900x24 -nolisten tcp" bash -c '
set -euo pipefail
cd "$HOME/texts"
"$WORK/bin/quarrow" &
app=$!
main=$(xdotool search --sync --name "^Quarrow Beta" | head -1)
xdotool windowmove --sync "$main" 0 0 windowsize --sync "$main" 1024 740
sleep 1.5
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.6}"; }
click 330 100 1.5                   # LATIN1.ZIP
click 242 421 0.8                   # its NFO page
import -window "$main" "$OUT/preview-latin1-nfo.png"
click 330 120 1.5                   # TOOLS-TEAM.ZIP: three NFOs, none the list names
click 242 421 0.8
xdotool mousemove 420 600 click 3   # the NFO box'"'"'s context menu
sleep 0.8
xdotool mousemove 480 410           # its Other NFOs, as the menu opens above the pointer
sleep 0.8
import -window root -crop 1024x740+0+0 "$OUT/preview-nfo-choice.png"
xdotool key Escape
sleep 0.3
xdotool key Escape                  # the menu the submenu was in
sleep 0.3
click 330 160 1.5                   # VGA866.ZIP: a description and an NFO in code page 866
click 242 421 0.8
import -window "$main" "$OUT/preview-cp866-nfo.png"
xdotool mousemove 420 600 click 3   # the NFO box'"'"'s context menu
sleep 0.8
click 490 432 1.2                   # its Save as PNG...
click 311 269 0.6                   # every text of the archive, into a folder
import -window root -crop 1024x740+0+0 "$OUT/save-as-png.png"
xdotool key Escape
sleep 0.3
kill "$app"
wait "$app" || true
'

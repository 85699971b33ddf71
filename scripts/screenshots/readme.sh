#!/usr/bin/env bash
# Every picture the README shows, of the real window under Xvfb driven by xdotool as a user
# would drive it (clicks and keys), grabbed with ImageMagick's import:
#   screenshot-main, preview-nfo, preview-diz   a directory of releases, one previewed
#   sorted-batch, status-of-files               sorted by size, five rows tested
#   extract, replace-prompt, picker             Unzip into a folder that holds one release
#                                               already, then Copy Files
#   setup-*, about                              the Setup pages and About
#   preview-utf8-nfo, preview-ansi-diz          texts that are not plain CP437
#   picture-ansi-diz                            quarrow-cli render of that description
#   busy                                        a test of eight 400 MB archives, running
#   mixed-formats                               scripts/screenshots/file-area.sh
#   picture-amiga-nfo, picture-24bit-ansi,      scripts/screenshots/texts.sh
#   preview-latin1-nfo, preview-nfo-choice
#   dos-area                                    scripts/screenshots/file-area.sh
#
#   scripts/screenshots/readme.sh BUILD_DIR [OUT_DIR]      (OUT_DIR defaults to docs/)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="$(cd "$1" && pwd)"
out="$(mkdir -p "${2:-$repo/docs}" && cd "${2:-$repo/docs}" && pwd)"
for tool in xvfb-run xdotool import zip; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
# Under /var/tmp, whose few folders keep the directory trees in the pictures tidy.
work="$(mktemp -d /var/tmp/quarrow.XXXXXX)"
trap 'rm -rf "$work"' EXIT

# A copy of the program keeps its configuration beside itself, away from the build; it is
# killed at the end of each scene, before it writes a layout.ini: each starts as at first.
mkdir -p "$work/bin" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
cp "$build/bin/quarrow" "$build/bin/quarrow-cli" "$work/bin/"
# quarrow-cli opens the program as the module beside it.
mkdir -p "$work/lib/quarrow"
cp "$build/lib/quarrow/quarrow-cli.so" "$work/lib/quarrow/"
printf 'release.nfo\r\n' >"$work/bin/nfo.cfg"
printf 'grelb.nfo\r\nBBSAD.TXT\r\nADVERT.COM\r\n' >"$work/bin/shitlist.cfg"
printf '%s\r\n' "$work/home/releases/" "$work/home/unpacked/" /media/cd/ >"$work/bin/paths.cfg"
python3 "$here/make_releases.py" "$work/home/releases" 20
python3 "$here/make_texts.py" "$work/home/texts"
python3 "$here/make_releases.py" "$work/home/big" 8 --big 400
# The Unzip target already holds what one release unpacks to, so the replace question comes.
mkdir -p "$work/home/unpacked"
(cd "$work/home/unpacked" && unzip -q "$work/home/releases/BBSLIST9.ZIP")
# The first start writes the settings' paths from HOME: set it before the console runs.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" LANG=en_US.UTF-8 OUT="$out" \
    WORK="$work"
"$work/bin/quarrow-cli" render --png "$out/picture-ansi-diz.png" --scale 2 \
    "$work/home/texts/ANSIDIZ.ZIP"
xvfb-run -a -s "-screen 0 1280x900x24 -nolisten tcp" bash "$here/readme-scenes.sh"
"$here/file-area.sh" mixed-formats "$build" "$out"
"$here/file-area.sh" dos-area "$build" "$out"
"$here/texts.sh" "$build" "$out"

#!/usr/bin/env bash
# The README's pictures of file areas in other formats, of the real window under Xvfb driven
# by xdotool: the first release previewed, then every archive tested, the list of bad
# archives over the empty right of the description box.
#   dos-area       a file area of 1991 (ARC, PKZIP 1.10, LZH, ARJ, PAK, RAR 2.50): the ARC
#                  release's description, the damaged ARC in the list of bad archives, the UC2
#                  archive counted unsupported in the summary line
#   mixed-formats  mixed formats (ZIP, ARJ, LZH, 7z, RAR): the ARJ release's NFO, the damaged
#                  7z in the list of bad archives
#   scripts/screenshots/file-area.sh dos-area|mixed-formats BUILD_DIR [OUT_DIR]
#                                                       (OUT_DIR defaults to docs/)
# Needs xvfb-run, xdotool and ImageMagick's import beside the tools that pack the area (arc,
# arj, lha, zip, 7zz) and those the program reads it with (arj, lsar and unar).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
scene="$1"
case "$scene" in
    dos-area) area=dos; nfo_page=0 ;;
    mixed-formats) area=mixed; nfo_page=1 ;;
    *) echo "usage: $0 dos-area|mixed-formats BUILD_DIR [OUT_DIR]" >&2; exit 2 ;;
esac
build="$(cd "$2" && pwd)"
out="$(mkdir -p "${3:-$repo/docs}" && cd "${3:-$repo/docs}" && pwd)"
for tool in xvfb-run xdotool import; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A copy of the program keeps its configuration beside itself, away from the build.
mkdir -p "$work/bin" "$work/home" "$work/runtime" "$work/area"
chmod 700 "$work/runtime"
cp "$build/bin/quarrow" "$work/bin/"
printf 'RELEASE.NFO\r\n' >"$work/bin/nfo.cfg"
python3 "$here/make_area.py" "$area" "$work/area"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" LANG=en_US.UTF-8 \
    SHOT="$out/$scene.png" NFO_PAGE="$nfo_page"

cd "$work/area"
xvfb-run -a -s "-screen 0 1280x900x24 -nolisten tcp" bash -c '
    set -eu
    "'"$work"'/bin/quarrow" &
    app=$!
    main=$(xdotool search --sync --name "^Quarrow Beta" | head -1)
    xdotool windowmove "$main" 0 0 windowsize --sync "$main" 1280 900
    sleep 1.5
    # The first row previewed, then Ctrl+A and Ctrl+T: test them all.
    xdotool mousemove 330 80 click 1
    sleep 1.5
    if [ "$NFO_PAGE" = 1 ]; then
        # Its NFO page.
        xdotool mousemove 242 507 click 1
        sleep 0.5
    fi
    xdotool key ctrl+a sleep 0.3 key ctrl+t
    bad=$(xdotool search --sync --name "^list of bad Zip Files$" | head -1)
    sleep 1
    # The list of bad archives over the empty right of the description box.
    xdotool windowmove --sync "$bad" 620 500
    sleep 1
    import -window root "$SHOT"
    kill "$app"
'
echo "wrote $SHOT"

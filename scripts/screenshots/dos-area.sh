#!/usr/bin/env bash
# The README's picture of a file area of 1991 (ARC, PKZIP 1.10, LZH, ARJ, PAK, RAR 2.50) in
# the real window under Xvfb, driven by xdotool: the ARC release previewed (its description),
# then every archive tested: the damaged ARC in the list of bad archives, the UC2 archive
# counted unsupported in the summary line.
#   scripts/screenshots/dos-area.sh BUILD_DIR [OUT_DIR]      (OUT_DIR defaults to docs/)
# Needs xvfb-run, xdotool and ImageMagick's import beside the program's own tools (arc, arj,
# lha, lsar and unar).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="$(cd "$1" && pwd)"
out="$(mkdir -p "${2:-$repo/docs}" && cd "${2:-$repo/docs}" && pwd)"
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
python3 "$here/make_dos_area.py" "$work/area"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" LANG=en_US.UTF-8 OUT="$out"

cd "$work/area"
xvfb-run -a -s "-screen 0 1280x900x24 -nolisten tcp" bash -c '
    set -eu
    "'"$work"'/bin/quarrow" &
    app=$!
    main=$(xdotool search --sync --name "^Quarrow Beta" | head -1)
    xdotool windowmove "$main" 0 0 windowsize --sync "$main" 1280 900
    sleep 1.5
    # The ARC release (the first row) previewed, then Ctrl+A and Ctrl+T: test them all.
    xdotool mousemove 330 80 click 1
    sleep 1.5
    xdotool key ctrl+a sleep 0.3 key ctrl+t
    bad=$(xdotool search --sync --name "^list of bad Zip Files$" | head -1)
    sleep 1
    # The list of bad archives over the empty right of the description box.
    xdotool windowmove --sync "$bad" 620 500
    sleep 1
    import -window root "$OUT/dos-area.png"
    kill "$app"
'
echo "wrote $out/dos-area.png"

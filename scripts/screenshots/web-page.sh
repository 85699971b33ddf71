#!/usr/bin/env bash
# The README's picture of the web pages of a file area: quarrow-cli html of a directory of
# releases (a few damaged), the page photographed by headless Chromium from file://.
#   scripts/screenshots/web-page.sh BUILD_DIR [OUT_DIR]      (OUT_DIR defaults to docs/)
# Needs chromium and zip (scripts/deps.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="$(cd "$1" && pwd)"
out="$(mkdir -p "${2:-$repo/docs}" && cd "${2:-$repo/docs}" && pwd)"
for tool in chromium zip; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/cfg" "$work/profile"
python3 "$here/make_releases.py" "$work/releases" 12
"$build/bin/quarrow-cli" --config-dir "$work/cfg" html --out "$work/web" "$work/releases" >/dev/null 2>&1 || true
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
chromium --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync "${sandbox[@]}" --user-data-dir="$work/profile" \
    --hide-scrollbars --window-size=1280,900 --screenshot="$out/web-page.png" \
    "file://$work/web/index.html" >/dev/null 2>&1
echo "$out/web-page.png"

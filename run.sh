#!/bin/sh
# Installs what is missing, builds into build/ and starts Quarrow.
# Usage: ./run.sh [ARCHIVE]
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/deps.sh"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j"$(nproc)" --target quarrow >&2
exec "$here/build/bin/quarrow" "$@"

#!/bin/sh
# Installs what is missing, builds into build/ and runs every test through CTest.
#   ./test.sh [ctest options]          the normal build
#   ./test.sh --asan [ctest options]   under address and undefined behaviour sanitizers
#                                      (clang, build-asan/), e.g. ./test.sh --asan -L 'archive|batch'
#   ./test.sh --tsan [ctest options]   under the thread sanitizer (clang, build-tsan/)
set -eu
cd "$(dirname "$0")"
scripts/deps.sh
if [ "${1:-}" = "--asan" ] || [ "${1:-}" = "--tsan" ]; then
    preset=${1#--}
    shift
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j"$(nproc)"
    ctest --preset "$preset" -j"$(nproc)" "$@"
    exit
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"

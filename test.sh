#!/bin/sh
# Installs what is missing, builds into build/ and runs every test through CTest.
#   ./test.sh [ctest options]          the normal build
#   ./test.sh --asan [ctest options]   under address and undefined behaviour sanitizers
#                                      (clang, build-asan/), e.g. ./test.sh --asan -L 'zip|batch'
set -eu
cd "$(dirname "$0")"
scripts/deps.sh
if [ "${1:-}" = "--asan" ]; then
    shift
    cmake --preset asan >/dev/null
    cmake --build --preset asan -j"$(nproc)"
    ctest --preset asan -j"$(nproc)" "$@"
    exit
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"

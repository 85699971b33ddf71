#!/bin/sh
# A fuzzing campaign over every target of tests/fuzz: builds the "fuzz" preset (clang,
# libFuzzer, ASan and UBSan, build-fuzz/), then runs each target for SECONDS (default 300)
# from tests/data/corpus and its saved inputs, JOBS targets at a time (default 3).
#   scripts/fuzz-all.sh [SECONDS] [JOBS]
# New inputs go to build-fuzz/campaign/NAME/ (merge the interesting ones into
# tests/fuzz/corpus/NAME/ with -merge=1); a crash leaves build-fuzz/campaign/crash-NAME-*
# and its target's log says which input. Exits 1 when any target found something.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-300}
jobs=${2:-3}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"
out=build-fuzz/campaign
mkdir -p "$out"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
for source in tests/fuzz/fuzz_*.cpp; do
    name=$(basename "$source" .cpp)
    name=${name#fuzz_}
    echo "$name"
done | xargs -P "$jobs" -I NAME sh -c '
    mkdir -p "$1/NAME"
    saved=tests/fuzz/corpus/NAME
    [ -d "$saved" ] || saved=
    if ./build-fuzz/tests/fuzz/fuzz_NAME -max_total_time="$2" -max_len=65536 -timeout=60 \
           -artifact_prefix="$1/crash-NAME-" "$1/NAME" tests/data/corpus $saved \
           >"$1/NAME.log" 2>&1; then
        echo "NAME: $(grep -c . "$1/NAME.log") log lines, $(ls "$1/NAME" | wc -l) inputs, no crash"
    else
        echo "NAME: FOUND SOMETHING, see $1/NAME.log"; exit 1
    fi' sh "$out" "$seconds"

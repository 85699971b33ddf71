# Sourced by every bench/*/run.sh after it has set $root (the repository):
#   bench_deps PACKAGE...   installs the Debian packages that are missing (scripts/deps.sh)
#   bench_build TARGET...   builds the targets in the one build directory and sets $build:
#                           BUILD=<dir> when given (relative to the current directory), else
#                           the repository's build/; configured RelWithDebInfo when new.

bench_deps() {
    "$root/scripts/deps.sh" "$@" >/dev/null
}

bench_build() {
    build=${BUILD:-$root/build}
    case $build in
        /*) ;;
        *) build=$(pwd)/$build ;;
    esac
    bench_log=$(mktemp /tmp/quarrow-bench-build.XXXXXX)
    if [ ! -f "$build/CMakeCache.txt" ]; then
        if ! cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$bench_log" 2>&1; then
            cat "$bench_log" >&2
            rm -f "$bench_log"
            exit 1
        fi
    fi
    bench_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
    case $bench_type in
        Release | RelWithDebInfo) ;;
        *) echo "warning: $build is a '$bench_type' build; its figures are not an optimised program's" >&2 ;;
    esac
    # The build's own messages only when it fails; a configured build re-runs cmake itself
    # when a CMakeLists.txt changed.
    if ! cmake --build "$build" -j"${BENCH_JOBS:-$(nproc)}" --target "$@" >"$bench_log" 2>&1; then
        cat "$bench_log" >&2
        rm -f "$bench_log"
        echo "build of $* in $build failed" >&2
        exit 1
    fi
    rm -f "$bench_log"
}

# The machine's state, for the figures' context.
bench_machine() {
    echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
}

# Sourced by every bench/*/run.sh after it has set $root (the repository):
#   bench_deps PACKAGE...   installs the Debian packages that are missing (scripts/deps.sh)
#   bench_build TARGET...   builds the targets in the one build directory and sets $build:
#                           BUILD=<dir> when given (relative to the current directory), else
#                           the repository's build/; configured RelWithDebInfo when new.
#   bench_run NAME COMMAND...  runs COMMAND, appending "microseconds peak-KB" to
#                           $results/NAME, or "failed" when it exits non-zero; its output is
#                           kept in $scratch/NAME.out ($timing: a scratch file for time)
#   bench_figure NAME       "median-seconds largest-peak-MB" of those runs, or "failed -"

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

bench_run() {
    name=$1
    shift
    sync
    start=$(date +%s%N)
    if /usr/bin/time -f "%M" -o "$timing" "$@" >"$scratch/$name.out" 2>&1; then
        end=$(date +%s%N)
        echo "$(( (end - start) / 1000 )) $(tail -n 1 "$timing")" >>"$results/$name"
    else
        echo "failed" >>"$results/$name"
    fi
}
bench_figure() {
    if grep -q failed "$results/$1"; then
        echo "failed -"
        return
    fi
    sort -n "$results/$1" | awk '{ t[NR] = $1; if ($2 > m) m = $2 }
        END { printf "%.3f %.1f\n", t[int((NR + 1) / 2)] / 1e6, m / 1024 }'
}

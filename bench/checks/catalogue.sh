#!/bin/sh
# quarrow-cli check of the bench releases against a catalogue that holds them all (so every
# archive's SHA-256 is taken and looked up), with the catalogue in an SQLite file and on a
# PostgreSQL server of its own (initdb + pg_ctl in a scratch directory, as "nobody" under root),
# beside the plain test of the same archives and sha256sum / xargs -P sha256sum of them.
#
# Usage: bench/checks/catalogue.sh
#   REPEAT=<n>   runs of each measurement, the median time is shown (default 3)
#   COUNT=<n>    release archives (default 300)
#   BUILD=<dir>  the build directory (default the repository's build/)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
repeat=${REPEAT:-3}
count=${COUNT:-300}
. "$root/bench/common.sh"

bench_deps time postgresql libqt6sql6-psql
bench_build quarrow-cli
cli="$build/bin/quarrow-cli"
corpus="$root/bench/work/engine/corpus"
python3 "$root/bench/engine/make_corpus.py" "$corpus" --count "$count"
set -- $(ls "$corpus"/releases/*.zip | head -n "$count")

scratch=$(mktemp -d /tmp/quarrow-bench-catalogue.XXXXXX)
chmod 777 "$scratch"
pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
as_server() {
    if [ "$(id -u)" = 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cleanup() {
    as_server "$pgbin/pg_ctl" -D "$scratch/pg" -w -m fast stop >/dev/null 2>&1 || true
    rm -rf "$scratch"
}
trap cleanup EXIT
(cd / && as_server "$pgbin/initdb" -D "$scratch/pg" -U quarrow --auth=trust -E UTF8 >/dev/null)
(cd / && as_server "$pgbin/pg_ctl" -D "$scratch/pg" -l "$scratch/pg.log" -w \
    -o "-p $port -k $scratch -c listen_addresses=127.0.0.1" start >/dev/null)
server="postgresql://quarrow@127.0.0.1:$port/postgres"
mkdir -p "$scratch/cfg"

"$cli" --config-dir "$scratch/cfg" catalog --catalog "$scratch/cat.sqlite" add "$@" >/dev/null 2>&1
"$cli" --config-dir "$scratch/cfg" catalog --catalog "$server" add "$@" >/dev/null 2>&1
cat "$@" >/dev/null

# median NAME COMMAND...: $repeat runs, NAME_s the median seconds.
median() {
    name=$1
    shift
    runs=""
    i=0
    while [ "$i" -lt "$repeat" ]; do
        start=$(date +%s%N)
        "$@" >"$scratch/$name.out" 2>&1 </dev/null || true
        end=$(date +%s%N)
        runs="$runs $(awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }')"
        i=$((i + 1))
    done
    eval "${name}_s=$(printf '%s\n' $runs | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')"
}
cores=$(nproc)
median test "$cli" --config-dir "$scratch/cfg" test "$@"
median sqlite "$cli" --config-dir "$scratch/cfg" check --catalog "$scratch/cat.sqlite" "$@"
median pg "$cli" --config-dir "$scratch/cfg" check --catalog "$server" "$@"
median sha sha256sum "$@"
median shapar sh -c 'printf "%s\n" "$@" | xargs -d "\n" -P "$0" -n 8 sha256sum' "$cores" "$@"
found_sqlite=$(grep -c 'already released' "$scratch/sqlite.out" || true)
found_pg=$(grep -c 'already released' "$scratch/pg.out" || true)

echo "$# archives, $(cat "$@" | wc -c | awk '{ printf "%d", $1 / 1048576 }') MB; $(bench_machine)"
printf '%-46s %8s %s\n' "work" "seconds" "against the test"
r() { awk -v a="$1" -v b="$test_s" 'BEGIN { printf "%.2fx", a / b }'; }
printf '%-46s %8s %s\n' "quarrow-cli test, all cores" "$test_s" "1.00x"
printf '%-46s %8s %s\n' "check, catalogue in SQLite ($found_sqlite found)" "$sqlite_s" "$(r "$sqlite_s")"
printf '%-46s %8s %s\n' "check, catalogue on PostgreSQL ($found_pg found)" "$pg_s" "$(r "$pg_s")"
printf '%-46s %8s %s\n' "sha256sum" "$sha_s" "$(r "$sha_s")"
printf '%-46s %8s %s\n' "xargs -P$cores sha256sum" "$shapar_s" "$(r "$shapar_s")"

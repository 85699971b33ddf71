#!/bin/sh
# The window's first map: from just before bench-firstmap starts until its main window's first
# paint reaches the screen (Xvfb, a real window system), on DIR; the median of RUNS starts in
# ms. A home of its own, made once, so that only the first start writes the configuration.
# WHAT=filled_ns: until the table is filled instead; FILL=now: the table filled before the
# window is shown, as the start-up was.
#   bench/targets/firstmap.sh DRIVER DIR [RUNS]   (run under xvfb-run)
set -eu
driver=$1 dir=$2 runs=${3:-11}
home=$(mktemp -d /tmp/quarrow-bench-firstmap.XXXXXX)
trap 'rm -rf "$home"' EXIT
HOME=$home QT_QPA_PLATFORM=xcb "$driver" "$dir" >/dev/null 2>&1 || true
i=0
while [ "$i" -lt "$runs" ]; do
    start=$(date +%s%N)
    painted=$(HOME=$home QT_QPA_PLATFORM=xcb "$driver" "$dir" ${FILL:-} 2>/dev/null | awk -v w="${WHAT:-painted_ns}" '$1 == w { print $2 }')
    [ -n "$painted" ] && echo $(((painted - start) / 1000))
    i=$((i + 1))
done | sort -n | awk '{ a[NR] = $1 } END { if (NR) printf "%.1f\n", a[int((NR + 1) / 2)] / 1000 }'

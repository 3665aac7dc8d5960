#!/usr/bin/env bash
# User-space instructions a second of the window program's X11 clock view at 2x and of the two X
# floors beside it (tools/idle_floor.c: the pulse only; the pulse and a second), counted by
# callgrind on a virtual display of their own. Unlike CPU time, a count does not move with the
# load of a shared machine. Each runs under valgrind; counting starts once its window is up and
# settled and covers SECONDS of wall time (valgrind's slowdown leaves the program idle most of it
# still, so its rhythm holds), then the count is read from callgrind's dump.
# Usage: tools/measure_instructions.sh [BUILD_DIR [SECONDS]]   (defaults: build, 20)
# MEASURE_KEEP=DIR keeps each row's dump there (1.out, 2.out, 3.out), for callgrind_annotate.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
seconds=${2:-20}
program=$build/orvantilex
[ -x "$program" ] || { echo "no $program: build it first" >&2; exit 1; }
for tool in Xvfb valgrind callgrind_control xdotool cc; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (apt-get install xvfb valgrind xdotool)" >&2; exit 1; }
done
work=$(mktemp -d)
xvfb_pid=
row_pid=
# shellcheck source=tools/measure_common.sh
source "$top/tools/measure_common.sh"
trap 'end_all "$row_pid" "$xvfb_pid"' EXIT
cc -O2 -o "$work/idle_floor" "$top/tools/idle_floor.c" -lxcb ||
    { echo "cannot build tools/idle_floor.c (libxcb1-dev)" >&2; exit 1; }
start_xvfb

# count LABEL COMMAND...: prints the label, instructions a second and the wall time counted.
count() {
    local label=$1 dump from to
    shift
    (cd "$work" && exec valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$work/out.%p" "$@" \
        >"$work/row.log" 2>&1) &
    row_pid=$!
    # The window and valgrind's start (tens of times slower) settle before counting.
    sleep 6
    local pid
    pid=$(pgrep -P "$row_pid" | head -1 || true)
    pid=${pid:-$row_pid}
    callgrind_control -i on "$pid" >/dev/null
    from=$EPOCHREALTIME
    sleep "$seconds"
    callgrind_control -d "$pid" >/dev/null
    to=$EPOCHREALTIME
    dump=$(ls "$work"/out."$pid".* 2>/dev/null | head -1 || true)
    [ -n "$dump" ] || { echo "$label: callgrind wrote no dump: $(tail -2 "$work/row.log")" >&2; exit 1; }
    awk -v label="$label" -v from="$from" -v to="$to" '
        /^(summary|totals):/ { ir = $2 }
        END { printf "%-44s  %12.0f  %6.1f s\n", label, ir / (to - from), to - from }' "$dump" | tee -a "$work/counts"
    [ -z "${MEASURE_KEEP:-}" ] || cp "$dump" "$MEASURE_KEEP/$(($(wc -l <"$work/counts"))).out"
    kill "$row_pid" 2>/dev/null || true
    wait "$row_pid" 2>/dev/null || true
    row_pid=
    rm -f "$work"/out.*
}

printf '%-44s  %12s  %8s   (%s)\n' "what" "instr./s" "counted" "$(uptime)"
count "orvantilex, clock view at 2x" "$program"
count "floor: a small fill over X every 110 ms" "$work/idle_floor"
count "floor: the fill and a second over X" "$work/idle_floor" second
awk '{ v[NR] = $(NF - 2) }
    END {
        if (v[3] > 0) printf "clock view / pulse-and-second floor: %.1f; pulse-and-second floor / pulse-only floor: %.2f\n", v[1] / v[3], v[3] / v[2]
    }' "$work/counts"

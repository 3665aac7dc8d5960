#!/usr/bin/env bash
# Measures only the first frame: how long after exec the window program, and beside it the
# minimal SDL program (tools/idle_peer.c), put their first frame on a virtual display of their own.
# The two are started in turn, STARTS times each, so that a machine's changing load falls on both
# alike; each figure is min / median / max in ms from exec. As tools/measure_idle.sh, it runs
# inside a session bus of its own where one is missing (MEASURE_WITHOUT_BUS=1 leaves it out).
#
# Usage: tools/measure_first_frame.sh [BUILD_DIR [STARTS]]   (defaults: build, 20)
# MEASURE_PROGRAM_ENV="NAME=VALUE ..." sets variables for the window program only.
# MEASURE_BASELINE=DIR also starts DIR/orvantilex in the same turns (another build to compare).
set -euo pipefail
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -z "${MEASURE_WITHOUT_BUS:-}" ] && command -v dbus-run-session >/dev/null; then
    dbus-run-session -- bash "$0" "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
    exit
fi
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
starts=${2:-20}
program=$build/orvantilex
[ -x "$program" ] || { echo "no $program: build it first" >&2; exit 1; }
for tool in Xvfb cc sdl2-config; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (apt-get install xvfb libsdl2-dev)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
app_pid=
# shellcheck source=tools/measure_common.sh
source "$top/tools/measure_common.sh"
cleanup() {
    end_all "$app_pid" "$xvfb_pid"
}
trap cleanup EXIT
build_idle_peer

start_xvfb

# first_frame NAME COMMAND...: one start; appends "NAME ms" to the results.
first_frame() {
    local name=$1 started frame_at
    shift
    : >"$work/stderr"
    started=$EPOCHREALTIME
    ORVANTILEX_REPORT_FIRST_FRAME=1 "$@" 2>"$work/stderr" &
    app_pid=$!
    for _ in $(seq 1000); do
        grep -q 'first frame at' "$work/stderr" && break
        sleep 0.005
    done
    frame_at=$(sed -n 's/^orvantilex: first frame at //p' "$work/stderr" | head -1)
    [ -n "$frame_at" ] || { echo "$name showed no first frame: $(tail -2 "$work/stderr")" >&2; exit 1; }
    awk -v n="$name" -v a="$started" -v b="$frame_at" 'BEGIN { printf "%s %.1f\n", n, (b - a) * 1000 }' >>"$work/results"
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=
    sleep 0.2
}

program_env=()
read -ra program_env <<<"${MEASURE_PROGRAM_ENV:-}"
: >"$work/results"
for _ in $(seq "$starts"); do
    first_frame program env "${program_env[@]}" "$program"
    first_frame peer "$work/idle_peer"
    [ -z "${MEASURE_BASELINE:-}" ] || first_frame baseline env "${program_env[@]}" "$MEASURE_BASELINE/orvantilex"
done

awk -v starts="$starts" '
    { n[$1]++; v[$1, n[$1]] = $2 + 0 }
    function stats(id,   i, j, t, m, s) {
        m = n[id]
        for (i = 1; i <= m; i++) s[i] = v[id, i]
        for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (s[j] < s[i]) { t = s[i]; s[i] = s[j]; s[j] = t }
        low[id] = s[1]
        med[id] = m % 2 ? s[(m + 1) / 2] : (s[m / 2] + s[m / 2 + 1]) / 2
        return sprintf("%6.1f / %6.1f / %6.1f", s[1], med[id], s[m])
    }
    END {
        printf "first frame, ms from exec (%d starts each)   min / median / max\n", starts
        printf "  orvantilex                                 %s\n", stats("program")
        printf "  minimal SDL program                        %s\n", stats("peer")
        if (n["baseline"]) printf "  baseline build                             %s\n", stats("baseline")
        # The minima show what a start costs where nothing else got in the way.
        if (med["peer"] > 0) printf "  orvantilex / minimal SDL program: %.2f (medians), %.2f (minima)\n", med["program"] / med["peer"], low["program"] / low["peer"]
        if (med["baseline"] > 0) printf "  orvantilex / baseline build:      %.2f (medians), %.2f (minima)\n", med["program"] / med["baseline"], low["program"] / low["baseline"]
    }' "$work/results"
echo "session bus: $([ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && echo yes || echo none); display: Xvfb"

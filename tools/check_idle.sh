#!/usr/bin/env bash
# Runs the idle measurement and fails when the window program is far off its targets (below 1% of a
# core, 40 MB, a first frame within 150 ms). The bounds here are loose, so that a busy CI machine
# does not fail a sound program; the figures are printed either way.
# Usage: tools/check_idle.sh [BUILD_DIR [SECONDS]]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
max_cpu=${IDLE_MAX_CPU:-5}
max_rss_mb=${IDLE_MAX_RSS_MB:-40}
max_first_frame_ms=${IDLE_MAX_FIRST_FRAME_MS:-1000}
report=$(bash "$top/tools/measure_idle.sh" "${1:-$top/build}" "${2:-30}")
echo "$report"
echo "$report" | awk -v cpu="$max_cpu" -v rss="$max_rss_mb" -v frame="$max_first_frame_ms" '
    /^orvantilex/ {
        rows++
        n = split($0, f, /  +/)
        # columns: what, CPU %, X srv %, peak RSS, threads, mapped ms, 1st frame
        c = f[2] + 0; m = f[4] + 0; first = f[7] + 0
        if (c > cpu) { print "too busy: " f[1] " at " c "% (bound " cpu "%)"; bad = 1 }
        if (m > rss) { print "too large: " f[1] " at " m " MB (bound " rss " MB)"; bad = 1 }
        if (first > frame) { print "too slow: " f[1] " first frame at " first " ms (bound " frame " ms)"; bad = 1 }
    }
    END {
        if (rows == 0) { print "no figures for the program"; exit 1 }
        exit bad
    }'
echo "idle figures within bounds"

#!/usr/bin/env bash
# Runs the idle measurement and fails when the window program is far off its targets. The bounds
# (5% of a core, 40 MB, a first frame within a second, each settable below) are loose, so that a
# busy CI machine does not fail a sound program; the figures are printed either way.
# Usage: tools/check_idle.sh [BUILD_DIR [SECONDS [ROUNDS]]]   (defaults: build, 30, 1)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
max_cpu=${IDLE_MAX_CPU:-5}
max_rss_mb=${IDLE_MAX_RSS_MB:-40}
max_first_frame_ms=${IDLE_MAX_FIRST_FRAME_MS:-1000}
report=$(bash "$top/tools/measure_idle.sh" "${1:-$top/build}" "${2:-30}" "${3:-1}")
echo "$report"
echo "$report" | awk -v cpu="$max_cpu" -v rss="$max_rss_mb" -v frame="$max_first_frame_ms" '
    # The median of a "min / median / max" column.
    function median(span,   p) { split(span, p, " / "); return p[2] + 0 }
    /^orvantilex/ {
        rows++
        n = split($0, f, /  +/)
        # columns: what, CPU %, display %, wake-ups/s, peak RSS, threads, 1st frame ms
        c = median(f[2]); m = f[5] + 0; first = median(f[7])
        if (c > cpu) { print "too busy: " f[1] " at " c "% (bound " cpu "%)"; bad = 1 }
        if (m > rss) { print "too large: " f[1] " at " m " MB (bound " rss " MB)"; bad = 1 }
        if (first > frame) { print "too slow: " f[1] " first frame at " first " ms (bound " frame " ms)"; bad = 1 }
    }
    END {
        if (rows == 0) { print "no figures for the program"; exit 1 }
        exit bad
    }'
echo "idle figures within bounds"

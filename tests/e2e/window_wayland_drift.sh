#!/usr/bin/env bash
# --drift in the native Wayland window, on sway (headless, pixman): in sway's tile, larger than
# twice 640 x 480, the picture stands where the wall clock's walk says (src/host/core/drift.h,
# worked out here on its own) just before and just after a step, the script runner's clock view at
# the whole factor, black all round, and has moved by two device pixels.
source "$(dirname "$0")/lib.sh"
source "$E2E_DIR/wayland_lib.sh"
start_sway 1

drift() {
    awk -v t="$1" 'BEGIN {
        i = int(t / 120) % 36
        if (i < 6) { c = i; r = 0 }
        else if (i < 31) { j = i - 6; r = 1 + int(j / 5); a = j % 5; c = (r % 2 == 1) ? 5 - a : 1 + a }
        else { c = 0; r = 5 - (i - 31) }
        print -5 + 2 * c, -5 + 2 * r
    }'
}
clamp() {
    awk -v c="$1" -v d="$2" -v s="$3" 'BEGIN { o = c + d; if (s <= 0) o = c; else if (o < 0) o = 0; else if (o > s) o = s; print o }'
}

# Three seconds before a step of the walk.
START="2024-06-15 10:01:57"
START_EPOCH=$(date -u -d "$START" +%s)
PROG_ARGS=(--drift)
start_wayland_program "$START"
wait_first_frame 10
from=$(now)
again=
until rect=$(sway_window rect 2>/dev/null) && [ "$rect" = "$again" ]; do
    past "$from" 5 && fail "sway did not settle the window's size (last $rect)"
    again=$rect
    sleep 0.2
done
read -r wx wy ww wh <<<"$rect"
[ "$ww" -ge 1280 ] && [ "$wh" -ge 960 ] || skip "sway's tile is ${ww}x$wh, too small for twice 640 x 480"
note "the window's content at $wx,$wy, $ww x $wh"

# place_at NAME: the picture where the walk puts it now, compared with the runner's clock view.
place_at() {
    local elapsed moment dx dy x y e candidates=()
    elapsed=$(since "$STARTED")
    moment=$(awk -v s="$START_EPOCH" -v e="$elapsed" 'BEGIN { printf "%d", s + e }')
    read -r dx dy < <(drift "$moment")
    x=$(clamp $(((ww - 1280) / 2)) "$dx" $((ww - 1280)))
    y=$(clamp $(((wh - 960) / 2)) "$dy" $((wh - 960)))
    for e in $(awk -v e="$elapsed" 'BEGIN { for (a = -1; a <= 1; a++) if (e + a >= 0) printf "%.1f ", e + a }'); do
        script_shot "$WORK/clock_$e.png" "clock $START"$'\n'"mouse 320 240"$'\n'"wait $e"
        candidates+=("$WORK/clock_$e.png")
    done
    picture_like "$WORK/picture.png" 0 "$((wx + x)) $((wy + y)) 1280 960" "320 240 332 258" "${candidates[@]}" || true
    local outside
    outside=$(bars_black "$((wx + x)) $((wy + y)) 1280 960" "$wx $wy $ww $wh")
    note "$1: at $(date -u -d "@$moment" '+%H:%M:%S') the offset is ($dx, $dy): picture at ($x, $y) in the window, ${DIFFS[*]} pixels differ from the runner's, $outside lit around it"
    [ "$LIKE" != 0 ] || fail "$1: the window does not show the clock view at ($x, $y)"
    [ "$outside" = 0 ] || fail "$1: $outside pixels lit around the picture at ($x, $y)"
    PLACE="$x $y"
}

sleep_until "$STARTED" 0.8
place_at "before the step"
read -r x0 y0 <<<"$PLACE"
sleep_until "$STARTED" 5
place_at "after the step"
read -r x1 y1 <<<"$PLACE"
moved=$(( (x1 > x0 ? x1 - x0 : x0 - x1) + (y1 > y0 ? y1 - y0 : y0 - y1) ))
note "moved by ($((x1 - x0)), $((y1 - y0)))"
[ "$moved" = 2 ] || fail "across the step the picture moved by $moved pixels, not 2"
kill -TERM "$PROG_PID"
wait_for_exit 2
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS after SIGTERM"
echo "PASS"

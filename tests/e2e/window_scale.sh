#!/usr/bin/env bash
# --scale N: the first window is N times 640 x 480, every screen pixel an N x N block of one
# colour, and the picture is the script runner's; Esc ends it with status 0.
source "$(dirname "$0")/lib.sh"
start_display 2400x1600

START="2024-06-15 10:00:03"
for scale in 3 1; do
    PROG_ARGS=(--scale "$scale")
    start_program "$START" TZ=UTC
    wait_for_size $((640 * scale)) $((480 * scale)) 5 ||
        fail "--scale $scale: the window is $(window_size), not $((640 * scale))x$((480 * scale))"
    xdotool mousemove --window "$WID" $((5 * scale)) $((470 * scale))
    script_shot "$WORK/script_clock.png" "clock $START
mouse 5 470
wait 2"
    shot_like "$WORK/clock.png" 3 "5 470 16 479" "$WORK/script_clock.png" || true
    note "--scale $scale: $(window_size); ${DIFFS[*]} pixels differ from the clock view"
    [ "$LIKE" = 1 ] || fail "--scale $scale: the window does not show the clock view"
    # Whole blocks: brought down to one pixel a block and up again, the window is unchanged.
    timeout 10 xwd -silent -id "$WID" | "$IM_CONVERT" xwd:- -type TrueColor "$WORK/full.png" ||
        fail "xwd could not take a screenshot"
    "$IM_CONVERT" "$WORK/full.png" -sample 640x480 -sample $((640 * scale))x$((480 * scale)) "$WORK/blocks.png"
    d=$("$IM_COMPARE" -metric AE "$WORK/full.png" "$WORK/blocks.png" null: 2>&1 || true)
    note "--scale $scale: $d window pixels differ from whole ${scale}x$scale blocks"
    [ "$d" = 0 ] || fail "--scale $scale: the screen pixels are not whole ${scale}x$scale blocks"
    # Only the press: the window is gone before a release could be sent to it.
    xdotool keydown --window "$WID" Escape
    wait_for_exit 2
    xdotool keyup Escape
    [ "$EXIT_STATUS" = 0 ] || fail "--scale $scale: exit status $EXIT_STATUS"
done
echo "PASS"

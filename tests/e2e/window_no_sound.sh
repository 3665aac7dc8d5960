#!/usr/bin/env bash
# No sound output to be had (ALSA asked for a device that does not exist): across the time signal
# the program says so once, in one line of its own, with none of the sound library's lines, and
# the clock keeps its timing (the clock view after the hour is the script runner's).
source "$(dirname "$0")/lib.sh"
start_display

START="2024-06-15 23:59:53"
start_program "$START" TZ=UTC SDL_AUDIODRIVER=alsa AUDIODEV=orv-no-such-device
xdotool mousemove --window "$WID" 21 941
sleep_until "$STARTED" 9.5
shot "$WORK/clock.png"
candidates=()
for w in 9.5 10.5 11.5; do
    script_shot "$WORK/script_$w.png" "clock $START
mouse 10 470
wait $w"
    candidates+=("$WORK/script_$w.png")
done
shot_like "$WORK/clock.png" 2 "10 470 20 479" "${candidates[@]}" || true
note "clock view after the hour: ${DIFFS[*]} pixels differ from the script runner's"
[ "$LIKE" != 0 ] || fail "the window does not show the script runner's clock view after the hour"
xdotool keydown --window "$WID" Escape
wait_for_exit 2
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
note "standard error: $(cat "$WORK/program.log")"
! grep -q "ALSA lib" "$WORK/program.log" || fail "the sound library's own lines reached standard error"
[ "$(wc -l <"$WORK/program.log")" = 1 ] || fail "$(wc -l <"$WORK/program.log") lines on standard error, not 1"
grep -q "^orvantilex: no sound output (.*); the chimes are silent$" "$WORK/program.log" ||
    fail "the line does not say that there is no sound output"
echo "PASS"

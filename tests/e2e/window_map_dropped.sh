#!/usr/bin/env bash
# A window manager that drops the window's first map request, as one still starting up can: the
# program does not wait for ever on a window that never appears, but asks again, shows the clock
# view, and ends on Esc with status 0.
source "$(dirname "$0")/lib.sh"
start_display
cc -o "$WORK/drop_first_map" "$E2E_DIR/drop_first_map.c" -lX11 || skip "cannot build the stand-in window manager (libx11-dev)"
"$WORK/drop_first_map" >"$WORK/wm.log" 2>&1 &
WM_PID=$!
for _ in $(seq 100); do
    grep -q ready "$WORK/wm.log" && break
    sleep 0.05
done
grep -q ready "$WORK/wm.log" || fail "the stand-in window manager did not start: $(tail -1 "$WORK/wm.log")"

START="2024-06-15 10:20:30"
start_program "$START" TZ=UTC
note "the window was on the display $(since "$STARTED") s after the start"
grep -q dropped "$WORK/wm.log" || fail "the stand-in window manager dropped no map request: the test proves nothing"

xdotool mousemove --window "$WID" 21 941
candidates=()
for seconds in 2 3 4 5 6 7; do
    script_shot "$WORK/script_$seconds.png" "clock $START
mouse 10 470
wait $seconds"
    candidates+=("$WORK/script_$seconds.png")
done
sleep_until "$STARTED" 3
shot_like "$WORK/clock.png" 3 "10 470 20 479" "${candidates[@]}" || true
note "clock view against the script runner at +2 to +7 s: ${DIFFS[*]} pixels differ"
[ "$LIKE" != 0 ] || fail "the window does not show the clock view as the script runner does"

xdotool keydown --window "$WID" Escape  # the window is gone before a key release could reach it
wait_for_exit 1
note "Esc: the program ended after $EXIT_AFTER s with status $EXIT_STATUS"
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
echo "PASS"

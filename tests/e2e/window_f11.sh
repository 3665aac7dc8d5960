#!/usr/bin/env bash
# F11 makes the window fill the display and F11 again restores it, as Alt+Enter does, in the
# calendar view, whose page stays what the script runner shows: the program never sees the key.
# Needs a window manager, which is what makes a window fullscreen.
source "$(dirname "$0")/lib.sh"
start_display
start_window_manager

START="2024-06-15 10:00:03"
start_program "$START" TZ=UTC
xdotool mousemove --window "$WID" 21 941
sleep_until "$STARTED" 1
xdotool key --window "$WID" Return
script_shot "$WORK/script_calendar.png" "clock $START
mouse 10 470
wait 1
key Enter
wait 1"
read -r w h < <(window_size)
note "window ${w}x$h"
xdotool key --window "$WID" F11
wait_for_size 1920 1080 5 || fail "F11 did not make the window fill the 1920x1080 display ($(window_size))"
note "after F11: $(window_size)"
# Twice the screen from (320, 60): the pointer back over screen (10, 470).
xdotool mousemove --window "$WID" 341 1001
shot_like "$WORK/fullscreen.png" 3 "10 470 20 479 $STATUS_LINE" "$WORK/script_calendar.png" || true
note "fullscreen against the calendar view: ${DIFFS[*]} pixels differ"
[ "$LIKE" = 1 ] || fail "after F11 the screen is not the calendar view"
xdotool key --window "$WID" F11
wait_for_size "$w" "$h" 5 || fail "F11 again did not bring the window back to ${w}x$h ($(window_size))"
note "after F11 again: $(window_size)"
xdotool mousemove --window "$WID" 21 941
shot_like "$WORK/window.png" 3 "10 470 20 479 $STATUS_LINE" "$WORK/script_calendar.png" || true
[ "$LIKE" = 1 ] || fail "after F11 again the screen is not the calendar view"
xdotool keydown --window "$WID" Escape
wait_for_exit 2
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
echo "PASS"

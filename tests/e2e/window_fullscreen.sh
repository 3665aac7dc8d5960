#!/usr/bin/env bash
# Alt+Enter: the window fills the display, the screen keeps its square pixels and whole-number
# scale with black bars around, the program never sees the key, and Alt+Enter again restores the
# window. Needs a window manager, which is what makes a window fullscreen.
source "$(dirname "$0")/lib.sh"
start_display
start_window_manager

START="2024-06-15 10:00:03"
start_program "$START" TZ=UTC
xdotool mousemove --window "$WID" 301 201
sleep_until "$STARTED" 1
xdotool key --window "$WID" Return
sleep_until "$STARTED" 2
calendar_script="clock $START
mouse 150 100
wait 1
key Enter
wait 1"
script_shot "$WORK/script_calendar.png" "$calendar_script"

read -r w h < <(window_size)
note "window ${w}x$h"
xdotool key --window "$WID" alt+Return
wait_for_size 1920 1080 5 || fail "Alt+Enter did not make the window fill the 1920x1080 display ($(window_size))"
note "after Alt+Enter: $(window_size)"
# The screen, twice its size, now starts at (320, 60): the pointer goes back over screen (150, 100).
xdotool mousemove --window "$WID" 621 261
shot_like "$WORK/fullscreen.png" 3 "150 100 160 116 $STATUS_LINE" "$WORK/script_calendar.png" || true
note "fullscreen against the calendar view: ${DIFFS[*]} pixels differ"
[ "$LIKE" = 1 ] || fail "after Alt+Enter the screen is not the calendar view (did Enter reach the program?)"
# 1920 x 1080 takes the screen twice, 1280 x 960, with bars of 320 and 60 pixels.
timeout 10 xwd -silent -id "$WID" | "$IM_CONVERT" xwd:- -crop 320x1080+0+0 +repage -format '%[fx:maxima]' info:- >"$WORK/bar" || true
[ "$(cat "$WORK/bar")" = 0 ] || fail "the left bar is not black"
# A pointer over the left bar is at the screen's left edge: window (100, 500) is screen (0, 220).
xdotool mousemove --window "$WID" 100 500
shot_like "$WORK/clamped.png" 3 "0 220 10 236 $STATUS_LINE" "$WORK/script_calendar.png" || true
d=${DIFFS[0]}
# shellcheck disable=SC2086 # four numbers
all=$(differing_pixels "$WORK/clamped.png" "$WORK/script_calendar.png" $STATUS_LINE)
note "pointer over the bar: $all pixels differ from the calendar view, $d outside the cursor's place at (0, 220)"
[ "$d" = 0 ] && [ "$all" != 0 ] || fail "the cursor is not drawn at (0, 220) for a pointer over the left bar"
xdotool key --window "$WID" alt+Return
wait_for_size 1280 960 5 || fail "Alt+Enter again did not bring the window back to 1280x960 ($(window_size))"
note "after Alt+Enter again: $(window_size)"

xdotool keydown --window "$WID" Escape  # the window is gone before a key release could reach it
wait_for_exit 1
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
echo "PASS"

#!/usr/bin/env bash
# --fullscreen: the window fills the display from the start, the clock view at a whole factor with
# black bars; F11 leaves fullscreen for a window smaller than the display. --window after it wins.
# Needs a window manager, which is what makes a window fullscreen.
source "$(dirname "$0")/lib.sh"
start_display
start_window_manager

START="2024-06-15 10:00:03"
PROG_ARGS=(--fullscreen)
start_program "$START" TZ=UTC
wait_for_size 1920 1080 5 || fail "--fullscreen: the window is $(window_size), not the 1920x1080 display"
xdotool mousemove --window "$WID" 341 1001
script_shot "$WORK/script_clock.png" "clock $START
mouse 10 470
wait 2"
shot_like "$WORK/fullscreen.png" 3 "10 470 20 479" "$WORK/script_clock.png" || true
note "--fullscreen: $(window_size); ${DIFFS[*]} pixels differ from the clock view"
[ "$LIKE" = 1 ] || fail "--fullscreen: the screen is not the clock view"
timeout 10 xwd -silent -id "$WID" | "$IM_CONVERT" xwd:- -crop 320x1080+0+0 +repage -format '%[fx:maxima]' info:- >"$WORK/bar" || true
[ "$(cat "$WORK/bar")" = 0 ] || fail "--fullscreen: the left bar is not black"
xdotool key --window "$WID" F11
from=$(now)
while :; do
    read -r w h < <(window_size)
    [ "$w" -lt 1920 ] && [ "$h" -lt 1080 ] && break
    past "$from" 5 && fail "F11 did not leave fullscreen ($(window_size))"
    sleep 0.05
done
# Started fullscreen, the window manager has no windowed size of its own to give back: the window
# takes the largest whole factor that fits.
wait_for_size 1280 960 3 || fail "F11 left fullscreen for $(window_size), not the 1280x960 window that fits the display"
note "after F11: $(window_size)"
xdotool keydown --window "$WID" Escape
wait_for_exit 2
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
# To the focused window the key went through the server's keyboard: held, the next program would
# find Esc down when it takes the focus.
xdotool keyup Escape

PROG_ARGS=(--fullscreen --window)
start_program "$START" TZ=UTC
sleep 1
running || fail "--fullscreen --window: the program ended ($(tail -3 "$WORK/program.log"))"
read -r w h < <(window_size)
note "--fullscreen --window: ${w}x$h"
[ "$w" -lt 1920 ] && [ "$h" -lt 1080 ] || fail "--fullscreen --window: the window is fullscreen (${w}x$h)"
xdotool keydown --window "$WID" Escape
wait_for_exit 2
echo "PASS"

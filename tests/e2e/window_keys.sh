#!/usr/bin/env bash
# The window program on a virtual display, driven by a synthetic keyboard and mouse: its window
# (title, the class the desktop entry names, size), the pointer mapped to screen pixels with the
# cursor drawn there, Enter and a menu click switching views exactly as the script runner shows
# them, resizing, and Esc ending it with status 0 within a second.
source "$(dirname "$0")/lib.sh"
start_display

START="2024-06-15 10:00:03"
start_program "$START" TZ=UTC

title=$(xdotool getwindowname "$WID")
[ "$title" = Orvantilex ] || fail "window title '$title'"
class=$(xprop -id "$WID" WM_CLASS | sed -n 's/.*= "\([^"]*\)", "\([^"]*\)"$/\2/p')
desktop_class=$(sed -n 's/^StartupWMClass=//p' "$E2E_DIR/../../packaging/io.github.orvantilex.Orvantilex.desktop")
[ "$class" = "$desktop_class" ] || fail "window class '$class', but the desktop entry expects '$desktop_class'"
read -r w h < <(window_size)
[ "$w $h" = "1280 960" ] || fail "window is ${w}x$h; on a 1920x1080 display the screen fits twice: 1280x960"

# Window pixel (301, 201) is screen pixel (150, 100) at twice the size.
xdotool mousemove --window "$WID" 301 201
for seconds in 1.5 2.5 3.5 4.5 5.5; do
    script_shot "$WORK/script_clock_$seconds.png" "clock $START
mouse 150 100
wait $seconds"
done
sleep_until "$STARTED" 2.5
shot_like "$WORK/clock.png" 2 "150 100 160 116" "$WORK"/script_clock_{1.5,2.5,3.5,4.5,5.5}.png || true
note "clock view against the script runner at +1.5 to +5.5 s: ${DIFFS[*]} pixels differ"
[ "$LIKE" != 0 ] || fail "the clock view matches the script runner's at no second near the shot"
# The arrow: its tip's outline at (150, 100); two rows down its outline and its white fill.
[ "$(pixel "$WORK/clock.png" 150 103)" = "0,0,0" ] || fail "no cursor outline at (150, 103): $(pixel "$WORK/clock.png" 150 103)"
[ "$(pixel "$WORK/clock.png" 151 103)" = "255,255,255" ] || fail "no cursor fill at (151, 103): $(pixel "$WORK/clock.png" 151 103)"
[ "$(pixel "$WORK/script_clock_2.5.png" 151 103)" != "255,255,255" ] || fail "the map under the cursor is white: the check proves nothing"

calendar_script="clock $START
mouse 150 100
wait 3
key Enter
wait 1.5"
script_shot "$WORK/script_calendar.png" "$calendar_script"
sleep_until "$STARTED" 3
xdotool key --window "$WID" Return
sleep_until "$STARTED" 4.5
shot_like "$WORK/calendar.png" 3 "150 100 160 116 $STATUS_LINE" "$WORK/script_calendar.png" || true
note "calendar view after Enter: ${DIFFS[*]} pixels differ from the script runner's"
[ "$LIKE" = 1 ] || fail "Enter did not show the calendar view as the script runner does"

# Resized, the window keeps the largest whole scale that fits, centred between black bars:
# 1500 x 1000 still takes the screen twice, 1000 x 700 only once.
for size in "1500 1000" "1000 700"; do
    xdotool windowsize "$WID" $size
    # shellcheck disable=SC2086 # width and height
    wait_for_size $size 5 || fail "the window did not take the size $size ($(window_size))"
    shot_like "$WORK/resized.png" 3 "150 100 160 116 $STATUS_LINE" "$WORK/script_calendar.png" || true
    note "window resized to $size: ${DIFFS[*]} pixels differ from the calendar view"
    [ "$LIKE" = 1 ] || fail "resized to $size, the window does not show the screen scaled and centred"
done
xdotool windowsize "$WID" 1280 960
wait_for_size 1280 960 5 || fail "the window did not take its first size again ($(window_size))"

# A click on the menu item at screen (540, 5) goes back to the clock view, which shows the time
# whenever the click came: the candidates run a few seconds on from the planned moment.
for seconds in 0.5 1.5 2.5 3.5 4.5; do
    script_shot "$WORK/script_clock_again_$seconds.png" "$calendar_script
wait 1.5
click left 540 5
wait $seconds"
done
sleep_until "$STARTED" 6
xdotool mousemove --window "$WID" 1081 11 click 1
sleep_until "$STARTED" 7.5
shot_like "$WORK/clock_again.png" 3 "540 5 550 21" "$WORK"/script_clock_again_{0.5,1.5,2.5,3.5,4.5}.png || true
note "clock view after the menu click, against the script runner +0.5 to +4.5 s after it: ${DIFFS[*]} pixels differ"
[ "$LIKE" != 0 ] || fail "the menu click did not bring back the clock view as the script runner shows it"

xdotool keydown --window "$WID" Escape  # the window is gone before a key release could reach it
wait_for_exit 1
note "Esc: the program ended after $EXIT_AFTER s with status $EXIT_STATUS"
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
echo "PASS"

#!/usr/bin/env bash
# Closing the window ends the program at once with status 0: at rest in the clock view, in the
# middle of the full-hour tone (while the program is blocked in its delay), and with the about box
# open (a modal loop of its own). A right click, the program's own way out, ends it too: the
# window's right button is the driver's.
source "$(dirname "$0")/lib.sh"
start_display

# case name | fake start | keys first | seconds after start to end it | how | longest exit
cases=(
    "clock view at rest|2024-06-15 10:20:30||1.5|close|1.0"
    "during the full-hour tone|2024-06-15 10:59:59||1.2|close|0.4"
    "about box open|2024-06-15 10:20:30|Return F1|2.0|close|1.0"
    "right click in the calendar view|2024-06-15 10:20:30|Return|2.0|right click|1.0"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name fake keys close_at how limit <<<"$entry"
    start_program "$fake" TZ=UTC SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/close.raw"
    sleep_until "$STARTED" 1
    for key in $keys; do
        xdotool key --window "$WID" "$key"
        sleep 0.2
    done
    sleep_until "$STARTED" "$close_at"
    if [ "$how" = close ]; then
        "$WORK/close_window" "$WID"
    else
        xdotool mousemove --window "$WID" 600 600 mousedown 3
    fi
    wait_for_exit "$limit"
    [ "$how" = close ] || xdotool mouseup 3  # the server's button, not the window's
    note "$name: ended $EXIT_AFTER s after it was asked to, status $EXIT_STATUS"
    [ "$EXIT_STATUS" = 0 ] || fail "$name: exit status $EXIT_STATUS"
done
echo "PASS"

#!/usr/bin/env bash
# The window program on weston's desktop shell (pixman, nested in the virtual X display) through
# its own Wayland backend, at output scale 1 and 2: a frame around the window (weston draws none,
# so libdecor's), the clock view and the 2024 calendar page equal the script runner's screens at
# the whole factor in device pixels, keys and a click reach the program, F11 fills the output with
# the picture centred at the largest whole factor and gives the window back, and a compositor that
# is killed ends the program with status 1 and one line naming it within a second.
source "$(dirname "$0")/lib.sh"
source "$E2E_DIR/wayland_lib.sh"
start_display

START="2024-06-15 10:00:03"
for seconds in 2 3 4 5 6 7 8 9 10 11 12 6.5 7.5 8.5 9.5 10.5; do
    script_shot "$WORK/clock_$seconds.png" "clock $START
mouse 320 240
wait $seconds"
done
script_shot "$WORK/calendar.png" "clock $START
mouse 320 240
wait 4
key Enter
wait 1.5"
# After a click on the menu's 时钟 at screen (540, 5): the clock view again, some seconds later.
for seconds in 1 2 3 4 5 6; do
    script_shot "$WORK/clock_again_$seconds.png" "clock $START
mouse 320 240
wait 4
key Enter
wait 2
click left 540 5
wait $seconds"
done
CURSOR="320 240 332 258"  # the runner's pointer; no arrow anywhere before the pointer came

# find_picture FACTOR ROW LIMIT CANDIDATE...: sets PX PY, the picture's place on weston's output,
# found by the row ROW of any of the candidates.
find_picture() {
    local factor=$1 row=$2 limit=$3 from candidate
    shift 3
    from=$(now)
    while :; do
        running || fail "the program ended: $(tail -3 "$WORK/program.log")"
        output_shot "$WORK/output.png"
        for candidate in "$@"; do
            read -r PX PY < <(locate_picture "$WORK/output.png" "$candidate" "$factor" "$row") || true
            [ -n "${PX:-}" ] && return 0
        done
        past "$from" "$limit" && fail "the picture at factor $factor is nowhere on weston's output"
        sleep 0.2
    done
}

for scale in 1 2; do
    # 1600 x 1000 device pixels in the 1920 x 1080 X display: the pointer can leave weston's window
    # and come back, which is when the nested weston passes it on.
    start_weston desktop "$scale" $((1600 / scale)) $((1000 / scale))
    xdotool mousemove 1919 1079  # off weston's window: the arrow stays at its start, masked
    start_wayland_program "$START"
    wait_first_frame 10
    # The first size: the largest whole factor with room for a frame, 1 in 1600 x 1000.
    find_picture 1 420 5 "$WORK"/clock_{2,3,4,5,6,7,8}.png
    note "scale $scale: the picture at $PX,$PY on weston's output"
    picture_like "$WORK/clock.png" 8 "$PX $PY 640 480" "$CURSOR" "$WORK"/clock_{2,3,4,5,6,6.5,7,7.5,8,8.5,9,9.5,10,10.5}.png || true
    note "scale $scale, clock view: ${DIFFS[*]} pixels differ from the runner's at +2..+10.5 s"
    [ "$LIKE" != 0 ] || fail "at scale $scale the clock view is not the runner's screen at 1x"
    # The frame: the rows just above the picture are not weston's background.
    frame=$("$IM_CONVERT" "$WORK/output.png" -crop "640x8+$PX+$((PY - 10))" +repage -fill white +opaque '#204020' \
        -fill black -opaque '#204020' -format '%[fx:mean]' info:)
    note "scale $scale: $frame of the 8 rows above the picture are not the background (0: no frame)"
    awk -v m="$frame" 'BEGIN { exit !(m > 0.9) }' || fail "at scale $scale the window has no frame above the picture"

    sleep_until "$STARTED" 4  # the runner's page has the Enter at +4 s: only its status line differs later
    send_keys Return
    picture_like "$WORK/shown.png" 5 "$PX $PY 640 480" "$CURSOR $STATUS_LINE" "$WORK/calendar.png" || true
    note "scale $scale, Enter: ${DIFFS[*]} pixels differ from the runner's 2024 page"
    [ "$LIKE" = 1 ] || fail "at scale $scale Enter did not show the runner's 2024 calendar page"

    # A click on 时钟 (screen 540, 5): the pointer leaves weston's window and comes back over it.
    sleep_until "$STARTED" 6
    xdotool mousemove 1919 1079
    sleep 0.2
    xdotool mousemove --window "$WESTON_WID" $(((PX + 540) * 1)) $((PY + 5)) click 1
    xdotool mousemove --window "$WESTON_WID" $((PX + 300)) $((PY + 300))
    # The hands, the date and the time (the centre of the face) masked: whenever the click came, the
    # rest of the clock view is as the runner's.
    picture_like "$WORK/again.png" 5 "$PX $PY 640 480" "540 5 552 22 300 300 312 318 200 60 460 380" \
        "$WORK"/clock_again_{1,2,3,4,5,6}.png || true
    note "scale $scale, a click on the menu: ${DIFFS[*]} pixels differ from the runner's clock view after it"
    [ "$LIKE" != 0 ] || fail "at scale $scale the click did not bring back the clock view"

    # F11 on the calendar page (which stays as it is, but for its status line): 1600 x 1000 device
    # pixels take the screen twice, centred at (160, 20).
    send_keys Return
    picture_like "$WORK/shown.png" 5 "$PX $PY 640 480" "$CURSOR 300 300 312 318 $STATUS_LINE" "$WORK/calendar.png" || true
    [ "$LIKE" = 1 ] || fail "at scale $scale Enter did not show the calendar page again (${DIFFS[*]} pixels differ)"
    # Fullscreen is black at the output's corner (the bars); a key the nested weston dropped on
    # its way (seen on a loaded machine) is sent again.
    for _ in 1 2 3; do
        send_keys F11
        from=$(now)
        until output_shot "$WORK/output.png" && [ "$(pixel "$WORK/output.png" 4 4)" = "0,0,0" ]; do
            past "$from" 3 && break
            sleep 0.2
        done
        [ "$(pixel "$WORK/output.png" 4 4)" = "0,0,0" ] && break
    done
    xdotool mousemove --window "$WESTON_WID" 760 620  # screen pixel (300, 300) of the doubled picture
    picture_like "$WORK/full.png" 5 "160 20 1280 960" "300 300 312 318 $STATUS_LINE" "$WORK/calendar.png" || true
    note "scale $scale, F11: ${DIFFS[*]} pixels differ from the runner's calendar page doubled"
    [ "$LIKE" = 1 ] || fail "at scale $scale F11 did not show the picture twice, centred on the output"
    [ "$(bars_black "160 20 1280 960" "0 0 1600 1000")" = 0 ] || fail "at scale $scale fullscreen has more than black around the picture"
    send_keys F11
    sleep 0.5
    find_picture 1 100 5 "$WORK/calendar.png"
    note "scale $scale, F11 again: the window back at $PX,$PY"

    if [ "$scale" = 2 ]; then
        # The compositor killed: status 1 and one line naming the display, within a second.
        kill -9 "$WM_PID"
        wait "$WM_PID" 2>/dev/null || true
        WM_PID=
        wait_for_exit 1
        note "weston killed: status $EXIT_STATUS after $EXIT_AFTER s: $(tail -1 "$WORK/program.log")"
        [ "$EXIT_STATUS" = 1 ] || fail "with weston gone the program ended with status $EXIT_STATUS"
        grep -q 'Wayland display "orv-wayland"' "$WORK/program.log" || fail "no line naming the lost display"
    else
        send_keys Escape
        wait_for_exit 2
        [ "$EXIT_STATUS" = 0 ] || fail "Esc ended the program with status $EXIT_STATUS"
        stop_process "$WM_PID" weston
        WM_PID=
        rm -rf "$WL_RUNTIME"
    fi
done

#!/usr/bin/env bash
# The window and a window manager that does not map it at once. One that drops the first map
# request, as one still starting up can: the program does not wait for ever on a window that
# never appears, but asks again, shows the clock view, and ends on Esc with status 0. One that
# starts the window minimized: the program asks once, leaves it so, and still ends on Esc.
source "$(dirname "$0")/lib.sh"
start_display
build_helper drop_first_map

start_stand_in() {  # [iconic]
    "$WORK/drop_first_map" "$@" >"$WORK/wm.log" 2>&1 &
    WM_PID=$!
    for _ in $(seq 100); do
        grep -q ready "$WORK/wm.log" && return 0
        sleep 0.05
    done
    fail "the stand-in window manager did not start: $(tail -1 "$WORK/wm.log")"
}

end_with_esc() {  # WHAT
    xdotool keydown --window "$WID" Escape  # the window is gone before a key release could reach it
    wait_for_exit 1
    note "$1, Esc: the program ended after $EXIT_AFTER s with status $EXIT_STATUS"
    [ "$EXIT_STATUS" = 0 ] || fail "$1: exit status $EXIT_STATUS"
}

start_stand_in
START="2024-06-15 10:20:30"
start_program "$START" TZ=UTC
note "first map request dropped: the window was on the display $(since "$STARTED") s after the start"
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
end_with_esc "first map request dropped"

stop_process "$WM_PID" "the window manager"
start_stand_in iconic
WAIT_FOR_MAP=0 start_program "$START" TZ=UTC
sleep_until "$STARTED" 3.5
requests=$(grep -c iconic "$WORK/wm.log" || true)
state=$(xwininfo -id "$WID" | sed -n 's/.*Map State: //p')
note "started minimized: $requests map request(s) in 3.5 s, the window $state"
[ "$requests" = 1 ] || fail "started minimized, the program asked $requests times to be mapped, not once"
[ "$state" = IsUnMapped ] || fail "started minimized, the window is $state"
end_with_esc "started minimized"
echo "PASS"

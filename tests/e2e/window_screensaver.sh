#!/usr/bin/env bash
# Screensaver mode, in a window made by another X client (as a screensaver program makes one) and
# in the root window: the clock view fills the window at the largest whole factor, centred on black
# bars, with no cursor, exactly as the script runner draws it; keys and clicks do nothing; the
# chimes stay off unless --chimes asks for them; SIGTERM ends it within 2 s with status 0 and the
# window is left to its owner.
source "$(dirname "$0")/lib.sh"
start_display
build_helper foreign_window

OWNER_PID=
trap 'status=$?; [ -z "$OWNER_PID" ] || stop_process "$OWNER_PID" "the window owner"; (exit $status); cleanup' EXIT

tones() {
    sox -t raw -r 44100 -e signed-integer -b 16 -c 1 "$1" -t dat - | awk -f "$E2E_DIR/tones.awk"
}

# clock_view_check NAME START: the window shows the script runner's clock view of a moment near now.
clock_view_check() {
    local name=$1 start=$2 candidates=() at elapsed
    elapsed=$(since "$STARTED")
    for at in 0 1 2; do
        script_shot "$WORK/script_$at.png" "clock $start
wait $(awk -v e="$elapsed" -v a="$at" 'BEGIN { printf "%.1f", e + a }')"
        candidates+=("$WORK/script_$at.png")
    done
    shot_like "$WORK/window.png" 3 "" "${candidates[@]}" || true
    note "$name: ${DIFFS[*]} pixels differ from the script runner's clock view (nothing masked: no cursor)"
    [ "$LIKE" != 0 ] || fail "$name: the window does not show the clock view as the script runner draws it"
}

# bars_black NAME W H: the parts of the window outside the picture are black.
bars_black() {
    local scale left top
    scale=$(( $2 / 640 < $3 / 480 ? $2 / 640 : $3 / 480 ))
    left=$(( ($2 - 640 * scale) / 2 ))
    top=$(( ($3 - 480 * scale) / 2 ))
    timeout 10 xwd -silent -id "$WID" >"$WORK/raw.xwd" || fail "xwd could not take a screenshot"
    local max
    max=$("$IM_CONVERT" xwd:"$WORK/raw.xwd" -fill black -draw "rectangle $left,$top $((left + 640 * scale - 1)),$((top + 480 * scale - 1))" \
        -format '%[fx:maxima]' info:-)
    note "$1: picture at scale $scale from ($left, $top); brightest pixel outside it: $max"
    [ "$max" = 0 ] || fail "$1: the window is not black outside the picture"
}

# A 1400 x 1000 window: twice 640 x 480 fits, with bars of 60 and 20 pixels.
"$WORK/foreign_window" 1400 1000 >"$WORK/owner.out" &
OWNER_PID=$!
for _ in $(seq 100); do [ -s "$WORK/owner.out" ] && break; sleep 0.05; done
FOREIGN_WID=$(head -1 "$WORK/owner.out")
[ -n "$FOREIGN_WID" ] || fail "the window owner made no window"

START="2024-06-15 23:59:53"
sound="$WORK/sound.raw"
for mode in window-id xscreensaver; do
    rm -f "$sound"
    if [ "$mode" = window-id ]; then
        PROG_ARGS=(--window-id "$FOREIGN_WID")
        start_program "$START" TZ=UTC SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$sound"
    else
        PROG_ARGS=(--root --chimes)
        start_program "$START" TZ=UTC SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$sound" XSCREENSAVER_WINDOW="$FOREIGN_WID"
    fi
    sleep_until "$STARTED" 1
    clock_view_check "$mode" "$START"
    bars_black "$mode" 1400 1000
    # Keys and clicks go nowhere: Enter or a click would show the calendar, Esc would end it.
    xdotool windowfocus --sync "$WID" 2>/dev/null || true
    xdotool mousemove --window "$WID" 700 500 key Return click 1 key Escape
    sleep_until "$STARTED" 11
    running || fail "$mode: a key or click reached the program (it ended)"
    clock_view_check "$mode, after Enter, a click and Esc" "$START"
    kill -TERM "$PROG_PID"
    wait_for_exit 2
    note "$mode: SIGTERM ended it after $EXIT_AFTER s with status $EXIT_STATUS"
    [ "$EXIT_STATUS" = 0 ] || fail "$mode: exit status $EXIT_STATUS after SIGTERM"
    xwininfo -id "$FOREIGN_WID" >/dev/null 2>&1 || fail "$mode: the window is gone with the program"
    : >"$WORK/tones"
    [ ! -e "$sound" ] || tones "$sound" >"$WORK/tones"
    heard=$(wc -l <"$WORK/tones")
    note "$mode: $heard tones heard across midnight"
    if [ "$mode" = window-id ]; then
        [ "$heard" = 0 ] || fail "$mode: the chimes sounded without --chimes"
    else
        [ "$heard" = 6 ] || fail "$mode: --chimes gave $heard tones, not the five pips and the full-hour tone"
    fi
done

# The root window of the 1920 x 1080 display, with the other window gone.
stop_process "$OWNER_PID" "the window owner"
OWNER_PID=
FOREIGN_WID=$(xwininfo -root | awk '/Window id:/ { print $4 }')
PROG_ARGS=(--root)
START="2024-06-15 10:00:03"
start_program "$START" TZ=UTC
sleep_until "$STARTED" 1
clock_view_check "root window" "$START"
bars_black "root window" 1920 1080
kill -TERM "$PROG_PID"
wait_for_exit 2
note "root window: SIGTERM ended it after $EXIT_AFTER s with status $EXIT_STATUS"
[ "$EXIT_STATUS" = 0 ] || fail "root window: exit status $EXIT_STATUS after SIGTERM"
echo "PASS"

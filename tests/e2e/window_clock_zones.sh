#!/usr/bin/env bash
# The window program on a fake clock started at 23:59:50 in two time zones: the window shows the
# machine's local time as the script runner does at the same moment, the recorded sound holds the
# five pips and the full-hour tone, and Enter, F2 with a typed year, F1 and Esc do in the window
# what they do in the script runner.
source "$(dirname "$0")/lib.sh"
start_display

START="2024-06-15 23:59:50"
# The pointer rests at screen (10, 470), over black in every view; its cursor is masked out.
MASK=(10 470 20 479)

compare_with_script() {  # WINDOW_SHOT WHAT MASK SCRIPT...: passes when the window shows any script's shot
    local window_shot=$1 what=$2 mask=$3 script candidates=() i=0
    shift 3
    for script in "$@"; do
        i=$((i + 1))
        script_shot "$WORK/script_$i.png" "$script"
        candidates+=("$WORK/script_$i.png")
    done
    shot_like "$window_shot" 2 "$mask" "${candidates[@]}" || true
    note "$zone, $what: ${DIFFS[*]} pixels differ from the script runner's (scripts ending: $(for script in "$@"; do printf '%s; ' "${script##*$'\n'}"; done))"
    [ "$LIKE" != 0 ] || fail "$zone, $what: the window does not show what the script runner shows"
}

# start length hz, one line per tone, from a recording in the program's format (s16 mono 44.1 kHz).
tones() {
    sox -t raw -r 44100 -e signed-integer -b 16 -c 1 "$1" -t dat - | awk -f "$E2E_DIR/tones.awk"
}

for zone in Asia/Shanghai America/New_York; do
    sound="$WORK/sound.raw"
    rm -f "$sound"
    start_program "$START" TZ="$zone" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$sound"
    xdotool mousemove --window "$WID" 21 941
    base="clock $START
mouse 10 470"

    # The cursor is drawn only while the driver's counter says visible: the clock update hides
    # it from before the full-hour tone until after it, and the window, repainted meanwhile,
    # shows none.
    sleep_until "$STARTED" 10.35
    shot "$WORK/tone.png"
    [ "$(pixel "$WORK/tone.png" 11 473)" = "0,0,0" ] || fail "$zone: the cursor shows during the full-hour tone"
    sleep_until "$STARTED" 11.5
    shot "$WORK/clock.png"
    [ "$(pixel "$WORK/clock.png" 11 473)" = "255,255,255" ] || fail "$zone: no cursor at (10, 470) after the tone"
    compare_with_script "$WORK/clock.png" "clock view at 00:00:01" "${MASK[*]}" \
        "$base"$'\nwait 11.5' "$base"$'\nwait 10.5' "$base"$'\nwait 12.5' "$base"$'\nwait 13.5' "$base"$'\nwait 14.5'

    sleep_until "$STARTED" 12
    xdotool key --window "$WID" Return
    sleep_until "$STARTED" 13
    xdotool key --window "$WID" F2
    sleep 0.2
    xdotool key --window "$WID" BackSpace BackSpace BackSpace BackSpace
    xdotool type --window "$WID" 1949
    sleep 0.2
    xdotool key --window "$WID" Return
    sleep_until "$STARTED" 14.8
    shot "$WORK/year.png"
    calendar="$base
wait 12
key Enter
wait 1
key F2
wait 0.2
key Backspace
key Backspace
key Backspace
key Backspace
type 1949
wait 0.2
key Enter
wait 1.6"
    compare_with_script "$WORK/year.png" "F2, 1949, Enter" "${MASK[*]} $STATUS_LINE" "$calendar"

    sleep_until "$STARTED" 15.2
    xdotool key --window "$WID" F1
    sleep_until "$STARTED" 16.2
    shot "$WORK/about.png"
    compare_with_script "$WORK/about.png" "F1" "${MASK[*]} $STATUS_LINE" "$calendar"$'\nwait 0.4\nkey F1\nwait 1'
    d=$(differing_pixels "$WORK/about.png" "$WORK/year.png" "${MASK[@]}")
    [ "$d" != 0 ] || fail "$zone: F1 showed no about box"

    sleep_until "$STARTED" 16.5
    xdotool key --window "$WID" Escape
    sleep_until "$STARTED" 17.3
    shot_like "$WORK/closed.png" 2 "${MASK[*]} $STATUS_LINE" "$WORK/year.png" || true
    note "$zone, about box closed with Esc: ${DIFFS[*]} pixels differ from the year page before it"
    [ "$LIKE" = 1 ] || fail "$zone: Esc did not close the about box and put the year page back"

    sleep_until "$STARTED" 17.6
    xdotool keydown --window "$WID" Escape  # the window is gone before a key release could reach it
    wait_for_exit 1
    note "$zone, Esc: ended after $EXIT_AFTER s with status $EXIT_STATUS"
    [ "$EXIT_STATUS" = 0 ] || fail "$zone: exit status $EXIT_STATUS"

    # Five 900 Hz pips of 0.5 s at :55 to :59 and 1400 Hz for 0.7 s at the full hour, each a
    # second after the one before. The sound output opens at the first tone, so the recording
    # starts with it.
    tones "$sound" >"$WORK/tones"
    note "$zone, tones (start s, length s, Hz): $(tr '\n' ';' <"$WORK/tones")"
    awk -v zone="$zone" '
        function near(value, want, within) { return value >= want - within && value <= want + within }
        function bad(why) { print "FAIL: " zone ", tone " NR ": " why > "/dev/stderr"; failed = 1 }
        {
            want_hz = NR <= 5 ? 900 : 1400
            want_length = NR <= 5 ? 0.5 : 0.7
            if (!near($3, want_hz, 10)) bad($3 " Hz, not " want_hz)
            if (!near($2, want_length, 0.03)) bad($2 " s long, not " want_length)
            if (NR == 1 && !near($1, 0, 0.1)) bad("starts " $1 " s into the recording, not at once")
            if (NR > 1 && !near($1 - previous, 1.0, 0.05)) bad("starts " $1 - previous " s after the one before, not 1 s")
            previous = $1
        }
        END {
            if (NR != 6) { print "FAIL: " zone ": " NR " tones, not 6" > "/dev/stderr"; failed = 1 }
            exit failed
        }' "$WORK/tones" || fail "$zone: the time signal is not five pips and the full-hour tone"
done
echo "PASS"

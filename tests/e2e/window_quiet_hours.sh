#!/usr/bin/env bash
# --quiet-hours 22-7, across midnight: the midnight chime is not heard (SDL's disk driver records
# nothing), yet the program is held for its tones as ever (the cursor is hidden during the
# full-hour tone and the clock view a second later is the script runner's); the chime of 07:00,
# just outside the quiet hours, is heard whole, pips included. Which hour a chime belongs to across
# a change of summer time (the pips before New York's fall-back announce the repeated 01:00) is the
# unit test QuietHours.AChimeAcrossAChangeOfSummerTimeIsWhole.
source "$(dirname "$0")/lib.sh"
start_display

tones() {
    sox -t raw -r 44100 -e signed-integer -b 16 -c 1 "$1" -t dat - | awk -f "$E2E_DIR/tones.awk"
}

PROG_ARGS=(--quiet-hours 22-7)
for start in "2024-06-15 23:59:53" "2024-06-16 06:59:53"; do
    sound="$WORK/sound.raw"
    rm -f "$sound"
    start_program "$start" TZ=UTC SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$sound"
    xdotool mousemove --window "$WID" 21 941
    # The full-hour tone at +7 s for 0.7 s: the clock update hides the cursor around it.
    sleep_until "$STARTED" 7.35
    shot "$WORK/tone.png"
    [ "$(pixel "$WORK/tone.png" 11 473)" = "0,0,0" ] || fail "$start: the cursor shows during the full-hour tone"
    sleep_until "$STARTED" 8.5
    shot "$WORK/clock.png"
    compare_with_script "$WORK/clock.png" 2 "10 470 20 479" "$start: the clock view after the hour" "clock $start
mouse 10 470" 8.5 9.5 10.5
    sleep_until "$STARTED" 9
    xdotool keydown --window "$WID" Escape
    wait_for_exit 2
    [ "$EXIT_STATUS" = 0 ] || fail "$start: exit status $EXIT_STATUS"

    : >"$WORK/tones"
    [ ! -e "$sound" ] || tones "$sound" >"$WORK/tones"
    heard=$(wc -l <"$WORK/tones")
    note "$start: $heard tones heard: $(tr '\n' ';' <"$WORK/tones")"
    case "$start" in
    *23:59:53) [ "$heard" = 0 ] || fail "the midnight chime was heard in the quiet hours 22-7" ;;
    *) [ "$heard" = 6 ] || fail "the chime of 07:00 is not five pips and the tone ($heard tones)" ;;
    esac
done
echo "PASS"

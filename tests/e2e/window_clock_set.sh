#!/usr/bin/env bash
# The window program on a fake clock that is set while it runs, as a machine that sleeps across
# midnight and wakes finds it: 78 s forward from 23:59:22 into the new year, then forward again to
# just before the next full hour. Within a second of each jump the window shows what a fresh start
# of the script runner shows at the new time, the new date line included; neither jump sounds a
# tone, and the next full hour still has its five pips and its tone at their seconds.
source "$(dirname "$0")/lib.sh"
[ -n "$FAKETIME_LIB" ] || skip "libfaketime is not installed"
start_display

# The pointer rests at screen (10, 470), over black; its cursor is masked out.
MASK=(10 470 20 479)
CLOCK_FILE="$WORK/fake_clock"
sound="$WORK/sound.raw"

# set_fake_clock "YYYY-MM-DD HH:MM:SS": from now on the program's clock reads that time, running on.
set_fake_clock() {
    local target
    target=$(date -u -d "$1" +%s)
    awk -v t="$target" -v now="$EPOCHREALTIME" 'BEGIN { printf "%+.3f\n", t - now }' >"$CLOCK_FILE.new"
    mv "$CLOCK_FILE.new" "$CLOCK_FILE"
    SET_AT=$(now)
}

# expect_fresh_clock WHEN WHAT: within 2 s the window shows the script runner's clock started at
# WHEN, shot half a second to four and a half seconds later.
expect_fresh_clock() {
    local when=$1 what=$2 candidates=() wait
    for wait in 0.5 1.5 2.5 3.5 4.5; do
        script_shot "$WORK/fresh_$wait.png" "clock $when
mouse 10 470
wait $wait"
        candidates+=("$WORK/fresh_$wait.png")
    done
    shot_like "$WORK/window.png" 2 "${MASK[*]}" "${candidates[@]}" || true
    note "$what: ${DIFFS[*]} pixels differ from a fresh start at $when + 0.5 s to 4.5 s"
    [ "$LIKE" != 0 ] || fail "$what: the window does not show a fresh clock of $when"
}

set_fake_clock "2024-12-31 23:59:20"
start_program "" LD_PRELOAD="$FAKETIME_LIB" FAKETIME_TIMESTAMP_FILE="$CLOCK_FILE" FAKETIME_NO_CACHE=1 \
    FAKETIME_DONT_FAKE_MONOTONIC=1 TZ=UTC SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$sound"
xdotool mousemove --window "$WID" 21 941
sleep 1.5

set_fake_clock "2025-01-01 00:00:40"
sleep_until "$SET_AT" 0.8
expect_fresh_clock "2025-01-01 00:00:40" "78 s on across midnight"

set_fake_clock "2025-01-01 00:59:50"
sleep_until "$SET_AT" 0.8
expect_fresh_clock "2025-01-01 00:59:50" "an hour on, to ten seconds before the full hour"
sleep_until "$SET_AT" 11.5
xdotool key --window "$WID" Escape
wait_for_exit 2
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"

# The recording starts with the first tone (the output opens for it): five 900 Hz pips a second
# apart, then 1400 Hz for 0.7 s, and nothing at either jump.
[ -s "$sound" ] || fail "no tone was played"
sox -t raw -r 44100 -e signed-integer -b 16 -c 1 "$sound" -t dat - | awk -f "$E2E_DIR/tones.awk" >"$WORK/tones"
note "tones (start s, length s, Hz): $(tr '\n' ';' <"$WORK/tones")"
awk '
    function near(value, want, within) { return value >= want - within && value <= want + within }
    function bad(why) { print "FAIL: tone " NR ": " why > "/dev/stderr"; failed = 1 }
    {
        want_hz = NR <= 5 ? 900 : 1400
        want_length = NR <= 5 ? 0.5 : 0.7
        if (!near($3, want_hz, 10)) bad($3 " Hz, not " want_hz)
        if (!near($2, want_length, 0.03)) bad($2 " s long, not " want_length)
        if (NR > 1 && !near($1 - previous, 1.0, 0.05)) bad("starts " $1 - previous " s after the one before, not 1 s")
        previous = $1
    }
    END {
        if (NR != 6) { print "FAIL: " NR " tones, not the five pips and the full-hour tone" > "/dev/stderr"; failed = 1 }
        exit failed
    }' "$WORK/tones" || fail "the tones are not the time signal of 01:00 alone"
echo "PASS"

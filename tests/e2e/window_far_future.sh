#!/usr/bin/env bash
# The far future on a fake system clock: every moment up to 9999-12-31 23:59:59 shows its own date
# and time (the window's clock view is the script runner's at that moment) and chimes as any other
# (five pips, then the tone on the hour), with no overflow in the host's time arithmetic (a
# sanitizer build reports none). Past that moment the clock is held at 9999-12-31 23:59:59 and one
# line says so, once.
source "$(dirname "$0")/lib.sh"
start_display

tones() {
    sox -t raw -r 44100 -e signed-integer -b 16 -c 1 "$1" -t dat - | awk -f "$E2E_DIR/tones.awk"
}

# start (UTC)|tones to be heard in 8.5 s|what the runner's clock starts at for the same picture|
# lines saying the clock is held
cases=(
    "2038-01-19 03:59:53|6|2038-01-19 03:59:53|0"
    "2106-02-07 06:59:53|6|2106-02-07 06:59:53|0"
    "2262-04-11 23:59:53|6|2262-04-11 23:59:53|0"
    "5000-06-15 11:59:53|6|5000-06-15 11:59:53|0"
    "9999-12-31 22:59:53|6|9999-12-31 22:59:53|0"
    # The last full hour the clock can show has no tone after its pips: the clock stops first.
    "9999-12-31 23:59:53|5|9999-12-31 23:59:53|1"
    # Later than the last moment (a year libfaketime cannot parse, so an offset from now): held,
    # and silent: the pip of 23:59:59 asked at the first drawing is long past its second.
    "+10000-01-01 00:00:10|0|9999-12-31 23:59:59|1"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r start want runner_start want_said <<<"$entry"
    fake=$start
    if [ "${start:0:1}" = + ]; then
        target=253402300810  # 10000-01-01 00:00:10 UTC
        fake="+$((target - $(date +%s)))"
    fi
    sound="$WORK/sound.raw"
    rm -f "$sound"
    start_program "$fake" TZ=UTC SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$sound" "${SANITIZER_ENV[@]}"
    xdotool mousemove --window "$WID" 5 5
    sleep_until "$STARTED" 2.5
    candidates=()
    waits="1.5 2.5 3.5"
    # The runner's virtual clock runs on past the end (its date line holding at the last day),
    # the window's real one is held: the runner's picture of the last second, before the end.
    [ "${start:0:1}" != + ] || waits="0.2 0.5 0.8"
    for w in $waits; do
        script_shot "$WORK/script_$w.png" "clock $runner_start
mouse 5 5
wait $w"
        candidates+=("$WORK/script_$w.png")
    done
    shot_like "$WORK/clock.png" 2 "0 0 20 20" "${candidates[@]}" || true
    note "$start: ${DIFFS[*]} pixels differ from the script runner's clock at $runner_start plus $waits s"
    [ "$LIKE" != 0 ] || fail "$start: the window does not show the clock the script runner shows"
    sleep_until "$STARTED" 8.5
    xdotool keydown --window "$WID" Escape
    wait_for_exit 3
    [ "$EXIT_STATUS" = 0 ] || fail "$start: exit status $EXIT_STATUS"
    : >"$WORK/tones"
    [ ! -e "$sound" ] || tones "$sound" >"$WORK/tones"
    heard=$(wc -l <"$WORK/tones")
    note "$start: $heard tones heard: $(tr '\n' ';' <"$WORK/tones")"
    [ "$heard" = "$want" ] || fail "$start: $heard tones, not $want"
    ! grep -q 'runtime error' "$WORK/program.log" || fail "$start: $(grep -m1 'runtime error' "$WORK/program.log")"
    said=$(grep -c 'past 9999-12-31 23:59:59' "$WORK/program.log" || true)
    [ "$said" = "$want_said" ] || fail "$start: the line about the clock past its end came $said times, not $want_said"
    [ "$said" = 0 ] || note "$start: $(grep 'past 9999' "$WORK/program.log")"
done
echo "PASS"

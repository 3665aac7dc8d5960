#!/usr/bin/env bash
# The compositor going away under the native Wayland window (killed, or ended with SIGTERM) ends
# the program within a second with status 1 and one line naming the display, with the sound
# output idle, open in the middle of a pip, and closed again after a chime. Built with the
# sanitizers, the ending is checked for leaks with only the frame plugin's font libraries (caches
# they keep until exit) let off: SDL's own allocations count, as the program's.
source "$(dirname "$0")/lib.sh"
source "$E2E_DIR/wayland_lib.sh"
printf 'leak:libfontconfig\nleak:libcairo\nleak:libpango\nleak:libharfbuzz\nleak:libdecor\n' >"$WORK/lsan_fonts.supp"

# name | fake start (UTC) | seconds to the end of the compositor | its signal | sound driver
cases=(
    "idle, killed|2024-06-15 10:00:03|2|KILL|dummy"
    "idle, SIGTERM|2024-06-15 10:00:03|2|TERM|dummy"
    "in a pip, killed|2024-06-15 10:59:53|3.3|KILL|disk"
    "after a chime, the output closed again, killed|2024-06-15 10:59:53|12|KILL|disk"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name start end_after signal sound <<<"$entry"
    start_weston_headless 1280 960
    compositor=${EXTRA_PIDS[-1]}
    start_wayland_program "$start" SDL_AUDIODRIVER="$sound" SDL_DISKAUDIOFILE="$WORK/sound.raw" \
        LSAN_OPTIONS="suppressions=$WORK/lsan_fonts.supp:print_suppressions=0"
    wait_first_frame 10
    sleep_until "$STARTED" "$end_after"
    running || fail "$name: the program ended before the compositor did: $(tail -3 "$WORK/program.log")"
    kill -"$signal" "$compositor"
    wait "$compositor" 2>/dev/null || true
    wait_for_exit 3
    # SDL's disk driver says it is in use in lines of its own ("CRITICAL: ..."); the rest is ours.
    said=$(grep -v -e '^CRITICAL: ' -e 'first frame at' "$WORK/program.log" || true)
    note "$name: status $EXIT_STATUS after $EXIT_AFTER s: $said"
    [ "$EXIT_STATUS" = 1 ] || fail "$name: status $EXIT_STATUS, 1 expected: $said"
    awk -v t="$EXIT_AFTER" 'BEGIN { exit !(t < 1.0) }' || fail "$name: took $EXIT_AFTER s to end"
    [ "$(printf '%s\n' "$said" | grep -c .)" = 1 ] || fail "$name: not one line: $said"
    grep -q "^orvantilex: lost the Wayland display \"$WL_SOCKET\"" <<<"$said" || fail "$name: the line does not name the display"
    if [ "$sound" = disk ]; then
        [ -s "$WORK/sound.raw" ] || fail "$name: the sound output never opened"
    fi
    rm -f "$WORK/sound.raw"
done
echo "PASS"

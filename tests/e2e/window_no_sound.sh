#!/usr/bin/env bash
# No sound output to be had: ALSA asked for a device that does not exist, and a process whose
# address space is too small for the sound thread's stack (ulimit -v). Across the time signal the
# program says so once, in one line of its own, with none of the sound library's lines, and the
# clock keeps its timing (the clock view after the hour is the script runner's).
source "$(dirname "$0")/lib.sh"

START="2024-06-15 23:59:53"
# name | why, as said | settings
cases=("no such ALSA device|.*|SDL_AUDIODRIVER=alsa AUDIODEV=orv-no-such-device")
if ldd "$ORV_WINDOW_BIN" | grep -q libasan; then
    note "a sanitizer build needs more address space than any limit leaves: the ulimit case is left out"
elif ! command -v prlimit >/dev/null 2>&1; then
    note "prlimit is not installed: the ulimit case is left out"
else
    cases+=("no room for the sound thread (ulimit -v 33000)|cannot start the sound thread: .*|SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$WORK/sound.raw")
fi
for row in "${cases[@]}"; do
    IFS='|' read -r name why settings <<<"$row"
    read -ra environment <<<"$settings"
    start_display
    start_program "$START" TZ=UTC "${environment[@]}" "${SANITIZER_ENV[@]}"
    if [[ $name == *ulimit* ]]; then
        # As ulimit -v 33000 before the start, set once the window is up (the first tone, and with
        # it the sound thread, comes 2 s later).
        prlimit --pid "$PROG_PID" --as=$((33000 * 1024)) || fail "$name: cannot limit the program's address space"
    fi
    xdotool mousemove --window "$WID" 21 941
    sleep_until "$STARTED" 9.5
    shot "$WORK/clock.png"
    compare_with_script "$WORK/clock.png" 2 "10 470 20 479" "$name: the clock view after the hour" "clock $START
mouse 10 470" 9.5 10.5 11.5
    xdotool keydown --window "$WID" Escape
    wait_for_exit 2
    [ "$EXIT_STATUS" = 0 ] || fail "$name: exit status $EXIT_STATUS"
    note "$name: standard error: $(cat "$WORK/program.log")"
    ! grep -q "ALSA lib" "$WORK/program.log" || fail "$name: the sound library's own lines reached standard error"
    [ "$(wc -l <"$WORK/program.log")" = 1 ] || fail "$name: $(wc -l <"$WORK/program.log") lines on standard error, not 1"
    grep -q "^orvantilex: no sound output ($why); the chimes are silent$" "$WORK/program.log" ||
        fail "$name: the line does not say that there is no sound output"
    [ ! -s "$WORK/sound.raw" ] || fail "$name: a tone was played"
    stop_process "$XVFB_PID" "Xvfb"
    XVFB_PID=
done
echo "PASS"

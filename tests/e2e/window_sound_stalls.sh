#!/usr/bin/env bash
# Sound outputs that stall never hold the clock: SDL's disk driver writing to a FIFO that nobody
# reads (its open blocks), to a FIFO whose reader stops after a few kilobytes (writing, then
# closing, block for ever), and a sound server socket that accepts and never answers. In each, on a
# fake clock across midnight, the digital time changes in every shot taken a second apart, the
# date line turns at midnight, the clock view is the script runner's, and SIGTERM ends the program
# within 2 s with status 0.
source "$(dirname "$0")/lib.sh"
start_display

HELPERS=()
stop_helpers() {
    local pid
    for pid in "${HELPERS[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    HELPERS=()
}
trap 'status=$?; stop_helpers; (exit $status); cleanup' EXIT

# region_sig IMAGE X Y W H: a digest of the red and blue of a rectangle of a 640 x 480 shot.
region_sig() {
    "$IM_CONVERT" "$1" -crop "${4}x${5}+$2+$3" +repage -channel RB -separate +channel -depth 8 gray:- | md5sum | cut -c1-12
}
# region_diff A B X Y W H: how many pixels of the rectangle differ in red or blue.
region_diff() {
    local a=$1 b=$2
    shift 2
    "$IM_CONVERT" "$a" -crop "${3}x${4}+$1+$2" +repage "$WORK/region_a.png"
    "$IM_CONVERT" "$b" -crop "${3}x${4}+$1+$2" +repage "$WORK/region_b.png"
    differing_pixels "$WORK/region_a.png" "$WORK/region_b.png"
}
TIME_TEXT=(295 360 48 12)
DATE_LINE=(256 340 150 12)
START="2024-06-15 23:59:52"

sdl_library=$(ldd "$ORV_WINDOW_BIN" | awk '/libSDL2-2.0/ { print $3 }')
cases=("fifo nobody reads" "fifo whose reader stops")
if [ -n "$sdl_library" ] && grep -q -a -x pulseaudio <(strings "$sdl_library"); then
    cases+=("sound server that never answers")
else
    note "SDL has no PulseAudio driver here: the silent server case is left out"
fi

for name in "${cases[@]}"; do
    environment=(TZ=UTC)
    case "$name" in
    "fifo nobody reads")
        rm -f "$WORK/fifo" && mkfifo "$WORK/fifo"
        environment+=(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/fifo")
        ;;
    "fifo whose reader stops")
        rm -f "$WORK/fifo" "$WORK/reader.done" && mkfifo "$WORK/fifo"
        # Reads 32 KiB (0.37 s of sound), then holds the FIFO open without reading.
        { dd bs=4096 count=8 of=/dev/null 2>/dev/null && : >"$WORK/reader.done" && exec sleep 600; } <"$WORK/fifo" &
        HELPERS+=($!)
        environment+=(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/fifo")
        ;;
    "sound server that never answers")
        rm -f "$WORK/pulse.sock" "$WORK/server.log"
        python3 -c '
import socket, sys
server = socket.socket(socket.AF_UNIX)
server.bind(sys.argv[1])
server.listen(16)
held = []
while True:
    connection, _ = server.accept()
    held.append(connection)
    print("accepted", flush=True)
' "$WORK/pulse.sock" >"$WORK/server.log" 2>&1 &
        HELPERS+=($!)
        for _ in $(seq 100); do [ -S "$WORK/pulse.sock" ] && break; sleep 0.05; done
        environment+=(SDL_AUDIODRIVER=pulseaudio PULSE_SERVER="unix:$WORK/pulse.sock")
        ;;
    esac
    start_program "$START" "${environment[@]}"
    xdotool mousemove --window "$WID" 21 941
    # Shots at 23:59:53.5 to 00:00:08.5: the pips from :55, the tone at 00:00:00, and the output's
    # closing three seconds after it all fall inside.
    previous=
    for k in $(seq 1 16); do
        sleep_until "$STARTED" "$k.5"
        shot "$WORK/shot_$k.png"
        sig=$(region_sig "$WORK/shot_$k.png" "${TIME_TEXT[@]}")
        [ "$sig" != "$previous" ] || fail "$name: the digital time did not change between the shots at +$((k - 1)).5 s and +$k.5 s"
        previous=$sig
    done
    # Before midnight (+1.5 s, 23:59:53) and after it (+16.5 s, 00:00:08).
    [ "$(region_sig "$WORK/shot_1.png" "${DATE_LINE[@]}")" != "$(region_sig "$WORK/shot_16.png" "${DATE_LINE[@]}")" ] ||
        fail "$name: the date line did not change at midnight"
    script_shot "$WORK/script_after.png" "clock $START
mouse 10 470
wait 16.5"
    d=$(region_diff "$WORK/shot_16.png" "$WORK/script_after.png" "${DATE_LINE[@]}")
    [ "$d" = 0 ] || fail "$name: the date line after midnight is not the script runner's ($d pixels differ)"
    candidates=()
    for w in 16.5 17.5 18.5; do
        script_shot "$WORK/script_$w.png" "clock $START
mouse 10 470
wait $w"
        candidates+=("$WORK/script_$w.png")
    done
    shot_like "$WORK/clock.png" 1 "10 470 20 479" "${candidates[@]}" || true
    note "$name: 16 shots a second apart, the time changing in each; the clock view just after 00:00:08 against the script runner's: ${DIFFS[*]} pixels differ"
    [ "$LIKE" != 0 ] || fail "$name: the window does not show the script runner's clock view at 00:00:08"

    case "$name" in
    "fifo whose reader stops") [ -e "$WORK/reader.done" ] || fail "$name: the reader never read its 32 KiB" ;;
    "sound server that never answers") grep -q accepted "$WORK/server.log" || fail "$name: the program never called the server" ;;
    esac
    kill -TERM "$PROG_PID"
    wait_for_exit 2
    note "$name: SIGTERM ended it after $EXIT_AFTER s with status $EXIT_STATUS"
    [ "$EXIT_STATUS" = 0 ] || fail "$name: exit status $EXIT_STATUS after SIGTERM"
    stop_helpers
done
echo "PASS"

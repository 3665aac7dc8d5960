#!/usr/bin/env bash
# The X server is killed under the program, in every state of the sound output: idle, in the middle
# of a pip, open for the seconds after the full-hour tone, and stuck (SDL's disk driver on a FIFO
# that nobody reads, a sound server that accepts and never answers). Each time the program ends
# within a second with status 1 and one line of its own, its tone stopped (a recording ends with
# the pip cut short, not running on), with no abort and nothing of it left running.
source "$(dirname "$0")/lib.sh"

HELPERS=()
stop_helpers() {
    local pid
    for pid in "${HELPERS[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    HELPERS=()
}
trap 'status=$?; set +e; stop_helpers; (exit $status); cleanup' EXIT

tones() {
    sox -t raw -r 44100 -e signed-integer -b 16 -c 1 "$1" -t dat - | awk -f "$E2E_DIR/tones.awk"
}

sdl_library=$(ldd "$ORV_WINDOW_BIN" | awk '/libSDL2-2.0/ { print $3 }')
# name | fake start | seconds to the kill | sound
cases=(
    "idle|2024-06-15 10:59:40|2.0|none"
    "in a pip|2024-06-15 10:59:53|3.3|disk"
    "open after the full-hour tone|2024-06-15 10:59:58|3.2|disk"
    "stuck: a FIFO nobody reads|2024-06-15 10:59:53|3.3|fifo"
)
if [ -n "$sdl_library" ] && grep -q -a -x pulseaudio <(strings "$sdl_library"); then
    cases+=("stuck: a sound server that never answers|2024-06-15 10:59:53|3.3|silent-server")
else
    note "SDL has no PulseAudio driver here: the silent server case is left out"
fi

for row in "${cases[@]}"; do
    IFS='|' read -r name start kill_after sound <<<"$row"
    start_display
    sound_file=$WORK/sound.raw
    rm -f "$sound_file" "$WORK/fifo" "$WORK/pulse.sock"
    environment=(TZ=UTC)
    case "$sound" in
    none) environment+=(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$sound_file") ;;
    disk) environment+=(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$sound_file") ;;
    fifo)
        mkfifo "$WORK/fifo"
        environment+=(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/fifo")
        ;;
    silent-server)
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
    start_program "$start" "${environment[@]}"
    sleep_until "$STARTED" "$kill_after"
    program=$PROG_PID
    kill -KILL "$XVFB_PID"
    killed_at=$(now)
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
    from=$(now)
    while running && ! past "$from" 3; do
        sleep 0.01
    done
    if running; then
        note "$name: still running 3 s after the X server was killed; where it is:"
        timeout 20 gdb -p "$PROG_PID" -batch -ex "thread apply all bt" 2>/dev/null | grep -E '^(#|Thread)' | head -30 || true
        fail "$name: the program did not end when its display went away"
    fi
    ended_after=$(since "$killed_at")
    status=0
    wait "$PROG_PID" || status=$?
    PROG_PID=
    # SDL's disk driver says it is in use in lines of its own ("CRITICAL: ..."); the rest is ours.
    said=$(grep -v '^CRITICAL: ' "$WORK/program.log" || true)
    note "$name: ended $ended_after s after the X server was killed, status $status, said: $said"
    ! grep -q "terminate called" "$WORK/program.log" || fail "$name: the program aborted: $(cat "$WORK/program.log")"
    [ "$status" = 1 ] || fail "$name: exit status $status, not 1"
    awk -v s="$ended_after" 'BEGIN { exit !(s < 1.0) }' || fail "$name: it took $ended_after s to end, not under 1 s"
    [ "$(printf '%s\n' "$said" | grep -c .)" = 1 ] || fail "$name: $(printf '%s\n' "$said" | grep -c .) lines of its own, not 1"
    grep -q "^orvantilex: lost the connection to the X display" <<<"$said" || fail "$name: the line does not say the display was lost"
    [ -z "$(ps -o pid= --ppid "$program" 2>/dev/null; ps -o pid= -p "$program" 2>/dev/null)" ] || fail "$name: something of the program is left running"
    if [ "$sound" = disk ]; then
        tones "$sound_file" >"$WORK/tones"
        note "$name: tones (start s, length s, Hz): $(tr '\n' ';' <"$WORK/tones")"
        last=$(tail -1 "$WORK/tones")
        [ -n "$last" ] || fail "$name: nothing was recorded"
        case "$name" in
        "in a pip")
            # The pip at 10:59:55 whole, the one at :56 cut where the display went (0.3 s in).
            [ "$(wc -l <"$WORK/tones")" = 2 ] || fail "$name: $(wc -l <"$WORK/tones") tones, not a pip and the cut one"
            awk -v l="$(awk '{ print $2 }' <<<"$last")" 'BEGIN { exit !(l > 0.1 && l < 0.45) }' ||
                fail "$name: the last pip lasts $(awk '{ print $2 }' <<<"$last") s: the tone did not stop when the program ended"
            ;;
        "open after the full-hour tone")
            [ "$(wc -l <"$WORK/tones")" = 3 ] || fail "$name: $(wc -l <"$WORK/tones") tones, not the two last pips and the full-hour tone"
            awk -v l="$(awk '{ print $2 }' <<<"$last")" -v hz="$(awk '{ print $3 }' <<<"$last")" \
                'BEGIN { exit !(l > 0.67 && l < 0.73 && hz > 1390 && hz < 1410) }' || fail "$name: the last tone is not the whole full-hour tone: $last"
            ;;
        esac
    fi
    stop_helpers
done
echo "PASS"

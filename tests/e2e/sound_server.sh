# Shared by the tests of the chime on a real sound server (window_sound_pulseaudio.sh,
# window_sound_pipewire.sh): the server started as an ordinary daemon under an ordinary user made
# for it, with a null sink whose monitor is recorded by parec at its default latency, and the
# window program on a fake clock that is set while it runs. Three chimes: the first after the
# start, one 3 s after the output has closed for being idle, one after the server was restarted.
# Each is five pips of 500 ms +- 15 ms a second apart (+- 30 ms) and the full-hour tone of
# 700 ms +- 15 ms, each starting within 60 ms of its second; the stream carries the role "event"
# and the icon name; the output closes a few seconds after the tone and nothing opens it again
# before the next chime.
#
# A test sets SERVER (pulseaudio or pipewire) and DRIVER (SDL's driver: pulseaudio, the default,
# or pipewire) and sources this with the window program and the script runner as its two
# arguments. SCENARIO chooses what is played: "chimes" (the default: the three above), or
# "late_starts" (the program started at hh:59:51 ... hh:59:58), or "restarts" (the server
# restarted between chimes and while the output is open); see each.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
[ -n "$FAKETIME_LIB" ] || skip "libfaketime is not installed"
[ "$(id -u)" = 0 ] || skip "the sound server runs as an ordinary user made for it, which needs root"
for tool in parec pactl runuser useradd python3; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (tools/deps.sh test installs it)"
done
case "$SERVER" in
pulseaudio) wanted=(pulseaudio) ;;
pipewire) wanted=(pipewire wireplumber pipewire-pulse dbus-run-session) ;;
esac
for tool in "${wanted[@]}"; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (tools/deps.sh test installs it)"
done
sdl_library=$(ldd "$ORV_WINDOW_BIN" | awk '/libSDL2-2.0/ { print $3 }')
DRIVER=${DRIVER:-pulseaudio}
[ -n "$sdl_library" ] && grep -q -a -x "$DRIVER" <(strings "$sdl_library") || skip "SDL has no $DRIVER driver here"

SOUND_USER=orv-sound
ensure_user "$SOUND_USER" || skip "cannot make the user $SOUND_USER for the sound server: $(tail -1 "$WORK/useradd.log")"
# The server's own folder (its socket, its state), where the user can write.
RUNTIME=$(mktemp -d /tmp/orv-sound.XXXXXX)
chown "$SOUND_USER": "$RUNTIME"
chmod 711 "$RUNTIME"
SERVER_PID=
RECORDER_PID=
stop_sound() {
    [ -z "$RECORDER_PID" ] || stop_process "$RECORDER_PID" "the recorder"
    RECORDER_PID=
    stop_server
    rm -rf "$RUNTIME"
}
trap 'status=$?; set +e; stop_sound; (exit $status); cleanup' EXIT

# The server in a session of its own, so that it and what it started end together.
start_server() {
    local environment=(HOME="$RUNTIME" XDG_RUNTIME_DIR="$RUNTIME" XDG_CONFIG_HOME="$RUNTIME/config"
        XDG_STATE_HOME="$RUNTIME/state" PATH=/usr/bin:/bin)
    case "$SERVER" in
    pulseaudio)
        SOCKET=$RUNTIME/native
        setsid runuser -u "$SOUND_USER" -- env -i "${environment[@]}" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
            --load="module-native-protocol-unix socket=$SOCKET auth-anonymous=1" \
            --load="module-null-sink sink_name=orvsink" >>"$WORK/server.log" 2>&1 &
        ;;
    pipewire)
        SOCKET=$RUNTIME/pulse/native
        setsid runuser -u "$SOUND_USER" -- env -i "${environment[@]}" dbus-run-session -- \
            sh -c 'pipewire & sleep 0.3; wireplumber & sleep 0.3; pipewire-pulse & wait' >>"$WORK/server.log" 2>&1 &
        ;;
    esac
    SERVER_PID=$!
    local from
    from=$(now)
    until [ -S "$SOCKET" ] && PULSE_SERVER="unix:$SOCKET" pactl info >/dev/null 2>&1; do
        alive "$SERVER_PID" || skip "$SERVER does not run here: $(tail -2 "$WORK/server.log")"
        past "$from" 10 && skip "$SERVER did not answer within 10 s: $(tail -2 "$WORK/server.log")"
        sleep 0.05
    done
    if [ "$SERVER" = pipewire ]; then
        PULSE_SERVER="unix:$SOCKET" pactl load-module module-null-sink sink_name=orvsink >/dev/null ||
            skip "pipewire-pulse cannot make a null sink"
        PULSE_SERVER="unix:$SOCKET" pactl set-default-sink orvsink
    fi
    until PULSE_SERVER="unix:$SOCKET" pactl list short sinks | grep -q orvsink; do
        past "$from" 10 && skip "$SERVER has no null sink after 10 s"
        sleep 0.05
    done
    note "$SERVER: $(PULSE_SERVER="unix:$SOCKET" pactl info | sed -n 's/^Server Name: //p'), default sink $(PULSE_SERVER="unix:$SOCKET" pactl get-default-sink)"
}

stop_server() {
    if [ -n "$SERVER_PID" ]; then
        kill -TERM -- "-$SERVER_PID" 2>/dev/null || true
        stop_process "$SERVER_PID" "$SERVER"
        kill -KILL -- "-$SERVER_PID" 2>/dev/null || true
    fi
    SERVER_PID=
}

# parec at its default latency, with the moment of every read it is handed, so that the
# recording's samples can be put on the real clock.
cat >"$WORK/record.py" <<'EOF'
import os, signal, subprocess, sys, time
recorder = subprocess.Popen(["parec", "-d", "orvsink.monitor", "--format=s16le", "--rate=44100", "--channels=1"],
                            stdout=subprocess.PIPE)
signal.signal(signal.SIGTERM, lambda *_: (recorder.terminate(), sys.exit(0)))
total = 0
with open(sys.argv[1], "wb") as sound, open(sys.argv[2], "w") as reads:
    while True:
        data = os.read(recorder.stdout.fileno(), 1 << 16)
        if not data:
            break
        moment = time.time()
        sound.write(data)
        sound.flush()
        total += len(data)
        reads.write("%.6f %d\n" % (moment, total))
        reads.flush()
EOF
start_recorder() {
    RECORDING=$WORK/$1
    : >"$RECORDING.raw"
    : >"$RECORDING.reads"
    PULSE_SERVER="unix:$SOCKET" python3 "$WORK/record.py" "$RECORDING.raw" "$RECORDING.reads" 2>>"$WORK/recorder.log" &
    RECORDER_PID=$!
}
stop_recorder() {
    stop_process "$RECORDER_PID" "the recorder"
    RECORDER_PID=
}

# What is wrong is said as it is found, and the test goes on to measure the rest.
PROBLEMS=0
problem() {
    echo "FAIL: $*" >&2
    PROBLEMS=$((PROBLEMS + 1))
}

CLOCK_FILE=$WORK/fake_clock
# set_fake_clock "YYYY-MM-DD HH:MM:SS": from now on the program's clock reads that time, running
# on; FAKE_OFFSET is the program's clock less the real one, in seconds.
set_fake_clock() {
    local target
    target=$(date -u -d "$1" +%s)
    FAKE_OFFSET=$(awk -v t="$target" -v now="$EPOCHREALTIME" 'BEGIN { printf "%+.3f\n", t - now }')
    echo "$FAKE_OFFSET" >"$CLOCK_FILE.new"
    mv "$CLOCK_FILE.new" "$CLOCK_FILE"
}

sink_inputs() {
    PULSE_SERVER="unix:$SOCKET" pactl list sink-inputs
}

# wait_for_close WHAT: waits until the program's stream is gone (it closes 3 s after the tone,
# about 10:00:04); sets CLOSED_AT.
wait_for_close() {
    local from
    from=$(now)
    while sink_inputs | grep -q 'application.name = "Orvantilex"'; do
        if past "$from" 8; then
            problem "$1: the output was still open 8 s after the tone"
            break
        fi
        sleep 0.1
    done
    CLOSED_AT=$(now)
}

# check_chime WHAT FIRST_PIP: the recording holds the chime whose first pip is at FIRST_PIP
# ("YYYY-MM-DD HH:MM:SS" on the program's clock), whole and on time.
check_chime() {
    local what=$1 first
    first=$(date -u -d "$2" +%s)
    sox -t raw -r 44100 -e signed-integer -b 16 -c 1 "$RECORDING.raw" -t dat - | awk -f "$E2E_DIR/tones.awk" >"$RECORDING.tones"
    # Sample n of the recording is handed over at about (start + n / 44100): the middle of those
    # moments over the reads (the first few come early, rendered ahead) puts it on the real clock.
    # Only reads of less than 50 ms of sound tell it to within the 60 ms asked.
    local start read_ms
    start=$(awk 'NR > 3 { printf "%.6f\n", $1 - $2 / 2 / 44100 }' "$RECORDING.reads" | sort -n | awk '{ a[NR] = $1 } END { if (NR) print a[int(NR / 2) + 1] }')
    read_ms=$(awk 'NR > 1 { print ($2 - p) / 2 / 44.1 } { p = $2 }' "$RECORDING.reads" | sort -n | awk '{ a[NR] = $1 } END { if (NR) printf "%.1f", a[int(NR / 2) + 1]; else print 1000 }')
    awk -v start="${start:-0}" -v offset="$FAKE_OFFSET" -v first="$first" -v read_ms="$read_ms" -v what="$what" '
        function near(value, want, within) { return value >= want - within && value <= want + within }
        function bad(why) { print "FAIL: " what ", tone " NR ": " why > "/dev/stderr"; failed = 1 }
        {
            want_hz = NR <= 5 ? 900 : 1400
            want_length = NR <= 5 ? 0.5 : 0.7
            late = start + $1 + offset - (first + NR - 1)
            lates = lates sprintf(" %+.0f", late * 1000)
            if (!near($3, want_hz, 10)) bad($3 " Hz, not " want_hz)
            if (!near($2, want_length, 0.015)) bad($2 " s long, not " want_length)
            if (NR > 1 && !near($1 - previous, 1.0, 0.03)) bad("starts " $1 - previous " s after the one before, not 1 s")
            if (read_ms < 50 && !near(late, 0, 0.06)) bad("starts " late " s from its second")
            previous = $1
        }
        END {
            if (NR != 6) { print "FAIL: " what ": " NR " tones, not five pips and the full-hour tone" > "/dev/stderr"; failed = 1 }
            if (read_ms < 50) print "-- " what ": start from the second (ms):" lates
            else print "-- " what ": the recorder is handed " read_ms " ms at a time: the start cannot be put on the real clock closely enough to check"
            exit failed
        }' "$RECORDING.tones" || problem "$what: the chime is not whole and on time"
    note "$what: tones (start s, length s, Hz): $(tr '\n' ';' <"$RECORDING.tones")"
}

play_chimes() {
    # 1: the first chime after the start; the output opens ahead of it, silent.
    start_recorder first
    sleep 0.7
    set_fake_clock "2024-06-15 10:59:51"
    start_program "" "${environment[@]}"
    xdotool mousemove --window "$WID" 21 941
    sleep_until "$STARTED" 6
    sink_inputs >"$WORK/sink_inputs"
    grep -q 'media.role = "event"' "$WORK/sink_inputs" || problem "the stream has no role \"event\": $(grep -E 'media|application' "$WORK/sink_inputs" | tr -s '\t\n' ' ')"
    grep -q 'application.icon_name = "orvantilex"' "$WORK/sink_inputs" || problem "the stream has no icon name: $(grep -E 'media|application' "$WORK/sink_inputs" | tr -s '\t\n' ' ')"
    note "the stream: $(grep -E 'media.name|media.role|application.name|application.icon_name' "$WORK/sink_inputs" | tr -s '\t\n' ' ')"
    # A recorder handed long reads (PipeWire's: 0.74 s) is given the time to hand over the tone.
    sleep_until "$STARTED" 12
    stop_recorder
    check_chime "first chime after the start" "2024-06-15 10:59:55"
    wait_for_close "first chime"
    note "first chime: the output closed $(since "$STARTED") s after the start (10:59:51)"

    # 2: 3 s after the idle close, the next chime (the clock set to just before the next hour).
    start_recorder after_close
    sleep_until "$CLOSED_AT" 3
    ! sink_inputs | grep -q 'application.name = "Orvantilex"' || problem "the output opened again between the chimes"
    set_fake_clock "2024-06-15 11:59:51"
    SET_AT=$(now)
    sleep_until "$SET_AT" 12
    stop_recorder
    check_chime "chime 3 s after an idle close" "2024-06-15 11:59:55"
    wait_for_close "second chime"

    # 3: the server restarted between two chimes.
    stop_server
    start_server
    start_recorder after_restart
    sleep 0.7
    set_fake_clock "2024-06-15 12:59:51"
    SET_AT=$(now)
    sleep_until "$SET_AT" 12
    stop_recorder
    check_chime "chime after a server restart" "2024-06-15 12:59:55"

    running || fail "the program ended: $(tail -3 "$WORK/program.log")"
    xdotool keydown --window "$WID" Escape
    wait_for_exit 2
    [ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
    if [ -s "$WORK/program.log" ]; then
        note "the program said: $(cat "$WORK/program.log")"
    fi
}

# The program started in the last seconds before the hour, after the moment the output is opened
# ahead of the pips: at hh:59:51 (warmed in time: a reference), at hh:59:52 ... hh:59:58, with
# references at the start, in the middle and at the end, each a program of its own, all into one
# recording. The references' first pips put the recording on the real clock (a straight line
# between each two: PipeWire's recording clock runs a few parts in a thousand off it), so the
# server's constant latency drops out. A tone heard starts within 20 ms of its second (where the
# recorder's reads are short enough to tell) and 1 s +- 10 ms before the next one heard, is whole
# (500 or 700 ms +- 15 ms, the right pitch) and ends well before the next; the full-hour tone is
# heard after every start; which pips are left out is said.
play_late_starts() {
    local starts=(51 52 53 54 55 51 56 57 58 51) runs="" hour=10 start run=0
    start_recorder late_starts
    sleep 0.7
    for start in "${starts[@]}"; do
        set_fake_clock "2024-06-15 $hour:59:$start"
        start_program "" "${environment[@]}"
        # The tone ends at hh+1:00:00.7 (later when it is late, for the test to see); a moment
        # more for it to reach the recording.
        sleep_until "$STARTED" "$((60 - start)).9"
        sleep 0.6
        running || fail "the program started at $hour:59:$start ended: $(tail -3 "$WORK/program.log")"
        xdotool keydown --window "$WID" Escape
        wait_for_exit 2
        [ "$EXIT_STATUS" = 0 ] || fail "the program started at $hour:59:$start: exit status $EXIT_STATUS"
        [ ! -s "$WORK/program.log" ] || note "the program started at $hour:59:$start said: $(cat "$WORK/program.log")"
        # The first pip's second on the real clock, and when the run began and ended.
        runs+="$run $start $(awk -v t="$(date -u -d "2024-06-15 $hour:59:55" +%s)" -v o="$FAKE_OFFSET" 'BEGIN { printf "%.3f", t - o }') $STARTED $(now)"$'\n'
        run=$((run + 1))
        hour=$((hour + 1))
        sleep 0.3
    done
    sleep 1
    stop_recorder
    sox -t raw -r 44100 -e signed-integer -b 16 -c 1 "$RECORDING.raw" -t dat - | awk -f "$E2E_DIR/tones.awk" >"$RECORDING.tones"
    printf '%s' "$runs" >"$WORK/runs"
    local read_ms
    read_ms=$(awk 'NR > 1 { print ($2 - p) / 2 / 44.1 } { p = $2 }' "$RECORDING.reads" | sort -n | awk '{ a[NR] = $1 } END { if (NR) printf "%.1f", a[int(NR / 2) + 1]; else print 1000 }')
    python3 - "$WORK/runs" "$RECORDING.tones" "$read_ms" <<'PY' || problem "a tone heard is late, not whole or runs into the next (above)"
import math, sys
runs = [line.split() for line in open(sys.argv[1]) if line.strip()]
runs = [(int(r), int(s), float(p), float(b), float(e)) for r, s, p, b, e in runs]
tones = [tuple(float(v) for v in line.split()) for line in open(sys.argv[2]) if line.strip()]
# A recorder handed long reads (PipeWire's: 0.74 s) loses some 40 ms at each stream's start or
# end and runs a little off between: there only the tones themselves are checked, as check_chime
# does.
timed = float(sys.argv[3]) < 50
if not timed:
    print("-- the recorder is handed %s ms at a time, and loses sound as streams come and go: where the tones start is shown, not checked" % sys.argv[3])
failed = False
def bad(why):
    global failed
    print("FAIL: " + why, file=sys.stderr)
    failed = True
references = [i for i, run in enumerate(runs) if run[1] == 51]
# The recording's clock against the real one, from the reference runs' first pips: the first and
# the last six tones of the recording are the first and last references' chimes, and each
# reference in between is found from those two.
if len(tones) < 12:
    bad("%d tones in all: not even the references' chimes" % len(tones))
    sys.exit(1)
anchors = {references[0]: tones[0][0], references[-1]: tones[-6][0]}
def to_real(start):
    # Piecewise straight between the anchors found so far.
    known = sorted((anchors[i], runs[i][2]) for i in anchors)
    for (r0, t0), (r1, t1) in zip(known, known[1:]):
        if start <= r1 or (r1, t1) == known[-1]:
            return t0 + (start - r0) * (t1 - t0) / (r1 - r0)
line_real = to_real
for i in references[1:-1]:
    near = min(tones, key=lambda tone: abs(line_real(tone[0]) - runs[i][2]))
    off = (line_real(near[0]) - runs[i][2]) * 1000
    if abs(off) > 20 and timed:
        bad("the middle reference's first pip is %+.0f ms off the line between the others: the recording lost or gained sound" % off)
    anchors[i] = near[0]
drift = ((tones[-6][0] - tones[0][0]) - (runs[references[-1]][2] - runs[references[0]][2])) * 1000
print("-- the recording's clock against the real one: %+.0f ms over %.0f s" % (drift, runs[references[-1]][2] - runs[references[0]][2]))
by_run = {run[0]: [] for run in runs}
for start, length, hz in tones:
    real = to_real(start)
    # The program that started last before it (a second at least before its first tone).
    within = [run for run in runs if run[3] <= real + 0.3 and real <= run[4] + 0.5][-1:]
    if not within:
        bad("a tone at %.3f s of the recording, while no program ran" % start)
        continue
    # No tone sounds before its second: one up to 0.9 s after it is that second's.
    second = math.floor(real - within[0][2] + 0.1)
    by_run[within[0][0]].append((second, real, length, hz))
for reference in references:
    seconds = [t[0] for t in by_run[reference]]
    if seconds != [0, 1, 2, 3, 4, 5]:
        bad("the reference run %d has tones at %s, not the whole chime" % (reference, seconds))
for run, started, first, _, _ in runs:
    heard = []
    for second, real, length, hz in by_run[run]:
        late = (real - (first + second)) * 1000
        heard.append("%d: %+.1f ms, %.0f ms, %.0f Hz" % (second, late, length * 1000, hz))
        what = "started at :59:%d, tone of :%02d" % (started, (55 + second) % 60)
        want = (0.5, 900) if second < 5 else (0.7, 1400)
        if not (0 <= second <= 5):
            bad("%s: a tone off the chime's seconds" % what)
        if abs(late) > 20 and timed:
            bad("%s starts %+.1f ms from its second" % (what, late))
        if abs(length - want[0]) > 0.015:
            bad("%s is %.0f ms long, not %.0f" % (what, length * 1000, want[0] * 1000))
        if abs(hz - want[1]) > 10:
            bad("%s is %.0f Hz, not %d" % (what, hz, want[1]))
    for (s0, r0, l0, _), (s1, r1, _, _) in zip(by_run[run], by_run[run][1:]):
        # On any recorder: a tone a second from the next (PipeWire's runs 6 ms a second slow).
        if abs(r1 - r0 - (s1 - s0)) > 0.010:
            bad("started at :59:%d: the tone of :%02d starts %.0f ms before the next, not %d000" % (started, (55 + s0) % 60, (r1 - r0) * 1000, s1 - s0))
        if r1 - (r0 + l0) < 0.45:
            bad("started at :59:%d: the tone of :%02d ends %.0f ms before the next" % (started, (55 + s0) % 60, (r1 - r0 - l0) * 1000))
    seconds = [t[0] for t in by_run[run]]
    if len(set(seconds)) != len(seconds):
        bad("started at :59:%d: two tones on one second %s" % (started, seconds))
    if 5 not in seconds:
        bad("started at :59:%d: no full-hour tone" % started)
    print("-- started at :59:%d: %s; left out: %s" % (started, "; ".join(heard) or "nothing",
          " ".join(":%02d" % ((55 + s) % 60) for s in range(6) if s not in seconds) or "none"))
sys.exit(1 if failed else 0)
PY
}

# The server restarted while the program runs: between chimes with the output closed, the next
# chime 10 s after the server is back and the one after it; and while the output is open, warmed
# for the next chime, which must be whole too.
play_restarts() {
    start_recorder first
    sleep 0.7
    set_fake_clock "2024-06-15 10:59:51"
    start_program "" "${environment[@]}"
    sleep_until "$STARTED" 12
    stop_recorder
    check_chime "first chime" "2024-06-15 10:59:55"
    wait_for_close "first chime"

    # Restarted between chimes; the first pip 10 s after the server answers again.
    stop_server
    start_server
    local back
    back=$(now)
    start_recorder ten_after_restart
    sleep_until "$back" 6
    set_fake_clock "2024-06-15 11:59:51"
    sleep_until "$back" 18
    stop_recorder
    check_chime "chime 10 s after a restart" "2024-06-15 11:59:55"
    wait_for_close "chime 10 s after a restart"

    # Restarted while the output is open ahead of the pips (hh:59:51 ... hh:59:55).
    start_recorder warm_restart
    sleep 0.7
    set_fake_clock "2024-06-15 12:59:50"
    SET_AT=$(now)
    sleep_until "$SET_AT" 2
    sink_inputs | grep -q 'application.name = "Orvantilex"' || problem "the output was not open ahead of the pips"
    stop_recorder
    stop_server
    start_server
    back=$(now)
    start_recorder after_warm_restart
    # The pips come 5 s after the clock was set; when the server took longer to come back than
    # that, the chime after is the one checked.
    if past "$SET_AT" 4; then
        sleep 0.7
        set_fake_clock "2024-06-15 13:59:51"
        sleep_until "$(now)" 12
        stop_recorder
        check_chime "the chime after a restart while the output was open" "2024-06-15 13:59:55"
    else
        sleep_until "$SET_AT" 13
        stop_recorder
        check_chime "chime after a restart while the output was open" "2024-06-15 12:59:55"
    fi

    running || fail "the program ended: $(tail -3 "$WORK/program.log")"
    xdotool keydown --window "$WID" Escape
    wait_for_exit 2
    [ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
    if [ -s "$WORK/program.log" ]; then
        note "the program said: $(cat "$WORK/program.log")"
    fi
}

start_display
start_server
# SDL's PulseAudio driver leaves a few of libpulse's blocks behind at every close.
echo 'leak:libpulse' >>"$WORK/lsan.supp"
environment=(LD_PRELOAD="$FAKETIME_LIB" FAKETIME_TIMESTAMP_FILE="$CLOCK_FILE" FAKETIME_NO_CACHE=1
    FAKETIME_DONT_FAKE_MONOTONIC=1 TZ=UTC SDL_AUDIODRIVER="$DRIVER" PULSE_SERVER="unix:$SOCKET" "${SANITIZER_ENV[@]}")
# PipeWire's own clients find the server's socket in XDG_RUNTIME_DIR.
[ "$DRIVER" != pipewire ] || environment+=(XDG_RUNTIME_DIR="$RUNTIME")
asan=$(ldd "$ORV_WINDOW_BIN" 2>/dev/null | awk '/libasan\.so/ { print $3; exit }')
[ -z "$asan" ] || environment[0]="LD_PRELOAD=$asan $FAKETIME_LIB"

case "${SCENARIO:-chimes}" in
chimes) play_chimes ;;
late_starts) play_late_starts ;;
restarts) play_restarts ;;
*) fail "no scenario ${SCENARIO}" ;;
esac
[ "$PROBLEMS" = 0 ] || fail "$PROBLEMS problems (above)"
echo "PASS"

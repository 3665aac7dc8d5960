#!/usr/bin/env bash
# A display server that accepts the connection and never answers (a socket held by a script that
# reads what comes and writes nothing): the program says once after 2 s that it waits, and after
# 10 s one line naming the display, then ends with status 1. An X display on a unix socket and on
# TCP, and a Wayland socket. SIGTERM still ends the wait at once with status 0. An X display whose
# first answer takes 3 s (a relay in front of the real server) opens the window as ever, with at
# most the line that says it waits.
source "$(dirname "$0")/lib.sh"
start_display
mkdir -m 700 "$WORK/runtime"
command -v python3 >/dev/null 2>&1 || skip "python3 is not installed (the silent servers are python scripts)"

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

# Binds a free X display number from FIRST up for the silent servers and the relay: one with no
# unix socket in /tmp/.X11-unix whose abstract socket and TCP port (6000 + N on 127.0.0.1) both
# bind; returns the kind's socket ("x-unix" or "x-tcp") and the number. Binding is the test of
# free: tests beside this one start X servers (Xvfb -displayfd) and silent ones at any moment.
cat >"$WORK/x_number.py" <<'PY'
import os, socket
def bind_display(kind, first):
    for n in range(first, first + 1000):
        if os.path.exists("/tmp/.X11-unix/X%d" % n):
            continue
        unix, tcp = socket.socket(socket.AF_UNIX), socket.socket(socket.AF_INET)
        try:
            unix.bind("\0/tmp/.X11-unix/X%d" % n)
            tcp.bind(("127.0.0.1", 6000 + n))
        except OSError:
            unix.close()
            tcp.close()
            continue
        (unix if kind == "x-tcp" else tcp).close()
        return (tcp if kind == "x-tcp" else unix), n
    raise SystemExit("no free X display number from %d" % first)
PY

# A server that takes every connection and what is sent on it, and answers nothing. ADDRESS is a
# path, @NAME for an abstract unix socket, or x-unix:N (an X display's abstract socket) or x-tcp:N
# (an X display on TCP) at the first free number from N, said as "listening N". Says "accepted"
# for each connection.
cat >"$WORK/silent.py" <<'PY'
import selectors, socket, sys
sys.path.insert(0, sys.path[0])
from x_number import bind_display
address, number = sys.argv[1], ""
if address.startswith(("x-unix:", "x-tcp:")):
    kind, first = address.split(":")
    server, n = bind_display(kind, int(first))
    number = " %d" % n
else:
    server = socket.socket(socket.AF_UNIX)
    server.bind("\0" + address[1:] if address.startswith("@") else address)
server.listen(16)
print("listening" + number, flush=True)
watched = selectors.DefaultSelector()
watched.register(server, selectors.EVENT_READ)
while True:
    for key, _ in watched.select():
        if key.fileobj is server:
            connection, _ = server.accept()
            watched.register(connection, selectors.EVENT_READ)
            print("accepted", flush=True)
        elif not key.fileobj.recv(65536):
            watched.unregister(key.fileobj)
            key.fileobj.close()
PY

# A relay on TCP (the X display at the first free number from FIRST, said as "listening N") to the
# X server's unix socket PATH that holds the server's first answer on the first connection back
# for DELAY seconds, then passes everything on as it comes.
cat >"$WORK/slow_relay.py" <<'PY'
import selectors, socket, sys, time
sys.path.insert(0, sys.path[0])
from x_number import bind_display
first, path, delay = int(sys.argv[1]), sys.argv[2], float(sys.argv[3])
server, n = bind_display("x-tcp", first)
server.listen(16)
print("listening %d" % n, flush=True)
watched = selectors.DefaultSelector()
watched.register(server, selectors.EVENT_READ)
peer = {}
first = True
held = None  # the first answer: (client, bytes, when it goes)
while True:
    timeout = None if held is None else max(0.0, held[2] - time.monotonic())
    for key, _ in watched.select(timeout):
        if key.fileobj is server:
            client, _ = server.accept()
            upstream = socket.socket(socket.AF_UNIX)
            upstream.connect(path)
            peer[client], peer[upstream] = upstream, client
            watched.register(client, selectors.EVENT_READ)
            watched.register(upstream, selectors.EVENT_READ, "first server" if first else None)
            first = False
            continue
        data = key.fileobj.recv(65536)
        other = peer[key.fileobj]
        if not data:
            for end in (key.fileobj, other):
                if end in watched.get_map().values() or end.fileno() in watched.get_map():
                    watched.unregister(end)
                end.close()
            continue
        if key.data == "first server":
            held = (other, data, time.monotonic() + delay)
            watched.unregister(key.fileobj)  # what comes after it waits in the socket
            print("holding the first answer", flush=True)
            continue
        other.sendall(data)
    if held is not None and time.monotonic() >= held[2]:
        client, data, _ = held
        client.sendall(data)
        watched.register(peer[client], selectors.EVENT_READ)
        held = None
        print("answered", flush=True)
PY

# start_helper LOG SCRIPT ARG...: a python helper in the background, once it listens; NUMBER is
# the X display number it took, if it took one.
start_helper() {
    local log=$1
    shift
    python3 "$@" >"$log" 2>&1 &
    HELPERS+=($!)
    for _ in $(seq 100); do
        if grep -q listening "$log" 2>/dev/null; then
            NUMBER=$(sed -n 's/^listening //p' "$log")
            return 0
        fi
        alive "$!" || fail "the helper $1 did not start: $(cat "$log")"
        sleep 0.05
    done
    fail "the helper $1 did not start within 5 s"
}

# The first display number tried for the silent servers: well clear of the X server here,
# $DISPLAY, and of those beside it.
first_display() {
    echo $((${DISPLAY#:} + $1))
}
# Every case has silent servers of its own, and they all run at once: the ten seconds are waited
# for once. name | the silent display (X on a unix socket, X on TCP, Wayland) | more: a silent
# Wayland socket beside it (one the program must not touch), DISPLAY unset, options
cases=(
    "X display, unix socket|x-unix|"
    "X display, TCP|x-tcp|"
    "X display asked for, Wayland beside it|x-unix|wayland-beside --display=x11"
    "Wayland display|wayland|no-x"
    "Wayland display, an X display beside it|wayland|"
)
for i in "${!cases[@]}"; do
    IFS='|' read -r name kind more <<<"${cases[$i]}"
    environment=(-u WAYLAND_DISPLAY) options=()
    case "$kind" in
    x-unix)
        start_helper "$WORK/server$i.log" "$WORK/silent.py" "x-unix:$(first_display 600)"
        environment+=(DISPLAY=":$NUMBER")
        named[$i]="the X display \":$NUMBER\""
        ;;
    x-tcp)
        start_helper "$WORK/server$i.log" "$WORK/silent.py" "x-tcp:$(first_display 600)"
        environment+=(DISPLAY="127.0.0.1:$NUMBER")
        named[$i]="the X display \"127.0.0.1:$NUMBER\""
        ;;
    wayland)
        start_helper "$WORK/server$i.log" "$WORK/silent.py" "$WORK/runtime/silent-$i"
        environment+=(WAYLAND_DISPLAY="silent-$i")
        named[$i]="the Wayland display \"silent-$i\""
        ;;
    esac
    for word in $more; do
        case "$word" in
        wayland-beside)
            start_helper "$WORK/beside$i.log" "$WORK/silent.py" "$WORK/runtime/beside-$i"
            environment+=(WAYLAND_DISPLAY="beside-$i")
            ;;
        no-x) environment=(-u DISPLAY "${environment[@]}") ;;
        --*) options+=("$word") ;;
        esac
    done
    (
        started=$(now)
        status=0
        env "${environment[@]}" XDG_RUNTIME_DIR="$WORK/runtime" SDL_AUDIODRIVER=dummy "${SANITIZER_ENV[@]}" \
            timeout 20 "$ORV_WINDOW_BIN" "${options[@]}" >"$WORK/out$i.log" 2>"$WORK/err$i.log" </dev/null || status=$?
        echo "$status $(since "$started")" >"$WORK/status$i"
    ) &
    HELPERS+=($!)
done
for i in "${!cases[@]}"; do
    until [ -s "$WORK/status$i" ]; do sleep 0.1; done
    IFS='|' read -r name kind more <<<"${cases[$i]}"
    read -r status took <"$WORK/status$i"
    err=$WORK/err$i.log
    note "$name: status $status after $took s: $(tr '\n' '|' <"$err")"
    grep -q accepted "$WORK/server$i.log" || fail "$name: the program never connected to the silent server"
    [ ! -e "$WORK/beside$i.log" ] || ! grep -q accepted "$WORK/beside$i.log" ||
        fail "$name: the program connected to the Wayland display it was not to take"
    [ "$status" = 1 ] || fail "$name: status $status, 1 expected"
    awk -v t="$took" 'BEGIN { exit !(t >= 9.9 && t < 12) }' || fail "$name: ended after $took s, not after 10 s"
    last=$(tail -1 "$err")
    [ "$last" = "orvantilex: ${named[$i]} has not answered in 10 s" ] || fail "$name: the last line is \"$last\""
    others=$(grep -vxF "orvantilex: ${named[$i]} has not answered in 10 s" "$err" |
        grep -vxF "orvantilex: waiting for ${named[$i]} to answer" || true)
    [ -z "$others" ] || fail "$name: other lines: $others"
    [ "$(grep -c 'waiting for' "$err" || true)" -le 1 ] || fail "$name: said it waits more than once"
    [ ! -s "$WORK/out$i.log" ] || fail "$name: wrote to standard output: $(head -2 "$WORK/out$i.log")"
done
! xdotool search --name Orvantilex >/dev/null 2>&1 || fail "a window appeared on X11"
stop_helpers

# SIGTERM while the program waits for a silent display (after it said it waits): status 0 at once.
start_helper "$WORK/silent_unix.log" "$WORK/silent.py" "x-unix:$(first_display 900)"
unix_silent=$NUMBER
start_helper "$WORK/silent_wayland.log" "$WORK/silent.py" "$WORK/runtime/silent-wayland"
for environment in "DISPLAY=:$unix_silent" "WAYLAND_DISPLAY=silent-wayland"; do
    env -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$WORK/runtime" SDL_AUDIODRIVER=dummy "$environment" "${SANITIZER_ENV[@]}" \
        "$ORV_WINDOW_BIN" >"$WORK/program.log" 2>&1 </dev/null &
    PROG_PID=$!
    sleep 3
    running || fail "$environment: the program ended within 3 s: $(cat "$WORK/program.log")"
    kill -TERM "$PROG_PID"
    wait_for_exit 1
    note "$environment: SIGTERM after 3 s of silence: status $EXIT_STATUS after $EXIT_AFTER s"
    [ "$EXIT_STATUS" = 0 ] || fail "$environment: SIGTERM ended it with status $EXIT_STATUS"
    ! grep -q 'has not answered' "$WORK/program.log" || fail "$environment: said the display did not answer before 10 s"
done

# A display that answers, 3 s late: the window comes and the program runs as ever.
start_helper "$WORK/slow.log" "$WORK/slow_relay.py" "$(first_display 1000)" "/tmp/.X11-unix/X${DISPLAY#:}" 3
slow=$NUMBER
start_program "" DISPLAY="127.0.0.1:$slow" XDG_RUNTIME_DIR="$WORK/runtime" SDL_AUDIODRIVER=dummy "${SANITIZER_ENV[@]}"
grep -q answered "$WORK/slow.log" || fail "the relay did not hold the first answer back: $(cat "$WORK/slow.log")"
took=$(since "$STARTED")
sleep 1
running || fail "with a slow display the program ended: $(cat "$WORK/program.log")"
xdotool keydown --window "$WID" Escape
wait_for_exit 3
note "a display 3 s slow: the window after $took s, Esc: status $EXIT_STATUS; said: $(tr '\n' '|' <"$WORK/program.log")"
[ "$EXIT_STATUS" = 0 ] || fail "with a slow display Esc ended it with status $EXIT_STATUS"
others=$(grep -vxF "orvantilex: waiting for the X display \"127.0.0.1:$slow\" to answer" "$WORK/program.log" || true)
[ -z "$others" ] || fail "with a slow display it said more than that it waits: $others"
echo "PASS"

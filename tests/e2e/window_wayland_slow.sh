#!/usr/bin/env bash
# A compositor whose first answer comes 3 s late (a relay in front of a headless weston holds it
# back, passing everything else on as it comes, file descriptors and all): the window opens and
# shows its frames as ever, the program says at most once that it waits, and SIGTERM ends it
# with status 0.
source "$(dirname "$0")/lib.sh"
source "$E2E_DIR/wayland_lib.sh"
command -v python3 >/dev/null 2>&1 || skip "python3 is not installed (the relay is a python script)"

cat >"$WORK/relay.py" <<'PY'
import os, selectors, socket, sys, time
listen_path, upstream_path, delay = sys.argv[1], sys.argv[2], float(sys.argv[3])
server = socket.socket(socket.AF_UNIX)
server.bind(listen_path)
server.listen(16)
print("listening", flush=True)
watched = selectors.DefaultSelector()
watched.register(server, selectors.EVENT_READ)
peer = {}
first = True
held = None  # the first answer: (client, bytes, fds, when it goes)

def send(to, data, fds):
    sent = socket.send_fds(to, [data], fds) if fds else to.send(data)
    to.sendall(data[sent:])
    for fd in fds:
        os.close(fd)

while True:
    timeout = None if held is None else max(0.0, held[3] - time.monotonic())
    for key, _ in watched.select(timeout):
        if key.fileobj is server:
            client, _ = server.accept()
            upstream = socket.socket(socket.AF_UNIX)
            upstream.connect(upstream_path)
            peer[client], peer[upstream] = upstream, client
            watched.register(client, selectors.EVENT_READ)
            watched.register(upstream, selectors.EVENT_READ, "first server" if first else None)
            first = False
            continue
        data, fds, _, _ = socket.recv_fds(key.fileobj, 65536, 64)
        other = peer[key.fileobj]
        if not data:
            for end in (key.fileobj, other):
                if end.fileno() in watched.get_map():
                    watched.unregister(end)
                end.close()
            continue
        if key.data == "first server":
            held = (other, data, fds, time.monotonic() + delay)
            watched.unregister(key.fileobj)  # what comes after it waits in the socket
            print("holding the first answer", flush=True)
            continue
        send(other, data, fds)
    if held is not None and time.monotonic() >= held[3]:
        client, data, fds, _ = held
        send(client, data, fds)
        watched.register(peer[client], selectors.EVENT_READ)
        held = None
        print("answered", flush=True)
PY

start_weston_headless 1280 960
python3 "$WORK/relay.py" "$WL_RUNTIME/orv-slow" "$WL_RUNTIME/$WL_SOCKET" 3 >"$WORK/relay.log" 2>&1 &
EXTRA_PIDS+=($!)
for _ in $(seq 100); do
    grep -q listening "$WORK/relay.log" 2>/dev/null && break
    sleep 0.05
done
grep -q listening "$WORK/relay.log" || fail "the relay did not start: $(cat "$WORK/relay.log")"
WL_SOCKET=orv-slow
start_wayland_program "2024-06-15 10:00:03" SDL_AUDIODRIVER=dummy
wait_first_frame 10
took=$(since "$STARTED")
grep -q answered "$WORK/relay.log" || fail "the relay did not hold the first answer back: $(cat "$WORK/relay.log")"
sleep 2
running || fail "with a slow compositor the program ended: $(cat "$WORK/program.log")"
kill -TERM "$PROG_PID"
wait_for_exit 2
said=$(grep -v 'first frame at' "$WORK/program.log" || true)
note "a compositor 3 s slow: the first frame after $took s; SIGTERM: status $EXIT_STATUS; said: ${said:-nothing}"
awk -v t="$took" 'BEGIN { exit !(t >= 3) }' || fail "the first frame came after $took s, before the compositor answered"
[ "$EXIT_STATUS" = 0 ] || fail "with a slow compositor SIGTERM ended it with status $EXIT_STATUS"
others=$(grep -vxF "orvantilex: waiting for the Wayland display \"orv-slow\" to answer" <<<"$said" || true)
[ -z "$others" ] || fail "with a slow compositor it said more than that it waits: $others"
echo "PASS"

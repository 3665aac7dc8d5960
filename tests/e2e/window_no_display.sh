#!/usr/bin/env bash
# Without a display the window program says so in one line naming the display it tried and ends
# at once with a non-zero status, instead of running invisibly on SDL's offscreen driver: DISPLAY
# unset, DISPLAY naming no server, SDL told to use X11 there. Asked for the offscreen driver by
# name, it runs there.
source "$(dirname "$0")/lib.sh"
start_display
unused=":$((${DISPLAY#:} + 500))"
[ ! -e "/tmp/.X11-unix/X${unused#:}" ] || skip "display $unused exists"

# name | environment changes | the line must name
cases=(
    "DISPLAY unset|-u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR|DISPLAY is not set"
    "DISPLAY names no server|-u WAYLAND_DISPLAY DISPLAY=$unused|\"$unused\""
    "SDL told to use X11 there|-u WAYLAND_DISPLAY DISPLAY=$unused SDL_VIDEODRIVER=x11|\"$unused\""
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name changes expected <<<"$entry"
    started=$(now)
    status=0
    # shellcheck disable=SC2086 # the changes are words for env
    (
        exec env $changes "${SANITIZER_ENV[@]}" "$ORV_WINDOW_BIN" >"$WORK/out.log" 2>"$WORK/err.log" </dev/null
    ) &
    pid=$!
    for _ in $(seq 100); do
        alive "$pid" || break
        sleep 0.02
    done
    if alive "$pid"; then
        kill -9 "$pid"
        wait "$pid" || true
        fail "$name: still running after 2 s: $(head -3 "$WORK/err.log")"
    fi
    wait "$pid" || status=$?
    took=$(since "$started")
    lines=$(wc -l <"$WORK/err.log")
    note "$name: status $status after $took s: $(cat "$WORK/err.log")"
    [ "$status" != 0 ] || fail "$name: status 0 without a display"
    awk -v t="$took" 'BEGIN { exit !(t < 1.0) }' || fail "$name: took $took s to end"
    [ "$lines" = 1 ] || fail "$name: $lines lines on standard error, one expected"
    grep -qF -- "$expected" "$WORK/err.log" || fail "$name: the message does not name $expected"
    [ ! -s "$WORK/out.log" ] || fail "$name: wrote to standard output: $(head -2 "$WORK/out.log")"
done

# Asked for by name, the offscreen driver is used: the program runs until it is told to end.
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen "${SANITIZER_ENV[@]}" "$ORV_WINDOW_BIN" >"$WORK/program.log" 2>&1 &
PROG_PID=$!
sleep 1
running || fail "with SDL_VIDEODRIVER=offscreen the program ended: $(tail -3 "$WORK/program.log")"
kill "$PROG_PID"
wait_for_exit 2
note "with SDL_VIDEODRIVER=offscreen it ran until SIGTERM"

#!/usr/bin/env bash
# SIGTERM and SIGINT end the program from its first moment: with an X server that accepts the
# connection and never answers (stopped with SIGSTOP, as a hung or wedged display would be), the
# program waits in the connection's set-up, and either signal ends it within a second with
# status 0. An ignored SIGINT (a background job of a shell without job control) stays ignored.
source "$(dirname "$0")/lib.sh"
start_display
# Job control: background jobs get SIGINT as the terminal would give it, not ignored.
set -m

for signal in TERM INT; do
    kill -STOP "$XVFB_PID"
    env "${SANITIZER_ENV[@]}" "$ORV_WINDOW_BIN" >"$WORK/program.log" 2>&1 &
    PROG_PID=$!
    sleep 1
    running || { kill -CONT "$XVFB_PID"; fail "SIG$signal: the program ended before the signal: $(cat "$WORK/program.log")"; }
    # It is still waiting for the display: no window exists.
    stack=$(tr '\0' '\n' <"/proc/$PROG_PID/wchan" 2>/dev/null || true)
    note "SIG$signal: the program waits in ${stack:-?} for the stopped server"
    kill -s "$signal" "$PROG_PID"
    from=$(now)
    while running && ! past "$from" 1; do sleep 0.01; done
    kill -CONT "$XVFB_PID"
    running && fail "SIG$signal: the program was still running 1 s after the signal, the display stopped"
    EXIT_AFTER=$(since "$from")
    EXIT_STATUS=0
    wait "$PROG_PID" || EXIT_STATUS=$?
    PROG_PID=
    note "SIG$signal with the display stopped: ended after $EXIT_AFTER s with status $EXIT_STATUS"
    [ "$EXIT_STATUS" = 0 ] || fail "SIG$signal: status $EXIT_STATUS, not 0"
done

# Ignored by whoever started it: the signal does not end it, the window comes up.
set +m
(trap '' INT && exec env "${SANITIZER_ENV[@]}" "$ORV_WINDOW_BIN" >"$WORK/program.log" 2>&1) &
PROG_PID=$!
WID=$(timeout 10 xdotool search --sync --pid "$PROG_PID" 2>/dev/null | head -1 || true)
[ -n "$WID" ] || fail "no window with SIGINT ignored: $(tail -3 "$WORK/program.log")"
kill -INT "$PROG_PID"
sleep 1
running || fail "an ignored SIGINT ended the program"
kill -TERM "$PROG_PID"
wait_for_exit 2
[ "$EXIT_STATUS" = 0 ] || fail "SIGTERM after an ignored SIGINT: status $EXIT_STATUS"
note "SIGINT ignored by the parent: still running after it; SIGTERM ended it after $EXIT_AFTER s"
echo "PASS"

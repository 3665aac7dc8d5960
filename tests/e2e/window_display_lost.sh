#!/usr/bin/env bash
# The X server going away under a running window ends the program within a second with status 1
# and one line naming the display; no abort, no other words. In the clock view, with the sound
# output closed (the case with a tone playing belongs to the sound tests).
source "$(dirname "$0")/lib.sh"
for how in TERM KILL; do
    start_display
    display=$DISPLAY
    start_program "" SDL_AUDIODRIVER=dummy "${SANITIZER_ENV[@]}"
    sleep 1
    running || fail "the program ended before the display went: $(tail -3 "$WORK/program.log")"
    before=$(wc -l <"$WORK/program.log")
    kill -"$how" "$XVFB_PID"
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
    wait_for_exit 3
    said=$(tail -n +"$((before + 1))" "$WORK/program.log")
    note "X server ended by SIG$how: status $EXIT_STATUS after $EXIT_AFTER s: $said"
    [ "$EXIT_STATUS" = 1 ] || fail "SIG$how to the X server: status $EXIT_STATUS, 1 expected"
    awk -v t="$EXIT_AFTER" 'BEGIN { exit !(t < 1.0) }' || fail "SIG$how: took $EXIT_AFTER s to end"
    [ "$(printf '%s\n' "$said" | grep -c .)" = 1 ] || fail "SIG$how: not one line: $said"
    grep -qF "\"$display\"" <<<"$said" || fail "SIG$how: the line does not name the display $display: $said"
done

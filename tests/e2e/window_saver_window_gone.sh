#!/usr/bin/env bash
# Screensaver mode whose window goes away (its owner, the screensaver, killed): the program ends
# with status 0 within a second, leaving nothing running; with --window-id and with --root and
# XSCREENSAVER_WINDOW alike.
source "$(dirname "$0")/lib.sh"
start_display 800x600
build_helper foreign_window

OWNER_PID=
end_owner() {
    [ -z "$OWNER_PID" ] || stop_process "$OWNER_PID" "the window owner"
    OWNER_PID=
}
trap 'end_owner; cleanup' EXIT

# name | options | XSCREENSAVER_WINDOW is the window (yes/no)
cases=(
    "--window-id|--window-id|no"
    "--root with XSCREENSAVER_WINDOW|--root|yes"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name option via_variable <<<"$entry"
    : >"$WORK/owner.out"
    "$WORK/foreign_window" 700 500 >"$WORK/owner.out" &
    OWNER_PID=$!
    for _ in $(seq 100); do
        [ -s "$WORK/owner.out" ] && break
        sleep 0.05
    done
    FOREIGN_WID=$(head -1 "$WORK/owner.out")
    [ -n "$FOREIGN_WID" ] || fail "$name: the helper made no window"
    if [ "$via_variable" = yes ]; then
        PROG_ARGS=("$option")
        start_program "" XSCREENSAVER_WINDOW="$FOREIGN_WID" "${SANITIZER_ENV[@]}"
    else
        PROG_ARGS=("$option" "$FOREIGN_WID")
        start_program "" "${SANITIZER_ENV[@]}"
    fi
    sleep 1.5
    running || fail "$name: the program ended before its window went: $(tail -3 "$WORK/program.log")"
    children=$(pgrep -P "$PROG_PID" || true)
    kill "$OWNER_PID"  # the owner's connection closes: the server destroys its window
    wait "$OWNER_PID" 2>/dev/null || true
    OWNER_PID=
    wait_for_exit 3
    note "$name: ended $EXIT_AFTER s after the window's owner was killed, status $EXIT_STATUS"
    [ "$EXIT_STATUS" = 0 ] || fail "$name: status $EXIT_STATUS after the window went: $(tail -3 "$WORK/program.log")"
    awk -v t="$EXIT_AFTER" 'BEGIN { exit !(t < 1.0) }' || fail "$name: took $EXIT_AFTER s to end after the window went"
    for child in $children; do
        ! alive "$child" || fail "$name: the program's child $child is still running"
    done
    ! grep -qi 'error\|X_' "$WORK/program.log" || fail "$name: complained at the end: $(tail -3 "$WORK/program.log")"
done
unset FOREIGN_WID

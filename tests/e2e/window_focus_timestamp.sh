#!/usr/bin/env bash
# The window asks the window manager for the keyboard once it shows, with _NET_ACTIVE_WINDOW as
# an application, and with a real timestamp: a window manager may refuse a request of time 0
# (CurrentTime), and mutter logs it as a buggy client.
source "$(dirname "$0")/lib.sh"
start_display
build_helper focus_wm
"$WORK/focus_wm" >"$WORK/wm.out" 2>&1 &
WM_PID=$!
for _ in $(seq 100); do
    grep -q ready "$WORK/wm.out" && break
    alive "$WM_PID" || skip "the test's window manager cannot run here: $(cat "$WORK/wm.out")"
    sleep 0.05
done
start_program "" "${SANITIZER_ENV[@]}"
from=$(now)
until grep -q '^active' "$WORK/wm.out"; do
    past "$from" 5 && fail "no _NET_ACTIVE_WINDOW request within 5 s of the window showing"
    sleep 0.05
done
sleep 0.5
read -r _ window source timestamp < <(grep '^active' "$WORK/wm.out" | head -1)
count=$(grep -c '^active' "$WORK/wm.out")
note "$count request(s); the first for $window, source $source, timestamp $timestamp"
[ "$((window))" = "$((WID))" ] || fail "the request names window $window, not the program's $WID"
[ "$source" = 1 ] || fail "the request's source is $source, not 1 (an application)"
[ "$timestamp" != 0 ] || fail "the request carries timestamp 0 (CurrentTime)"
[ "$count" = 1 ] || fail "$count requests for the keyboard, one expected"

#!/usr/bin/env bash
# A window nothing of which can be seen is sent nothing: unmapped (as a window manager does on
# another workspace or iconified) and fully covered by another window, not one request goes to
# the X server in two seconds of the clock view, whose colour pulse steps nine times a second.
# Shown again, the whole window is sent once, and it equals the script runner's clock view of
# that moment: nothing the runner shows was changed by the host's rest.
source "$(dirname "$0")/lib.sh"
command -v strace >/dev/null 2>&1 || skip "strace is not installed"
start_display
build_helper foreign_window
COVER_PID=
trap '[ -z "$COVER_PID" ] || stop_process "$COVER_PID" "the covering window"; cleanup' EXIT

START="2024-06-15 10:00:03"
start_program "$START" TZ=UTC SDL_AUDIODRIVER=dummy "${SANITIZER_ENV[@]}"
xdotool mousemove --window "$WID" 301 201  # screen pixel (150, 100), masked below
sleep 1

# requests_in SECONDS: the program's writes to its X connections in that time.
requests_in() {
    timeout "$1" strace -f -qq -e trace=write,writev,sendmsg,sendto -p "$PROG_PID" 2>&1 >/dev/null | grep -c '^\[\?[a-z]*\|^[a-z]' || true
}
visible=$(requests_in 2)
note "visible: $visible writes in 2 s"
[ "$visible" -gt 5 ] || fail "only $visible writes in 2 s while visible: the check would prove nothing"

# compare_with_runner NAME: the window, once it shows again, against the runner's clock view near now.
compare_with_runner() {
    local elapsed first candidates=() s
    elapsed=$(since "$STARTED")
    first=$(awk -v e="$elapsed" 'BEGIN { print int(e) }')
    for s in $(seq "$first" $((first + 3))); do
        script_shot "$WORK/script_$s.png" "clock $START
mouse 150 100
wait $s.5"
        candidates+=("$WORK/script_$s.png")
    done
    sleep_until "$STARTED" "$((first + 1)).5"
    shot_like "$WORK/window.png" 3 "150 100 160 116" "${candidates[@]}" || true
    note "$1: against the runner at +$first.5 to +$((first + 3)).5 s: ${DIFFS[*]} pixels differ"
    [ "$LIKE" != 0 ] || fail "$1: the window shown again does not show the clock view of any second near now"
}

# Unmapped, then mapped again.
xdotool windowunmap --sync "$WID"
sleep 0.3
hidden=$(requests_in 2)
note "unmapped: $hidden writes in 2 s"
[ "$hidden" = 0 ] || fail "$hidden writes in 2 s while unmapped"
sleep 1.5  # a second boundary and many pulse steps pass unseen
xdotool windowmap --sync "$WID"
compare_with_runner "mapped again"

# Covered by another window, then uncovered.
"$WORK/foreign_window" 1920 1080 >"$WORK/cover.out" &
COVER_PID=$!
for _ in $(seq 100); do
    [ -s "$WORK/cover.out" ] && break
    sleep 0.05
done
sleep 0.3
covered=$(requests_in 2)
note "covered: $covered writes in 2 s"
[ "$covered" = 0 ] || fail "$covered writes in 2 s while fully covered"
sleep 1.5
stop_process "$COVER_PID" "the covering window"
COVER_PID=
compare_with_runner "uncovered"
running || fail "the program ended: $(tail -3 "$WORK/program.log")"

#!/usr/bin/env bash
# The native Wayland window on a workspace no one looks at (sway): once no frame callback has come
# for a while, nothing more is committed (the colour pulse and the seconds go on in the program);
# shown again, the whole picture goes at once and is the runner's clock view of that moment, and
# the pulse is shown again.
source "$(dirname "$0")/lib.sh"
source "$E2E_DIR/wayland_lib.sh"
start_sway 1 "default_border none"

START="2024-06-15 10:00:03"
start_wayland_program "$START" WAYLAND_DEBUG=client
wait_first_frame 10
commits() {
    protocol_count wl_surface.commit
}
sleep 1
shown_before=$(commits)
[ "$shown_before" -ge 5 ] || fail "only $shown_before commits in the first second shown"

swaymsg_ "[pid=$PROG_PID] move container to workspace 2" >/dev/null
sleep 3  # a second or two to find no frame callback coming
hidden_from=$(commits)
sleep 2
hidden_to=$(commits)
note "on another workspace: $((hidden_to - hidden_from)) commits in 2 s (shown: about 9 a second)"
[ "$hidden_to" = "$hidden_from" ] || fail "$((hidden_to - hidden_from)) frames were sent in 2 s while the window was not seen"
running || fail "the program ended while hidden"

# Back: the clock view of now, every pixel of it (the whole picture was sent again).
swaymsg_ "workspace 2" >/dev/null
at=$(since "$STARTED")
candidates=()
for seconds in $(awk -v a="$at" 'BEGIN { for (s = int(a); s <= int(a) + 4; s += 0.5) print s }'); do
    script_shot "$WORK/clock_$seconds.png" "clock $START
wait $seconds"
    candidates+=("$WORK/clock_$seconds.png")
done
picture_like "$WORK/shown.png" 4 "320 60 1280 960" "" "${candidates[@]}" || true  # no pointer: no arrow
note "shown again at +$at s: ${DIFFS[*]} pixels differ from the runner's clock view around then"
[ "$LIKE" != 0 ] || fail "shown again, the window does not show the clock view of the moment"
# And the pulse goes on being shown, nine steps a second.
shown_from=$(commits)
sleep 2
shown_to=$(commits)
note "shown again: $((shown_to - shown_from)) commits in 2 s"
[ $((shown_to - shown_from)) -ge 12 ] || fail "shown again, only $((shown_to - shown_from)) frames in 2 s: the pulse is not shown"
send_keys Escape
wait_for_exit 2
[ "$EXIT_STATUS" = 0 ] || fail "Esc ended the program with status $EXIT_STATUS"

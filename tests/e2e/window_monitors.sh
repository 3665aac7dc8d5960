#!/usr/bin/env bash
# A root window over two monitors of different sizes: one whole clock view on each, at that
# monitor's largest whole factor and centred in it, exactly the script runner's picture, and
# nothing lit across the seam or elsewhere. The display is one 2400 x 1000 Xvfb screen whose RandR
# monitors a test client sets (1400 x 1000 at the left, 1000 x 800 beside it, 100 pixels down) and
# holds while the program runs; the program reads them as Xinerama heads, which the server gives
# from its RandR monitors. (Xvfb's +xinerama with two -screen places both screens at 0, 0, one over
# the other, so it cannot show two monitors side by side.)
source "$(dirname "$0")/lib.sh"
[ -e /usr/include/X11/extensions/Xrandr.h ] || skip "the RandR headers are not installed (libxrandr-dev)"
start_display 2400x1000
build_helper hold_monitors -lXrandr

HOLDER_PID=
trap 'status=$?; set +e; [ -z "$HOLDER_PID" ] || stop_process "$HOLDER_PID" "the monitors holder"; (exit $status); cleanup' EXIT
"$WORK/hold_monitors" 1400x1000+0+0 1000x800+1400+100 >"$WORK/holder.out" 2>&1 &
HOLDER_PID=$!
for _ in $(seq 100); do grep -q ready "$WORK/holder.out" && break; sleep 0.05; done
grep -q ready "$WORK/holder.out" || fail "the monitors could not be set: $(cat "$WORK/holder.out")"
note "monitors: $(xrandr --listmonitors | tail -n +2 | awk '{ print $3 }' | paste -sd ' ')"

START="2024-06-15 10:00:03"
FOREIGN_WID=$(xwininfo -root | awk '/Window id:/ { print $4 }')
PROG_ARGS=(--root)
start_program "$START" TZ=UTC SDL_AUDIODRIVER=dummy
sleep_until "$STARTED" 1.5

# check_monitor NAME X Y FACTOR: the picture at (X, Y), FACTOR times 640 x 480, is the script
# runner's clock view of a moment near now.
check_monitor() {
    local name=$1 x=$2 y=$3 f=$4 elapsed e d best= candidates=()
    elapsed=$(since "$STARTED")
    for e in $(awk -v e="$elapsed" 'BEGIN { for (a = -1; a <= 1; a++) if (e + a >= 0) printf "%.1f ", e + a }'); do
        script_shot "$WORK/script_$e.png" "clock $START"$'\n'"wait $e"
        candidates+=("$WORK/script_$e.png")
    done
    "$IM_CONVERT" "$WORK/root.png" -crop "$((640 * f))x$((480 * f))+$x+$y" +repage -sample 640x480 "$WORK/$name.png"
    for e in "${candidates[@]}"; do
        d=$(differing_pixels "$WORK/$name.png" "$e")
        [ -n "$best" ] && [ "$best" -le "$d" ] || best=$d
    done
    note "$name monitor: the picture at ($x, $y), ${f}x: $best pixels differ from the script runner's"
    [ "$best" = 0 ] || fail "the $name monitor does not show the whole clock view at ($x, $y), ${f}x"
}

timeout 10 xwd -silent -root >"$WORK/root.xwd" || fail "xwd could not take a screenshot of the root window"
"$IM_CONVERT" xwd:"$WORK/root.xwd" -type TrueColor "$WORK/root.png"
# 1400 x 1000: twice 640 x 480, black 60 and 20 each side; 1000 x 800: once, black 180 and 160.
check_monitor left 60 20 2
check_monitor right $((1400 + 180)) $((100 + 160)) 1
outside=$(lit_pixels "$WORK/root.png" -fill black -draw "rectangle 60,20 1339,979" -draw "rectangle 1580,260 2219,739")
note "$outside pixels lit outside the two pictures"
[ "$outside" = 0 ] || fail "$outside pixels are lit outside the two pictures (a picture across the seam?)"
kill -TERM "$PROG_PID"
wait_for_exit 2
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS after SIGTERM"
echo "PASS"

#!/usr/bin/env bash
# The window program on a Wayland compositor (weston, nested in the virtual X display, its output
# at scale 2), started with no SDL settings and no X display: it finds Wayland by itself, the clock
# view shows, a key reaches it, the picture in device pixels is exactly the screen doubled (a
# high-density output gets whole pixels, not a blurred 1x window), and Esc ends it with status 0.
source "$(dirname "$0")/lib.sh"
command -v weston >/dev/null 2>&1 || skip "weston is not installed"
[ -e /usr/lib/x86_64-linux-gnu/weston/kiosk-shell.so ] || ls /usr/lib/*/weston/kiosk-shell.so >/dev/null 2>&1 ||
    skip "weston's kiosk shell is not installed"
[ -n "$FAKETIME_LIB" ] || skip "libfaketime is not installed"
start_display

# The kiosk shell shows the window fullscreen and centred: 960 x 540 at scale 2 is weston's whole
# 1920 x 1080 X window, where the screen fits twice, at (320, 60) in device pixels.
runtime=$WORK/runtime
mkdir -m 700 "$runtime"
printf '[core]\nidle-time=0\n[output]\nname=X1\nscale=2\n' >"$WORK/weston.ini"
XDG_RUNTIME_DIR=$runtime weston --backend=x11-backend.so --use-pixman --shell=kiosk-shell.so --socket=orv-wayland \
    --width=960 --height=540 --config="$WORK/weston.ini" >"$WORK/weston.log" 2>&1 &
WM_PID=$!  # ended by the clean-up as a window manager is
for _ in $(seq 200); do
    [ -S "$runtime/orv-wayland" ] && break
    alive "$WM_PID" || skip "weston cannot run here: $(tail -2 "$WORK/weston.log")"
    sleep 0.05
done
[ -S "$runtime/orv-wayland" ] || skip "weston did not start within 10 s"
WID=$(timeout 10 xdotool search --sync --class Weston | head -1)
[ -n "$WID" ] || fail "weston's window did not appear"

START="2024-06-15 10:00:03"
STARTED=$(now)
# No SDL variable and no X display: only what a Wayland session has. Built with the sanitizers,
# leaks are not looked for here: the GL driver SDL loads for Wayland and unloads at exit leaves
# allocations with no name to tell them from the program's.
asan=$(ldd "$ORV_WINDOW_BIN" 2>/dev/null | awk '/libasan\.so/ { print $3; exit }')
env -u DISPLAY $(env | sed -n 's/^\(SDL_[A-Z_]*\)=.*/-u \1/p') XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=orv-wayland TZ=UTC \
    LD_PRELOAD="${asan:+$asan }$FAKETIME_LIB" FAKETIME="@$START" FAKETIME_DONT_FAKE_MONOTONIC=1 "${SANITIZER_ENV[@]}" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    "$ORV_WINDOW_BIN" >"$WORK/program.log" 2>&1 &
PROG_PID=$!

# shot_2x OUT.png: the picture from weston's window, 1280 x 960 device pixels.
shot_2x() {
    timeout 10 xwd -silent -id "$WID" >"$WORK/weston.xwd" || fail "xwd could not take a screenshot"
    "$IM_CONVERT" xwd:"$WORK/weston.xwd" -crop 1280x960+320+60 +repage -type TrueColor "$1"
}

# The pointer enters the window at the output's centre, screen pixel (320, 240); the runner does
# not draw the cursor. Masked at 2x: the cursor and the status line.
MASK_2X=(-draw "rectangle 640,480 663,515" -draw "rectangle 20,0 441,23")

# like_2x LIMIT CANDIDATE.png...: shots until one is a candidate doubled, pixel for pixel in every
# channel (the cursor's corner and the status line masked); sets LIKE as shot_like does.
like_2x() {
    local limit=$1 from candidate i d
    shift
    from=$(now)
    while :; do
        running || fail "the program ended: $(tail -3 "$WORK/program.log")"
        shot_2x "$WORK/wayland.png"
        "$IM_CONVERT" "$WORK/wayland.png" -fill black "${MASK_2X[@]}" "$WORK/a.png"
        i=0
        DIFFS=()
        for candidate in "$@"; do
            i=$((i + 1))
            "$IM_CONVERT" "$candidate" -sample 200% -fill black "${MASK_2X[@]}" "$WORK/b.png"
            d=$("$IM_COMPARE" -metric AE "$WORK/a.png" "$WORK/b.png" null: 2>&1 || true)
            DIFFS+=("$d")
            if [ "$d" = 0 ]; then
                LIKE=$i
                return 0
            fi
        done
        past "$from" "$limit" && break
        sleep 0.2
    done
    LIKE=0
    return 1
}

for seconds in 2 3 4 5 6 7 8 9; do
    script_shot "$WORK/script_clock_$seconds.png" "clock $START
mouse 320 240
wait $seconds"
done
# The clock view pulses in one slot's green, at a phase that depends on the start: the clock view
# is compared in red and blue, as the X11 tests do.
from=$(now)
LIKE=0
while ! past "$from" 10; do
    running || fail "the program ended on Wayland: $(tail -3 "$WORK/program.log")"
    shot_2x "$WORK/clock2x.png"
    "$IM_CONVERT" "$WORK/clock2x.png" -sample 50% "$WORK/clock.png"
    for seconds in 2 3 4 5 6 7 8 9; do
        d=$(differing_pixels "$WORK/clock.png" "$WORK/script_clock_$seconds.png" 320 240 332 258)
        [ "$d" = 0 ] && LIKE=$seconds && break 2
    done
    sleep 0.2
done
[ "$LIKE" != 0 ] || fail "the clock view did not show on Wayland ($(tail -2 "$WORK/program.log"))"
note "clock view on Wayland like the script runner's at +$LIKE s"

script_shot "$WORK/script_calendar.png" "clock $START
mouse 320 240
wait 5
key Enter
wait 1.5"
sleep_until "$STARTED" 5
xdotool key --window "$WID" Return 2>/dev/null
like_2x 5 "$WORK/script_calendar.png" || true
note "calendar view after Enter, at 2x in device pixels: ${DIFFS[*]} pixels differ from the runner's screen doubled"
[ "$LIKE" = 1 ] || fail "on Wayland at scale 2 the window does not show the calendar view exactly doubled"
bars=$("$IM_CONVERT" xwd:"$WORK/weston.xwd" -fill black -draw "rectangle 320,60 1599,1019" -format '%[fx:maxima]' info:)
[ "$bars" = 0 ] || fail "something is drawn around the picture on Wayland"

xdotool key --window "$WID" Escape 2>/dev/null
wait_for_exit 3
[ "$EXIT_STATUS" = 0 ] || fail "Esc ended the program with status $EXIT_STATUS on Wayland"
note "Esc ended it with status 0 after ${EXIT_AFTER} s"

#!/usr/bin/env bash
# The native Wayland backend on sway 1.7, which has no fractional-scale protocol, at output scales
# 1.25, 1.5, 1.75 and 2.5 with its title bars: alone in the default tile, and one of two and of
# three columns. sway draws a surface over round((x + w) * scale) - round(x * scale) device pixels
# of a w-unit viewport, so wherever w * scale is not whole it resamples the buffer. Each picture is
# read back from the compositor's own screenshot (grim): every block of its factor is one colour
# and it is the runner's page, sampled as the program samples it when smaller than the screen.
source "$(dirname "$0")/lib.sh"
source "$E2E_DIR/wayland_lib.sh"
command -v weston-flower >/dev/null 2>&1 || skip "weston-flower (weston) is not installed"
start_sway 1.5

START="2024-06-15 10:00:03"
script_shot "$WORK/calendar.png" "clock $START
mouse 320 240
wait 3
key Enter
wait 1.5"
"$IM_CONVERT" "$WORK/calendar.png" -depth 8 rgb:"$WORK/calendar.rgb"

# sharp_picture SCALE "X Y W H": in the last output shot, the picture inside the window's content
# (surface units X Y W H at SCALE, rounded to device pixels as sway does). Prints the picture's
# size and three counts: pixels of its factor's blocks unlike their block's first, pixels unlike the runner's page
# (red and blue, as differing_pixels; the status line and the mouse's place left out), and lit
# pixels around the picture (-1 for all three where the lit part makes no picture inside the
# content); "none" when nothing is lit.
sharp_picture() {
    "$IM_CONVERT" "$WORK/output.png" -depth 8 rgb:"$WORK/output.rgb"
    python3 - "$WORK/output.rgb" "$("$IM_CONVERT" "$WORK/output.png" -format '%w' info:)" "$WORK/calendar.rgb" "$1" "$2" <<'PY'
import sys
shot, width = open(sys.argv[1], "rb").read(), int(sys.argv[2])
page, scale = open(sys.argv[3], "rb").read(), float(sys.argv[4])
x, y, w, h = (int(v) for v in sys.argv[5].split())
rnd = lambda v: int(v + 0.5)
x0, y0, x1, y1 = rnd(x * scale), rnd(y * scale), rnd((x + w) * scale), rnd((y + h) * scale)
at = lambda px, py: shot[(py * width + px) * 3:(py * width + px) * 3 + 3]
lit = [(px, py) for py in range(y0, y1) for px in range(x0, x1) if at(px, py) != b"\0\0\0"]
if not lit:
    print("none")
    sys.exit()
# The page's top and bottom rows and its right column are lit (its left column is black).
top, bottom = min(p[1] for p in lit), max(p[1] for p in lit)
right = max(p[0] for p in lit)
ph = bottom - top + 1
if ph >= 480:
    # A whole factor, or what the compositor made of one (its blocks counted at the nearest).
    factor = (ph + 240) // 480
    pw = ph * 4 // 3 if ph % 480 else factor * 640
else:
    factor, pw = 0, next((c for c in range(ph * 4 // 3 + 2, 0, -1) if c * 480 // 640 == ph), ph * 4 // 3)
left = right - pw + 1
if left < x0 or top + ph > y1 or left + pw > x1:
    print("%dx%d -1 -1 -1" % (pw, ph))  # not yet the picture of this size (or cut)
    sys.exit()
masked = lambda sx, sy: (10 <= sx <= 220 and sy <= 11) or (320 <= sx <= 332 and 240 <= sy <= 258)
blocks = unlike = 0
def source(o, n, screen):
    return min(o // factor, screen - 1) if factor else (2 * o + 1) * screen // (2 * n)
for py in range(ph):
    sy = source(py, ph, 480)
    for px in range(pw):
        sx = source(px, pw, 640)
        c = at(left + px, top + py)
        if factor and (px % factor or py % factor) and c != at(left + px - px % factor, top + py - py % factor):
            blocks += 1
        p = page[(sy * 640 + sx) * 3:(sy * 640 + sx) * 3 + 3]
        if not masked(sx, sy) and (abs(c[0] - p[0]) > 5 or abs(c[2] - p[2]) > 5):
            unlike += 1
outside = sum(1 for p in lit if not (left <= p[0] < left + pw and top <= p[1] < top + ph))
print("%dx%d %d %d %d" % (pw, ph, blocks, unlike, outside))
PY
}

# check_sharp SCALE WHAT: waits up to 5 s for the window's picture to be sharp and the runner's.
check_sharp() {
    local from result size blocks unlike outside
    from=$(now)
    while :; do
        running || fail "$2: the program ended: $(tail -3 "$WORK/program.log")"
        R=$(sway_window rect)
        output_shot "$WORK/output.png"
        result=$(sharp_picture "$1" "$R")
        read -r size blocks unlike outside <<<"$result"
        [ "$result" != none ] && [ "$blocks $unlike $outside" = "0 0 0" ] && break
        past "$from" 5 && break
        sleep 0.2
    done
    note "$2: content $R units, picture $size: $blocks pixels unlike their block, $unlike pixels unlike the runner's, $outside lit outside"
    # Every case is tried, so that one run shows all that fail.
    if [ "$result" = none ]; then
        FAILED+=("$2: nothing shown")
    elif [ "$blocks" = -1 ]; then
        FAILED+=("$2: the lit rows and columns make no picture of the screen's proportions inside the window ($size)")
    elif [ "$blocks" != 0 ]; then
        FAILED+=("$2: the compositor resampled the picture ($blocks pixels of its factor's blocks are not their block's colour)")
    elif [ "$unlike" != 0 ]; then
        FAILED+=("$2: the picture is not the runner's page ($unlike pixels)")
    elif [ "$outside" != 0 ]; then
        FAILED+=("$2: more than black around the picture ($outside pixels)")
    fi
}
FAILED=()

start_wayland_program "$START"
wait_first_frame 10
sleep_until "$STARTED" 3
send_keys Return
SCALES="1.25 1.5 1.75 2.5"
for columns in 1 2 3; do
    if [ "$columns" -gt 1 ]; then
        start_sway_client weston-flower
        sway_tiled splith "$columns" 5
    fi
    for scale in $SCALES; do
        # grim makes its shot the output's logical size times the scale, which at 1.75 is not
        # whole for 1920 x 1080 (grim would resample it itself): there the output is 1890 x 1050.
        mode=1920x1080
        [ "$scale" != 1.75 ] || mode=1890x1050
        swaymsg_ output HEADLESS-1 resolution "$mode" scale "$scale" >/dev/null
        [ "$columns" = 1 ] || sway_tiled splith "$columns" 5
        sleep 0.3
        check_sharp "$scale" "scale $scale, $columns column(s)"
    done
done
[ "${#FAILED[@]}" = 0 ] || fail "$(printf '%s; ' "${FAILED[@]}")"
swaymsg_ "[pid=$PROG_PID] focus" >/dev/null  # the last client took the keyboard
send_keys Escape
wait_for_exit 2
[ "$EXIT_STATUS" = 0 ] || fail "Esc ended the program with status $EXIT_STATUS"

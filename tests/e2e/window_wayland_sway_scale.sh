#!/usr/bin/env bash
# The native Wayland backend on sway at output scales 2 and 1.5: the buffer is in device pixels
# and the picture a whole factor of them. At scale 2 a window alone takes the screen twice, and
# one of two columns once, never cut; at 1.5 (a fraction, through the viewport) the screen twice
# in 1920 x 1080 device pixels, with every screen pixel a 2 x 2 block, both when the scale changes
# under a running window and for a window started at 1.5.
source "$(dirname "$0")/lib.sh"
source "$E2E_DIR/wayland_lib.sh"
command -v weston-flower >/dev/null 2>&1 || skip "weston-flower (weston) is not installed"
start_sway 2

START="2024-06-15 10:00:03"
script_shot "$WORK/calendar.png" "clock $START
mouse 320 240
wait 3
key Enter
wait 1.5"
MASK="320 240 332 258 $STATUS_LINE"  # no pointer on sway's seat: no arrow, even at the top-left

# device_rect SCALE: the program's window content in device pixels, once sway has made it a size
# other than $2 (surface units, "X Y W H"); sets R (surface units) and D (device pixels).
device_rect() {
    local from
    from=$(now)
    until R=$(sway_window rect 2>/dev/null) && [ "$R" != "${2:-}" ]; do
        past "$from" 5 && fail "sway did not give the window a new size (still $R)"
        sleep 0.05
    done
    in_device_pixels "$1"
}
# in_device_pixels SCALE: D is R in device pixels.
in_device_pixels() {
    D=$(awk -v s="$1" -v r="$R" 'BEGIN { split(r, v, " "); printf "%d %d %d %d", v[1] * s, v[2] * s, v[3] * s, v[4] * s }')
}

# check_picture SCALE WHAT [EXPECTED_FACTOR]: the picture in the window's device pixels is the
# runner's calendar page, at the whole factor that fits (EXPECTED_FACTOR, when given).
check_picture() {
    local wx wy ww wh px py pw ph
    read -r wx wy ww wh <<<"$D"
    read -r px py pw ph < <(picture_in "$ww" "$wh")
    [ -z "${3:-}" ] || [ "$pw" = $((640 * $3)) ] || fail "$2: $ww x $wh device pixels do not take the screen $3 times"
    picture_like "$WORK/picture.png" 5 "$((wx + px)) $((wy + py)) $pw $ph" "$MASK" "$WORK/calendar.png" || true
    note "$2: window $ww x $wh device pixels, picture ${pw}x$ph: ${DIFFS[*]} pixels differ from the runner's"
    [ "$LIKE" = 1 ] || fail "$2: the picture is not the runner's page at ${pw}x$ph device pixels"
    [ "$(bars_black "$((wx + px)) $((wy + py)) $pw $ph" "$wx $wy $ww $wh")" = 0 ] || fail "$2: more than black around the picture"
}

start_wayland_program "$START"
wait_first_frame 10
sleep_until "$STARTED" 3
send_keys Return
device_rect 2
check_picture 2 "scale 2, alone" 2

# Two columns: whatever sway's borders and title leave of half the output (952 x 1022 device
# pixels on sway 1.7) holds the screen once.
start_sway_client weston-flower
sway_tiled splith 2 5
R=$TILE_RECT
in_device_pixels 2
check_picture 2 "scale 2, two columns" 1
stop_process "$CLIENT_PID" weston-flower

# Scale 1.5 under the running window, without borders: 1280 x 720 surface units, 1920 x 1080
# device pixels; the screen twice at (320, 60), each screen pixel a sharp 2 x 2 block.
swaymsg_ "[pid=$PROG_PID] border none" >/dev/null
swaymsg_ output HEADLESS-1 scale 1.5 >/dev/null
from=$(now)
until R=$(sway_window rect) && [ "$R" = "0 0 1280 720" ]; do
    past "$from" 5 && fail "at 1.5 the window is $R, not 0 0 1280 720"
    sleep 0.05
done
device_rect 1.5
check_picture 1.5 "scale changed to 1.5" 2
# Sharp: at a 2 x 2 block per screen pixel, the device pixels of every block are alike (a 1.5x
# buffer scaled by the compositor would mix neighbours and fail the comparison above; this makes
# it plain).
"$IM_CONVERT" "$WORK/output.png" -crop 1280x960+320+60 +repage -sample 640x480! -sample 1280x960! "$WORK/blocks.png"
blocky=$("$IM_COMPARE" -metric AE "$WORK/output.png[1280x960+320+60]" "$WORK/blocks.png" null: 2>&1 || true)
note "scale 1.5: $blocky device pixels differ from whole 2 x 2 blocks"
[ "$blocky" = 0 ] || fail "at 1.5 the picture is not whole 2 x 2 blocks of device pixels"

send_keys F11
sleep 0.5
device_rect 1.5
check_picture 1.5 "scale 1.5, fullscreen" 2
send_keys Escape
wait_for_exit 2

# Started at 1.5.
swaymsg_ default_border none >/dev/null
start_wayland_program "$START"
wait_first_frame 10
sleep_until "$STARTED" 3
send_keys Return
device_rect 1.5
check_picture 1.5 "started at 1.5" 2
send_keys Escape
wait_for_exit 2
[ "$EXIT_STATUS" = 0 ] || fail "Esc ended the program with status $EXIT_STATUS"

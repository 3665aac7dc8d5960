#!/usr/bin/env bash
# Under a window manager that frames the window (openbox), on a 1600 x 990 screen where 2x and
# the frame just fit, the frame is centred on the screen and wholly on it: every row of the
# picture can be seen.
source "$(dirname "$0")/lib.sh"
start_display 1600x990
start_window_manager
start_program "" "${SANITIZER_ENV[@]}"

# The frame's sizes, once the window manager has set them, and the window's place and size.
geometry() {
    local extents
    extents=$(xprop -id "$WID" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ',')
    read -r left right top bottom <<<"${extents:-0 0 0 0}"
    read -r x y w h < <(xwininfo -id "$WID" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }')
}
from=$(now)
settled=0
last=
while ! past "$from" 5; do
    geometry
    current="$left $right $top $bottom $x $y $w $h"
    if [ "$top" != 0 ] && [ "$current" = "$last" ]; then
        settled=$((settled + 1))
        [ "$settled" -ge 5 ] && break
    else
        settled=0
    fi
    last=$current
    sleep 0.1
done
[ "$top" != 0 ] || fail "the window manager gave the window no frame within 5 s"
fx=$((x - left)) fy=$((y - top)) fw=$((w + left + right)) fh=$((h + top + bottom))
note "window ${w}x$h at $x,$y; frame ${fw}x$fh at $fx,$fy (extents $left $right $top $bottom)"
[ "$w x $h" = "1280 x 960" ] || fail "the window is ${w}x$h, not 2x: 2x and the frame fit the screen"
[ "$fx" -ge 0 ] && [ "$fy" -ge 0 ] && [ $((fx + fw)) -le 1600 ] && [ $((fy + fh)) -le 990 ] ||
    fail "the frame (${fw}x$fh at $fx,$fy) is not wholly on the 1600 x 990 screen"
for axis in "x $fx $fw 1600" "y $fy $fh 990"; do
    read -r name at size screen <<<"$axis"
    off=$((at - (screen - size) / 2))
    [ "${off#-}" -le 1 ] || fail "the frame is not centred in $name: at $at, centred would be $(((screen - size) / 2))"
done

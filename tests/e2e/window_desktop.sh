#!/usr/bin/env bash
# The window as a desktop expects it: it takes the keyboard when it first shows (here with no
# window manager to give it), carries the emblem icon, does not ask to bypass the compositor, and
# its first size, frame included, fits the display's usable area at the largest whole factor that
# does, whatever the window manager's frame takes.
source "$(dirname "$0")/lib.sh"
start_display

start_program "2024-06-15 10:20:03" TZ=UTC
focus=
for _ in $(seq 50); do
    focus=$(xdotool getwindowfocus 2>/dev/null || true)
    [ "$focus" = "$WID" ] && break
    sleep 0.05
done
[ "$focus" = "$WID" ] || fail "the window did not take the keyboard when it showed (focus: ${focus:-none})"
icon=$(xprop -id "$WID" -notype _NET_WM_ICON 2>/dev/null | head -c 200 || true)
echo "$icon" | grep -q 'Icon (48 x 48)' || fail "no 48 x 48 icon on the window: $icon"
# The disc's centre is the emblem's white or the disc's blue, never transparent.
centre=$(xprop -id "$WID" -notype 32c _NET_WM_ICON | tr -d ' ' | cut -d= -f2 | tr ',' '\n' | sed -n "$((2 + 24 * 48 + 24 + 1))p")
case "$centre" in
0xff0000aa | 0xffffffff | 4278190250 | 4294967295) ;;
*) fail "the icon's centre is $centre, not the disc's blue or the emblem's white" ;;
esac
bypass=$(xprop -id "$WID" _NET_WM_BYPASS_COMPOSITOR 2>/dev/null || true)
case "$bypass" in
*"= 1"*) fail "the window asks to bypass the compositor: $bypass" ;;
esac
note "focus taken, a 48 x 48 icon, no request to bypass the compositor"
xdotool keydown --window "$WID" Escape  # the window is gone before a key release could reach it
wait_for_exit 2

# With a window manager's frame (openbox's takes 25 rows): 960 rows and the frame fit a 990-row
# display, which a fixed 40-row allowance would have refused, and do not fit a 970-row one.
command -v openbox >/dev/null 2>&1 || skip "openbox is not installed"
for entry in "990|1280 960" "970|640 480"; do
    IFS='|' read -r height expected <<<"$entry"
    stop_process "$XVFB_PID" Xvfb
    XVFB_PID=
    start_display "1920x$height"
    start_window_manager
    start_program "2024-06-15 10:20:03" TZ=UTC
    read -r w h < <(window_size)
    read -r left right top bottom < <(xprop -id "$WID" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    note "display 1920x$height, frame $left $right $top $bottom: window ${w}x$h"
    [ "$top" -gt 0 ] || fail "the window manager gave no frame: the check proves nothing"
    wait_for_size $expected 5 || fail "on a 1920x$height display with that frame the window is $(window_size), not $expected"
    read -r w h < <(window_size)
    [ $((h + top + bottom)) -le "$height" ] || fail "the window and its frame take $((h + top + bottom)) rows of $height"
    xdotool keydown --window "$WID" Escape
    wait_for_exit 2
    stop_process "$WM_PID" "the window manager"
    WM_PID=
done

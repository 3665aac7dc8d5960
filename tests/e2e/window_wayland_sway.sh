#!/usr/bin/env bash
# The window program on sway (headless, pixman) through its own Wayland backend: the tile sway
# gives it is the size laid out, whatever it is. The clock view and the 2024 calendar page equal
# the script runner's screens at the whole factor; keys reach it, held ones repeating at the rate
# sway gives; in four columns and in four rows (tiles of whatever size sway's borders and titles
# leave) the whole picture shows scaled down, not cut; F11 fills the output and gives the tile
# back; Ctrl+M notes "muted" in the title; a 1 x 1 window does no harm; Esc ends it with status 0.
source "$(dirname "$0")/lib.sh"
source "$E2E_DIR/wayland_lib.sh"
command -v weston-flower >/dev/null 2>&1 || skip "weston-flower (weston) is not installed"
start_sway 1

START="2024-06-15 10:00:03"
start_wayland_program "$START"
wait_first_frame 10

# content_rect: the window's content in device pixels of the scale-1 output.
content_rect() {
    local from rect again=
    from=$(now)
    # Sway adds the title bar a moment after the window shows: the rectangle counts once it holds.
    until rect=$(sway_window rect 2>/dev/null) && [ "$rect" != "$1" ] && [ "$rect" = "$again" ]; do
        past "$from" 5 && fail "sway did not give the window a new size (still $rect)"
        again=$rect
        sleep 0.2
    done
    echo "$rect"
}

# No pointer on this seat: no arrow at all (the top-left corner, where the driver's position
# starts, is compared too); the runner's pointer masked.
CURSOR="320 240 332 258"
for seconds in 2 3 4 5 6; do
    script_shot "$WORK/clock_$seconds.png" "clock $START
mouse 320 240
wait $seconds"
done
read -r wx wy ww wh < <(content_rect none)
note "one window: its content at $wx,$wy, $ww x $wh"
read -r px py pw ph < <(picture_in "$ww" "$wh")
picture_like "$WORK/clock.png" 6 "$((wx + px)) $((wy + py)) $pw $ph" "$CURSOR" "$WORK"/clock_{2,3,4,5,6}.png || true
note "clock view at ${pw}x$ph: ${DIFFS[*]} pixels differ from the runner's at +2..+6 s"
[ "$LIKE" != 0 ] || fail "the clock view on sway is not the runner's at the whole factor"
[ "$(bars_black "$((wx + px)) $((wy + py)) $pw $ph" "$wx $wy $ww $wh")" = 0 ] ||
    fail "something other than black around the picture"

calendar="clock $START
mouse 320 240
wait 6
key Enter
wait 1.5"
script_shot "$WORK/calendar.png" "$calendar"
sleep_until "$STARTED" 6
send_keys Return
picture_like "$WORK/shown.png" 5 "$((wx + px)) $((wy + py)) $pw $ph" "$CURSOR $STATUS_LINE" "$WORK/calendar.png" || true
note "the 2024 calendar page after Enter: ${DIFFS[*]} pixels differ from the runner's"
[ "$LIKE" = 1 ] || fail "Enter did not show the runner's 2024 calendar page"

# Right held for 1.25 s, at the repeat sway is told to give (300 ms, then 10 a second): one year
# per key and repeat, 11 in all (the delay and rate of no other source give 10 to 12).
swaymsg_ 'input type:keyboard repeat_delay 300, input type:keyboard repeat_rate 10' >/dev/null
held=()
for n in 8 9 10 11 12 13 14; do
    script_shot "$WORK/held_$n.png" "$calendar
$(for _ in $(seq "$n"); do echo "key Right"; done)
wait 0.5"
    held+=("$WORK/held_$n.png")
done
as_sway_user wtype -s 300 -P Right -s 1250 -p Right
picture_like "$WORK/held.png" 3 "$((wx + px)) $((wy + py)) $pw $ph" "$CURSOR $STATUS_LINE" "${held[@]}" || true
note "Right held 1.25 s: ${DIFFS[*]} pixels differ from the runner's page 8..14 years on"
[ "$LIKE" -ge 3 ] && [ "$LIKE" -le 5 ] ||
    fail "Right held 1.25 s stepped $((LIKE ? LIKE + 7 : 0)) years (0: none matched), not 10 to 12 as sway's repeat says"
# Back to 2024 for what follows.
# shellcheck disable=SC2046 # one -k Left a year
as_sway_user wtype -s 300 $(for _ in $(seq $((LIKE + 7))); do echo -k Left; done)
picture_like "$WORK/shown.png" 5 "$((wx + px)) $((wy + py)) $pw $ph" "$CURSOR $STATUS_LINE" "$WORK/calendar.png" || true
[ "$LIKE" = 1 ] || fail "Left did not step back to the 2024 page"

# Three more windows: four columns (476 x 1051 on sway 1.7: its borders and title bars); then the
# same four one above the other (1916 x 241). The whole picture shows, scaled down and centred.
for _ in 1 2 3; do
    start_sway_client weston-flower
done
sway_tiled splith 4 10
read -r wx wy ww wh <<<"$TILE_RECT"
for size in columns rows; do
    if [ "$size" = rows ]; then
        swaymsg_ layout splitv >/dev/null
        sway_tiled splitv 4 5
        read -r wx wy ww wh <<<"$TILE_RECT"
    fi
    [ "$ww" -lt 640 ] || [ "$wh" -lt 480 ] || fail "$size: a tile of $ww x $wh holds the whole screen: nothing is scaled down"
    read -r px py pw ph < <(picture_in "$ww" "$wh")
    picture_like "$WORK/tile.png" 5 "$((wx + px)) $((wy + py)) $pw $ph" "$CURSOR $STATUS_LINE" "$WORK/calendar.png" || true
    note "$ww x $wh: the picture at ${pw}x$ph, ${DIFFS[*]} pixels differ from the runner's page scaled down alike"
    [ "$LIKE" = 1 ] || fail "in a $ww x $wh tile the window does not show the whole picture scaled down"
    [ "$(bars_black "$((wx + px)) $((wy + py)) $pw $ph" "$wx $wy $ww $wh")" = 0 ] ||
        fail "in a $ww x $wh tile something other than black shows around the picture"
done

# F11: the whole output, the picture twice at (320, 60); F11 again: the tile back; Alt+Enter too.
tile="$wx $wy $ww $wh"
swaymsg_ "[pid=$PROG_PID] focus" >/dev/null  # the keys go to the window that has the focus
send_keys F11
read -r wx wy ww wh < <(content_rect "$tile")
[ "$ww $wh" = "1920 1080" ] || fail "F11 gave the window $ww x $wh, not the output's 1920 x 1080"
picture_like "$WORK/full.png" 5 "320 60 1280 960" "$CURSOR $STATUS_LINE" "$WORK/calendar.png" || true
note "fullscreen: ${DIFFS[*]} pixels differ from the runner's page doubled"
[ "$LIKE" = 1 ] || fail "fullscreen does not show the page at twice its size, centred"
send_keys F11
read -r wx wy ww wh < <(content_rect "$wx $wy $ww $wh")
[ "$wx $wy $ww $wh" = "$tile" ] || fail "after F11 again the window is $wx $wy $ww $wh, not its tile $tile"
send_keys alt+Return
read -r wx wy ww wh < <(content_rect "$tile")
[ "$ww $wh" = "1920 1080" ] || fail "Alt+Enter gave the window $ww x $wh, not the output's 1920 x 1080"
send_keys alt+Return
read -r wx wy ww wh < <(content_rect "$wx $wy $ww $wh")
[ "$wx $wy $ww $wh" = "$tile" ] || fail "after Alt+Enter again the window is $wx $wy $ww $wh, not its tile $tile"

# Ctrl+M: the title says so for a moment; the program never sees the key.
send_keys ctrl+m
title=$(sway_window name)
for _ in $(seq 20); do
    [ "$title" != Orvantilex ] && break
    sleep 0.05
    title=$(sway_window name)
done
note "title after Ctrl+M: $title"
[ "$title" = "Orvantilex - muted" ] || fail "the title says '$title' after Ctrl+M"
sleep 2.5
title=$(sway_window name)
[ "$title" = Orvantilex ] || fail "the title did not return to 'Orvantilex' ($title)"

# A floating window of 1 x 1: drawn without harm (a sanitizer build would stop at a pixel out of
# bounds).
swaymsg_ floating_minimum_size 1 x 1 >/dev/null
swaymsg_ "[pid=$PROG_PID] border none, floating enable, resize set width 1 px height 1 px" >/dev/null
read -r wx wy ww wh < <(content_rect "$tile")
[ "$ww $wh" = "1 1" ] || fail "the window did not become 1 x 1 ($ww x $wh)"
sleep 0.5
running || fail "the program ended in a 1 x 1 window: $(tail -3 "$WORK/program.log")"
# Then fullscreen (a place known to the pixel): the whole page, twice, as before.
swaymsg_ "[pid=$PROG_PID] floating disable, border normal" >/dev/null
send_keys F11
picture_like "$WORK/back.png" 5 "320 60 1280 960" "$CURSOR $STATUS_LINE" "$WORK/calendar.png" || true
note "after 1 x 1, fullscreen: ${DIFFS[*]} pixels differ from the runner's page doubled"
[ "$LIKE" = 1 ] || fail "after 1 x 1 the window does not show the page whole when fullscreen"

send_keys Escape
wait_for_exit 2
note "Esc: status $EXIT_STATUS after $EXIT_AFTER s"
[ "$EXIT_STATUS" = 0 ] || fail "Esc ended the program with status $EXIT_STATUS"

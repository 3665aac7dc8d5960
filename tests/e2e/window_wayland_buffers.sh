#!/usr/bin/env bash
# The native Wayland window's buffers on real compositors. weston's own screenshot
# (weston-screenshooter, headless and nested at scale 1 and 2) shows the runner's picture, not a
# black box; no arrow shows before the pointer was ever over the window (weston's headless output
# has no seat, sway's no pointer): the picture equals the runner's with its top-left corner
# unmasked; under a file-size limit (memfd, and a POSIX shared-memory file where there is no
# memfd) the program ends with status 1 and one line naming the shared memory, leaving nothing in
# /dev/shm; a window larger than any picture needs (12 times the screen on weston with libdecor's
# frame, a floating window sway makes 16500 x 16500) keeps its connection and its size, takes a
# bounded buffer (never a pool size that wraps) and shows the picture at the bounded factor,
# centred on black; made small again, it shows the picture as before.
source "$(dirname "$0")/lib.sh"
source "$E2E_DIR/wayland_lib.sh"
command -v weston-screenshooter >/dev/null 2>&1 || skip "weston-screenshooter (weston) is not installed"
start_display

START="2024-06-15 10:00:03"
clocks=()
for seconds in 2 3 4 5 6 7 8 9 10 11 12; do
    script_shot "$WORK/clock_$seconds.png" "clock $START
mouse 320 240
wait $seconds"
    clocks+=("$WORK/clock_$seconds.png")
done

# locate_any FACTOR ROW LIMIT: sets PX PY, where the picture is on the output at FACTOR, found by
# row ROW of any runner shot, for up to LIMIT seconds; fails naming the compositor.
locate_any() {
    local factor=$1 row=$2 limit=$3 from candidate
    from=$(now)
    while :; do
        running || fail "the program ended: $(tail -3 "$WORK/program.log")"
        output_shot "$WORK/output.png"
        for candidate in "${clocks[@]}"; do
            read -r PX PY < <(locate_picture "$WORK/output.png" "$candidate" "$factor" "$row") || true
            [ -n "${PX:-}" ] && return 0
        done
        if past "$from" "$limit"; then
            cp "$WORK/output.png" "$WORK/not_found.png"
            fail "$COMPOSITOR: the picture at factor $factor is nowhere in the screenshot (kept as not_found.png)"
        fi
        sleep 0.2
    done
}

# visible_picture OX OY OUT_W OUT_H: what of the picture at 10x with its top-left at (OX, OY) on
# the OUT_W x OUT_H output shows there, brought back to screen pixels, against the runner's (the
# same screen pixels); sets BEST (the fewest pixels differing) and SEEN ("COLS x ROWS" screen
# pixels).
visible_picture() {
    local ox=$1 oy=$2 out_w=$3 out_h=$4 x0 y0 cols rows from candidate d
    x0=$((ox < 0 ? (-ox + 9) / 10 : 0)) y0=$((oy < 0 ? (-oy + 9) / 10 : 0))
    cols=$(((out_w - ox) / 10 - x0)) rows=$(((out_h - oy) / 10 - y0))
    cols=$((cols > 640 - x0 ? 640 - x0 : cols)) rows=$((rows > 480 - y0 ? 480 - y0 : rows))
    [ "$cols" -ge 16 ] && [ "$rows" -ge 16 ] || fail "too little of the picture shows on the output to judge ($cols x $rows)"
    SEEN="$cols x $rows"
    from=$(now)
    while :; do
        output_shot "$WORK/output.png"
        "$IM_CONVERT" "$WORK/output.png" -crop "$((cols * 10))x$((rows * 10))+$((ox + x0 * 10))+$((oy + y0 * 10))" +repage \
            -sample "${cols}x$rows!" -type TrueColor "$WORK/huge.png"
        BEST=
        for candidate in "${clocks[@]}"; do
            "$IM_CONVERT" "$candidate" -crop "${cols}x$rows+$x0+$y0" +repage -type TrueColor "$WORK/huge_runner.png"
            d=$(differing_pixels "$WORK/huge.png" "$WORK/huge_runner.png")
            BEST=${BEST:-$d}
            [ "$d" -lt "$BEST" ] && BEST=$d
        done
        [ "$BEST" = 0 ] && return 0
        past "$from" 5 && return 0
        sleep 0.2
    done
}
# 1. weston's headless output, no seat: its screenshooter's picture of the window is the runner's,
# pixel for pixel, the corner where an arrow would start included.
start_weston_headless 1280 960
start_wayland_program "$START"
wait_first_frame 10
locate_any 1 420 5
picture_like "$WORK/headless.png" 8 "$PX $PY 640 480" "" "${clocks[@]}" || true
note "headless weston's screenshot: the picture at $PX,$PY; ${DIFFS[*]} pixels differ from the runner's (nothing masked)"
[ "$LIKE" != 0 ] || fail "headless weston's screenshot of the window is not the runner's picture"
stop_process "$PROG_PID" "the program"
PROG_PID=

# A window asked for at 12 times the screen (7680 x 5760, more than the buffers' bound): the window
# keeps that size, black, with the picture at 10x centred in it on a subsurface (libdecor draws
# the frame here). Shown on an output of 3840 x 2880, which holds the picture's top-left part.
stop_process "${EXTRA_PIDS[0]}" "headless weston"
rm -rf "$WL_RUNTIME"
start_weston_headless 3840 2880
PROG_ARGS=(--scale 12)
start_wayland_program "$START"
PROG_ARGS=()
wait_first_frame 10
from=$(now)
PX=
while [ -z "$PX" ]; do
    running || fail "the program ended at 12 times the screen: $(tail -3 "$WORK/program.log")"
    past "$from" 8 && fail "at 12 times the screen the picture at 10x is nowhere on weston's output"
    output_shot "$WORK/output.png"
    for candidate in "${clocks[@]}"; do
        # Row 100's first 300 columns: the map, clear of the pulsing hour marks.
        read -r PX PY < <(locate_picture "$WORK/output.png" "$candidate" 10 100 300) || true
        [ -n "$PX" ] && break
    done
done
visible_picture "$PX" "$PY" 3840 2880
note "at 12 times the screen: the picture at $PX,$PY, $SEEN screen pixels at 10x: $BEST pixels differ from the runner's"
[ "$BEST" = 0 ] || fail "at 12 times the screen the window does not show the runner's picture at 10x"
# The black around it: 640 x 480 units on each side, of which the output shows the top and left
# (but for the rows weston's panel lies over).
lit=$(bars_black "$PX $PY 6400 4800" "$((PX - 640)) $((PY - 440)) $((3840 - PX + 640)) $((2880 - PY + 440))")
note "at 12 times the screen, the window's part of the output around the picture: largest value $lit (0: black)"
[ "$lit" = 0 ] || fail "at 12 times the screen more than black shows around the picture"
stop_process "$PROG_PID" "the program"
PROG_PID=

# 2. A file-size limit smaller than the buffers: with memfd, and with a POSIX shared-memory file in
# a private /dev/shm (memfd_create failing). One line naming the shared memory, status 1, nothing
# left behind.
cc -shared -fPIC -o "$WORK/no_memfd.so" "$E2E_DIR/no_memfd.c" || fail "cannot build no_memfd.c"
private_shm=0
command -v unshare >/dev/null 2>&1 && unshare -m true 2>/dev/null && private_shm=1
for how in memfd shm_open; do
    preload=${ASAN_LIB:-}
    [ "$how" = shm_open ] && preload="${preload:+$preload }$WORK/no_memfd.so"
    rm -f "$WORK/left"
    launch=(bash -c 'ulimit -f 1000; "$0" "$@"; status=$?; ls -A /dev/shm >"'"$WORK"'/left"; exit $status' "$ORV_WINDOW_BIN")
    STARTED=$(now)
    if [ "$private_shm" = 1 ]; then
        unshare -m sh -c 'mount -t tmpfs -o size=64m tmpfs /dev/shm && exec "$@"' sh \
            env -u DISPLAY XDG_RUNTIME_DIR="$WL_RUNTIME" WAYLAND_DISPLAY="$WL_SOCKET" ${preload:+LD_PRELOAD="$preload"} \
            "${SANITIZER_ENV[@]}" "${launch[@]}" >"$WORK/program.log" 2>&1 &
    else
        env -u DISPLAY XDG_RUNTIME_DIR="$WL_RUNTIME" WAYLAND_DISPLAY="$WL_SOCKET" ${preload:+LD_PRELOAD="$preload"} \
            "${SANITIZER_ENV[@]}" "${launch[@]}" >"$WORK/program.log" 2>&1 &
    fi
    PROG_PID=$!
    wait_for_exit 5
    note "ulimit -f 1000, $how: status $EXIT_STATUS, \"$(cat "$WORK/program.log")\""
    [ "$EXIT_STATUS" = 1 ] || fail "under a file-size limit ($how) the program ended with status $EXIT_STATUS, not 1"
    [ "$(wc -l <"$WORK/program.log")" = 1 ] && grep -q 'shared memory' "$WORK/program.log" ||
        fail "under a file-size limit ($how) not one line naming the shared memory: $(cat "$WORK/program.log")"
    if [ "$private_shm" = 1 ]; then
        [ -e "$WORK/left" ] || fail "the program's shell did not list /dev/shm"
        [ ! -s "$WORK/left" ] || fail "under a file-size limit ($how) left behind in /dev/shm: $(cat "$WORK/left")"
    fi
done
[ "$private_shm" = 1 ] || note "no mount namespace to be had here: what is left in /dev/shm was not looked at"
PROG_PID=

# 3. Nested weston started with its debug protocols, at scale 1 and 2: its screenshooter's picture
# is what the X display shows of it, the runner's.
for scale in 1 2; do
    for pid in "${EXTRA_PIDS[@]}"; do
        stop_process "$pid" "headless weston"
    done
    WESTON_DEBUG=1 start_weston desktop "$scale" $((1600 / scale)) $((1000 / scale))
    xdotool mousemove 1919 1079  # off weston's window: the pointer never comes over the program's
    start_wayland_program "$START"
    wait_first_frame 10
    locate_any 1 420 5
    xwd_at="$PX $PY"
    WESTON_SHOOTER=1 locate_any 1 420 5
    [ "$PX $PY" = "$xwd_at" ] || fail "at scale $scale the screenshooter has the picture at $PX $PY, the X display at $xwd_at"
    WESTON_SHOOTER=1 picture_like "$WORK/nested.png" 8 "$PX $PY 640 480" "" "${clocks[@]}" || true
    note "nested weston at scale $scale, its screenshot: ${DIFFS[*]} pixels differ from the runner's (nothing masked)"
    [ "$LIKE" != 0 ] || fail "at scale $scale weston's screenshot of the window is not the runner's picture"
    stop_process "$PROG_PID" "the program"
    PROG_PID=
    stop_process "$WM_PID" weston
    WM_PID=
    rm -rf "$WL_RUNTIME"
done

# 4. sway (no pointer on its seat): the tiled window's picture is the runner's with the corner
# unmasked; the same file-size limit as the sway user; then the window floating at 16500 x 16500
# (two buffers of that size would be a pool past 2 GiB).
start_sway 1
start_wayland_program "$START"
wait_first_frame 10
# Sway adds the title bar a moment after the window shows: the rectangle counts once it holds.
from=$(now)
until rect=$(sway_window rect 2>/dev/null) && sleep 0.3 && [ "$rect" = "$(sway_window rect)" ]; do
    past "$from" 5 && fail "sway's rectangle for the window did not settle"
done
read -r wx wy ww wh <<<"$rect"
read -r px py pw ph < <(picture_in "$ww" "$wh")
picture_like "$WORK/sway.png" 8 "$((wx + px)) $((wy + py)) $pw $ph" "" "${clocks[@]}" || true
note "sway, $ww x $wh: ${DIFFS[*]} pixels differ from the runner's (nothing masked)"
[ "$LIKE" != 0 ] || fail "on sway the picture is not the runner's where no pointer ever was"

as_sway_user bash -c 'ulimit -f 1000; exec "$0"' "$SWAY_PROGRAM" >"$WORK/limited.log" 2>&1 && status=0 || status=$?
note "sway, ulimit -f 1000: status $status, \"$(cat "$WORK/limited.log")\""
[ "$status" = 1 ] && [ "$(wc -l <"$WORK/limited.log")" = 1 ] && grep -q 'shared memory' "$WORK/limited.log" ||
    fail "on sway under a file-size limit: status $status, $(cat "$WORK/limited.log")"

swaymsg_ "floating_maximum_size -1 x -1" >/dev/null  # by default no larger than the outputs
swaymsg_ "[pid=$PROG_PID] floating enable, resize set width 16500 px height 16500 px" >"$WORK/swaymsg.log" ||
    fail "sway refused the size: $(cat "$WORK/swaymsg.log")"
# The window's memory: the shared-memory file the program maps (memfd), its size.
shm_bytes() {
    local fd
    for fd in /proc/"$PROG_PID"/fd/*; do
        case $(readlink "$fd" 2>/dev/null) in
        *orvantilex-window*) stat -L -c %s "$fd" ;;
        esac
    done | sort -n | tail -1
}
from=$(now)
until rect=$(sway_window rect 2>/dev/null) && [ "$rect" != "$wx $wy $ww $wh" ] && sleep 0.5 && [ "$rect" = "$(sway_window rect)" ]; do
    running || break
    past "$from" 8 && break
    sleep 0.2
done
sleep 1
running || fail "a window sway made 16500 x 16500 ended the program: $(tail -3 "$WORK/program.log")"
! grep -q 'lost\|cannot' "$WORK/program.log" || fail "at 16500 x 16500: $(grep 'lost\|cannot' "$WORK/program.log")"
read -r wx wy ww wh < <(sway_window rect)
bytes=$(shm_bytes)
note "sway made it 16500 x 16500: the window is $ww x $wh at $wx,$wy, its shared memory $bytes bytes"
[ -n "$bytes" ] && [ "$bytes" -le $((2 * 128 * 1048576)) ] || fail "the window's shared memory is ${bytes:-not found} bytes"
# Its content: the size asked for less sway's border and title bar.
[ "$ww" -gt 16000 ] && [ "$wh" -gt 16000 ] || fail "at 16500 x 16500 the window's content is $ww x $wh"

# The picture at 10x (6400 x 4800, the most that fits the bound) centred in the window, which sway
# centres on the output: its middle shows there.
ox=$((wx + (ww - 6400) / 2)) oy=$((wy + (wh - 4800) / 2))
visible_picture "$ox" "$oy" 1920 1080
note "at 16500 x 16500 the picture's middle, $SEEN screen pixels at 10x: $BEST pixels differ from the runner's"
[ "$BEST" = 0 ] || fail "at 16500 x 16500 the window does not show the runner's picture at 10x, centred"
# Moved to the output's corner: what shows of the window is the black around the picture.
swaymsg_ "[pid=$PROG_PID] move position 0 0" >/dev/null
from=$(now)
until read -r wx wy ww wh < <(sway_window rect) && [ "$wx" -ge 0 ] && [ "$wy" -ge 0 ]; do
    past "$from" 5 && fail "sway did not move the window to the output's corner (at $wx,$wy)"
    sleep 0.2
done
sleep 0.3
output_shot "$WORK/output.png"
lit=$(bars_black "$((wx + (ww - 6400) / 2)) $((wy + (wh - 4800) / 2)) 6400 4800" "$wx $wy $((1920 - wx)) $((1080 - wy))")
note "moved to the corner: the largest value of the window's part of the output is $lit (0: black)"
[ "$lit" = 0 ] || fail "at 16500 x 16500 the window shows more than black around the picture"
# And back to a size a picture fills: the window's own buffers again, the runner's picture.
swaymsg_ "[pid=$PROG_PID] resize set width 1300 px height 1000 px, move position 0 0" >/dev/null
from=$(now)
until read -r wx wy ww wh < <(sway_window rect) && [ "$ww" -lt 1400 ] && sleep 0.3 &&
    [ "$wx $wy $ww $wh" = "$(sway_window rect)" ]; do
    past "$from" 5 && fail "sway did not make the window small again ($ww x $wh)"
done
read -r px py pw ph < <(picture_in "$ww" "$wh")
picture_like "$WORK/back.png" 8 "$((wx + px)) $((wy + py)) $pw $ph" "" "${clocks[@]}" || true
note "back at $ww x $wh: ${DIFFS[*]} pixels differ from the runner's at ${pw}x$ph"
[ "$LIKE" != 0 ] || fail "made small again, the window does not show the runner's picture"
[ "$(bars_black "$((wx + px)) $((wy + py)) $pw $ph" "$wx $wy $ww $wh")" = 0 ] ||
    fail "made small again, something other than black shows around the picture"
running || fail "the program ended: $(tail -3 "$WORK/program.log")"

send_keys Escape
wait_for_exit 3
[ "$EXIT_STATUS" = 0 ] || fail "Esc ended the program with status $EXIT_STATUS"

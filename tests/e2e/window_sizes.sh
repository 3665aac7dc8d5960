#!/usr/bin/env bash
# Any window size works, as a bare X server with no window manager lets the window take any: from
# 1 x 1 to very wide and very tall, the program keeps running, the picture is the screen at the
# largest whole factor that fits or, below one, scaled down (nearest pixel) with the screen's
# proportions, centred on black, and Esc still ends it with status 0. Built with the sanitizers,
# the program must report nothing.
source "$(dirname "$0")/lib.sh"
start_display

# The pointer stays at the window's top-left corner: the cursor is at screen pixel (0, 0) at every
# size, and hovers over nothing.
xdotool mousemove 0 0
START="2024-06-15 10:00:03"
start_program "$START" TZ=UTC "${SANITIZER_ENV[@]}"
xdotool windowmove "$WID" 0 0
xdotool mousemove --window "$WID" 0 0
sleep_until "$STARTED" 1.5
xdotool key --window "$WID" Return
script_shot "$WORK/calendar.png" "clock $START
mouse 0 0
wait 1.5
key Enter
wait 1.5"
sleep_until "$STARTED" 3

# scaled_down SRC.png PW PH OUT.png: the 640 x 480 SRC at PW x PH, each pixel taken from the
# screen pixel under its centre: (2x + 1) * 640 / (2 PW), rounded down (ImageMagick's -sample
# picks others).
scaled_down() {
    "$IM_CONVERT" "$1" -depth 8 rgb:- | od -An -v -tu1 -w3 | awk -v pw="$2" -v ph="$3" '
        { p[NR - 1] = $1 " " $2 " " $3 }
        END {
            print "P3"; print pw, ph; print 255
            for (y = 0; y < ph; y++) {
                sy = int((2 * y + 1) * 480 / (2 * ph))
                for (x = 0; x < pw; x++) print p[sy * 640 + int((2 * x + 1) * 640 / (2 * pw))]
            }
        }' >"$WORK/scaled.ppm"
    "$IM_CONVERT" "$WORK/scaled.ppm" "$4"
}

# Screen areas left out of the comparisons, as x0 y0 x1 y1: the cursor (which the runner does
# not draw) and the status line (which turns every ten seconds).
MASKS="0 0 12 18 $STATUS_LINE"

# size | what the window must show
sizes=(
    "1 1|scaled down"
    "320 240|scaled down"
    "639 479|scaled down"
    "640 480|whole"
    "641 481|whole"
    "1279 959|whole"
    "1900 200|scaled down, very wide"
    "200 1060|scaled down, very tall"
)
for entry in "${sizes[@]}"; do
    IFS='|' read -r size what <<<"$entry"
    read -r W H <<<"$size"
    xdotool windowsize "$WID" "$W" "$H"
    wait_for_size "$W" "$H" 5 || fail "the window did not take the size ${W}x$H ($(window_size))"
    # The picture's size and place, as the window host lays it out.
    read -r pw ph <<<"$(awk -v w="$W" -v h="$H" 'BEGIN {
        f = int(w / 640) < int(h / 480) ? int(w / 640) : int(h / 480)
        if (f >= 1) { print 640 * f, 480 * f; exit }
        pw = w; ph = int(w * 480 / 640)
        if (ph > h) { ph = h; pw = int(h * 640 / 480) }
        print (pw < 1 ? 1 : pw), (ph < 1 ? 1 : ph) }')"
    ox=$(((W - pw) / 2))
    oy=$(((H - ph) / 2))
    # The masks in window pixels, a pixel wider on each side where the picture is scaled down.
    # shellcheck disable=SC2086 # four numbers a rectangle
    mask=$(echo $MASKS | awk -v pw="$pw" -v ph="$ph" '{
        for (i = 1; i <= NF; i += 4) {
            x0 = int($i * pw / 640) - 1; y0 = int($(i + 1) * ph / 480) - 1
            x1 = int($(i + 2) * pw / 640 + 0.999) + 1; y1 = int($(i + 3) * ph / 480 + 0.999) + 1
            printf "%d %d %d %d ", (x0 < 0 ? 0 : x0), (y0 < 0 ? 0 : y0), x1, y1 } }')
    if [ "$pw" -ge 640 ]; then
        "$IM_CONVERT" "$WORK/calendar.png" -sample "${pw}x${ph}" "$WORK/expected.png"
    else
        scaled_down "$WORK/calendar.png" "$pw" "$ph" "$WORK/expected.png"
    fi
    from=$(now)
    while :; do
        running || fail "the program ended at ${W}x$H: $(tail -5 "$WORK/program.log")"
        timeout 10 xwd -silent -id "$WID" >"$WORK/window.xwd" || fail "xwd could not take a screenshot at ${W}x$H"
        "$IM_CONVERT" xwd:"$WORK/window.xwd" -type TrueColor "$WORK/window.png"
        "$IM_CONVERT" "$WORK/window.png" -crop "${pw}x${ph}+$ox+$oy" +repage "$WORK/picture.png"
        # shellcheck disable=SC2086 # the masks are numbers
        d=$(differing_pixels "$WORK/picture.png" "$WORK/expected.png" $mask)
        bars=$("$IM_CONVERT" "$WORK/window.png" -fill black -draw "rectangle $ox,$oy $((ox + pw - 1)),$((oy + ph - 1))" \
            -format '%[fx:maxima]' info:)
        [ "$d" = 0 ] && [ "$bars" = 0 ] && break
        past "$from" 3 && break
        sleep 0.1
    done
    note "${W}x$H ($what): picture ${pw}x$ph at ($ox, $oy), $d pixels differ from the runner's screen, bars' brightest $bars"
    [ "$d" = 0 ] || fail "at ${W}x$H the window does not show the screen ${pw}x$ph at ($ox, $oy)"
    [ "$bars" = 0 ] || fail "at ${W}x$H something is drawn outside the picture"
done

xdotool keydown --window "$WID" Escape  # the window is gone before a key release could reach it
wait_for_exit 3
[ "$EXIT_STATUS" = 0 ] || fail "Esc ended the program with status $EXIT_STATUS"
if grep -E 'AddressSanitizer|LeakSanitizer|runtime error' "$WORK/program.log"; then
    fail "the sanitizers reported a fault"
fi
note "Esc ended it with status 0 after ${EXIT_AFTER} s"

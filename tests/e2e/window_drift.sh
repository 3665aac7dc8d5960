#!/usr/bin/env bash
# --drift on a real display: in the root window (screensaver mode) and in a window of the
# program's own made larger than the picture, the whole picture stands where the wall clock says
# (the walk of src/host/core/drift.h, worked out here on its own), at the same factor, exactly the
# script runner's clock view, black all round; across a step it has moved by two device pixels and
# by nothing else. Without --drift the same window keeps the picture centred across the step.
source "$(dirname "$0")/lib.sh"
start_display 1400x1000

# drift SECONDS: the offset "DX DY" the walk gives at that moment (seconds since 1970).
drift() {
    awk -v t="$1" 'BEGIN {
        i = int(t / 120) % 36
        if (i < 6) { c = i; r = 0 }
        else if (i < 31) { j = i - 6; r = 1 + int(j / 5); a = j % 5; c = (r % 2 == 1) ? 5 - a : 1 + a }
        else { c = 0; r = 5 - (i - 31) }
        print -5 + 2 * c, -5 + 2 * r
    }'
}

# clamp CENTRE OFFSET SPARE: the origin the picture takes, within the black.
clamp() {
    awk -v c="$1" -v d="$2" -v s="$3" 'BEGIN { o = c + d; if (s <= 0) o = c; else if (o < 0) o = 0; else if (o > s) o = s; print o }'
}

# check_place NAME W H DRIFTING: shoots the window (W x H) and checks that the picture, at twice
# 640 x 480, stands where the clock says (centred without drift), shows the script runner's clock
# view of the moment and has black all round it. Sets PLACE to "X Y" and BOX to the bounding box
# of what is lit.
check_place() {
    local name=$1 w=$2 h=$3 drifting=$4 elapsed moment dx dy x y d candidates=() e best=
    elapsed=$(since "$STARTED")
    moment=$(awk -v s="$START_EPOCH" -v e="$elapsed" 'BEGIN { printf "%d", s + e }')
    read -r dx dy < <(drift "$moment")
    [ "$drifting" = 1 ] || { dx=0; dy=0; }
    x=$(clamp $(((w - 1280) / 2)) "$dx" $((w - 1280)))
    y=$(clamp $(((h - 960) / 2)) "$dy" $((h - 960)))
    for e in $(awk -v e="$elapsed" 'BEGIN { for (a = -1; a <= 1; a++) if (e + a >= 0) printf "%.1f ", e + a }'); do
        script_shot "$WORK/script_$e.png" "clock $START"$'\n'"wait $e"
        candidates+=("$WORK/script_$e.png")
    done
    timeout 10 xwd -silent -id "$WID" >"$WORK/drift.xwd" || fail "xwd could not take a screenshot"
    "$IM_CONVERT" xwd:"$WORK/drift.xwd" -type TrueColor "$WORK/whole.png"
    "$IM_CONVERT" "$WORK/whole.png" -crop "1280x960+$x+$y" +repage -sample 640x480 "$WORK/picture.png"
    for e in "${candidates[@]}"; do
        # shellcheck disable=SC2086 # the mask is four numbers or nothing
        d=$(differing_pixels "$WORK/picture.png" "$e" $MASK)
        [ -n "$best" ] && [ "$best" -le "$d" ] || best=$d
    done
    local outside
    outside=$(lit_pixels "$WORK/whole.png" -fill black -draw "rectangle $x,$y $((x + 1279)),$((y + 959))")
    BOX=$("$IM_CONVERT" "$WORK/whole.png" -alpha off -format '%@' info:)
    note "$name: at $(date -u -d "@$moment" '+%H:%M:%S') the offset is ($dx, $dy): picture at ($x, $y), $best pixels differ from the script runner's, $outside lit outside it; lit box $BOX"
    [ "$best" = 0 ] || fail "$name: the window does not show the whole clock view at ($x, $y), twice 640 x 480"
    [ "$outside" = 0 ] || fail "$name: $outside pixels are lit outside the picture at ($x, $y)"
    PLACE="$x $y"
}

# box_origin BOX: "X Y" of an ImageMagick bounding box WxH+X+Y.
box_origin() {
    sed 's/^[0-9]*x[0-9]*+\([0-9]*\)+\([0-9]*\)$/\1 \2/' <<<"$1"
}

# Three seconds before a step of the walk (10:02:00 is a whole number of periods since 1970).
START="2024-06-15 10:01:57"
START_EPOCH=$(date -u -d "$START" +%s)
for mode in root window still; do
    drifting=1
    MASK=
    case "$mode" in
        root)
            FOREIGN_WID=$(xwininfo -root | awk '/Window id:/ { print $4 }')
            PROG_ARGS=(--root --drift)
            ;;
        window)
            FOREIGN_WID=
            PROG_ARGS=(--scale 2 --drift)
            ;;
        still)
            FOREIGN_WID=
            PROG_ARGS=(--scale 2)
            drifting=0
            ;;
    esac
    start_program "$START" TZ=UTC SDL_AUDIODRIVER=dummy
    if [ "$mode" != root ]; then
        # A window larger than the picture (as a maximised or fullscreen one is), black round it.
        xdotool windowmove "$WID" 0 0 windowsize "$WID" 1400 1000
        wait_for_size 1400 1000 5 || fail "$mode: the window did not become 1400 x 1000"
        # The pointer in the black corner: the arrow stands at the screen's corner, masked.
        xdotool mousemove 0 0
        MASK="0 0 12 18"
    fi
    sleep_until "$STARTED" 0.8
    check_place "$mode, before the step" 1400 1000 "$drifting"
    before=$PLACE
    box_before=$(box_origin "$BOX")
    sleep_until "$STARTED" 5
    check_place "$mode, after the step" 1400 1000 "$drifting"
    after=$PLACE
    box_after=$(box_origin "$BOX")
    read -r x0 y0 <<<"$before"
    read -r x1 y1 <<<"$after"
    read -r bx0 by0 <<<"$box_before"
    read -r bx1 by1 <<<"$box_after"
    moved=$(( (x1 > x0 ? x1 - x0 : x0 - x1) + (y1 > y0 ? y1 - y0 : y0 - y1) ))
    note "$mode: moved by ($((x1 - x0)), $((y1 - y0))); what is lit moved by ($((bx1 - bx0)), $((by1 - by0)))"
    [ "$((bx1 - bx0)) $((by1 - by0))" = "$((x1 - x0)) $((y1 - y0))" ] || fail "$mode: what is lit moved otherwise than the picture"
    if [ "$drifting" = 1 ]; then
        [ "$moved" = 2 ] || fail "$mode: across the step the picture moved by $moved pixels, not 2"
    else
        [ "$moved" = 0 ] || fail "$mode: without --drift the picture moved by $moved pixels"
    fi
    kill -TERM "$PROG_PID"
    wait_for_exit 2
    [ "$EXIT_STATUS" = 0 ] || fail "$mode: exit status $EXIT_STATUS after SIGTERM"
    PROG_PID=
done
echo "PASS"

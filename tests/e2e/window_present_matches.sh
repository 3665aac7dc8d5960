#!/usr/bin/env bash
# The window sends only the pixels that changed: after many steps of the colour pulse and many
# cursor moves over the clock view, nothing of it may be lost. The presented window must equal the
# script runner's screen pixel for pixel, in every channel, except the pulsing slot, whose phase
# depends on when the program started: its pixels must all show one and the same colour (a step
# sent to part of them only would leave two).
source "$(dirname "$0")/lib.sh"
start_display

START="2024-06-15 10:00:03"
start_program "$START" TZ=UTC "${SANITIZER_ENV[@]}"

# Sixty cursor moves over the face, the hands and the hour marks, about ten a second, while the
# pulse steps about nine times a second.
for i in $(seq 60); do
    x=$(((i * 157) % 1240 + 20))
    y=$(((i * 89) % 920 + 20))
    xdotool mousemove --window "$WID" "$x" "$y"
    sleep 0.1
done
# The cursor's last place: window pixel (301, 201), screen pixel (150, 100).
xdotool mousemove --window "$WID" 301 201
elapsed=$(since "$STARTED")
first=$(awk -v e="$elapsed" 'BEGIN { print int(e) }')
candidates=()
for s in $(seq "$first" $((first + 4))); do
    script_shot "$WORK/script_$s.png" "clock $START
mouse 150 100
wait $s.5"
    candidates+=("$WORK/script_$s.png")
done
sleep_until "$STARTED" "$((first + 1)).5"
shot_like "$WORK/window.png" 4 "150 100 160 116" "${candidates[@]}" || true
note "after 60 cursor moves, red and blue against the runner at +$first.5 to +$((first + 4)).5 s: ${DIFFS[*]} pixels differ"
[ "$LIKE" != 0 ] || fail "the window matches the runner's clock view at no second near the shot"
s=$((first + LIKE - 1))
# The pulsing slot's pixels: those that change between two moments two pulse steps apart within
# the same second.
script_shot "$WORK/script_later.png" "clock $START
mouse 150 100
wait $s.75"

raw() {
    "$IM_CONVERT" "$1" -depth 8 rgb:- | od -An -v -tu1 -w3
}
raw "$WORK/window.png" >"$WORK/window.txt"
raw "$WORK/script_$s.png" >"$WORK/runner.txt"
raw "$WORK/script_later.png" >"$WORK/later.txt"
read -r pulse other colours < <(paste -d' ' "$WORK/window.txt" "$WORK/runner.txt" "$WORK/later.txt" | awk '
    {
        i = NR - 1; x = i % 640; y = int(i / 640)
        if (x >= 150 && x <= 160 && y >= 100 && y <= 116) next   # the cursor, which the runner leaves out
        window = $1 " " $2 " " $3; runner = $4 " " $5 " " $6; later = $7 " " $8 " " $9
        if (runner != later) { pulse++; seen[window] = 1 }
        else if (window != runner) other++
    }
    END { n = 0; for (c in seen) { n++; shown = c }; gsub(" ", ",", shown); print pulse + 0, other + 0, n, shown }')
read -r colours shown <<<"$colours"
note "pulsing pixels $pulse, showing $colours colour(s) ($shown); $other other pixels differ"
[ "$pulse" -gt 0 ] || fail "no pulsing pixels found: the check would prove nothing"
[ "$other" = 0 ] || fail "$other pixels outside the pulse differ from the runner's screen"
[ "$colours" = 1 ] || fail "the pulsing slot shows $colours colours in the window: a palette step was partly lost"
# And that colour is one the pulse can have: no red or blue, green one of the 54 levels from DAC
# value 10 to 63, widened to 8 bits.
awk -v c="$shown" 'BEGIN {
    split(c, v, ","); if (v[1] != 0 || v[3] != 0) exit 1
    for (d = 10; d <= 63; d++) if (int((d * 255 + 31) / 63) == v[2]) exit 0
    exit 1 }' || fail "the pulsing slot shows $shown in the window, not a colour of the pulse"

xdotool keydown --window "$WID" Escape  # the window is gone before a key release could reach it
wait_for_exit 2
[ "$EXIT_STATUS" = 0 ] || fail "Esc ended the program with status $EXIT_STATUS"

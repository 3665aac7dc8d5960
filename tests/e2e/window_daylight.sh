#!/usr/bin/env bash
# The window with --daylight in two zones, on a fake clock at 21:00:03 local time: the map's night
# is the one of that moment in UTC, which the window takes from the system's zone, as the script
# runner draws it given the zone's offset (--utc-offset), pixel for pixel in red and blue with the
# cursor masked. The two zones' nights differ, and each differs from the runner's without the
# offset, so a window that dropped the offset would match neither.
source "$(dirname "$0")/lib.sh"
start_display

START="2024-06-20 21:00:03"
MASK=(10 470 20 479)  # the pointer rests at screen (10, 470); its cursor is masked out
PROG_ARGS=(--daylight)

daylight_shot() {  # OUT OFFSET WAIT: the runner's --daylight shot of the clock view
    printf 'clock %s\nmouse 10 470\nwait %s\nshot %s\n' "$START" "$3" "$1" |
        "$ORV_SCRIPT_BIN" --daylight --utc-offset "$2" - >"$WORK/script.log" 2>&1 ||
        fail "the script runner failed: $(tail -3 "$WORK/script.log")"
}

for case in Asia/Tokyo:+09:00 America/New_York:-04:00; do
    zone=${case%%:*} offset=${case#*:}
    start_program "$START" TZ="$zone"
    xdotool mousemove --window "$WID" 21 941
    candidates=()
    for w in 1.5 2.5 3.5 4.5 5.5; do
        daylight_shot "$WORK/script_$w.png" "$offset" "$w"
        candidates+=("$WORK/script_$w.png")
    done
    daylight_shot "$WORK/utc.png" +00:00 2.5
    d=$(differing_pixels "$WORK/utc.png" "$WORK/script_2.5.png" "${MASK[@]}")
    [ "$d" -gt 1000 ] || fail "$zone: the night at $offset is the night at UTC within $d pixels: the check would prove nothing"
    sleep_until "$STARTED" 2.5
    shot_like "$WORK/window_${zone//\//-}.png" 3 "${MASK[*]}" "${candidates[@]}" || true
    note "$zone ($offset): ${DIFFS[*]} pixels differ from the runner's at +1.5 to +5.5 s; the runner at UTC differs by $d"
    [ "$LIKE" != 0 ] || fail "$zone: the window's map is not the runner's at $offset"
    cp "$WORK/script_2.5.png" "$WORK/night_$offset.png"
    stop_process "$PROG_PID" "the program"
done
d=$(differing_pixels "$WORK/night_+09:00.png" "$WORK/night_-04:00.png" "${MASK[@]}")
[ "$d" -gt 1000 ] || fail "the two zones' nights differ by $d pixels only"
note "the two zones' nights differ by $d pixels"

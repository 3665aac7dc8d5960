#!/usr/bin/env bash
# The keyboard as the program sees it: every year-step key from the main keys and the keypad (Num
# Lock off), '+' and '-' from the main keys and the keypad in the year dialog, and a key pressed
# while the program is blocked in its full-hour tone, which waits in the type-ahead buffer. Each
# group leaves a picture that the script runner, fed the program's own key names, must match.
source "$(dirname "$0")/lib.sh"
start_display

START="2024-06-15 10:59:59"
MASK=(10 470 20 479)
start_program "$START" TZ=UTC
xdotool mousemove --window "$WID" 21 941
script="clock $START
mouse 10 470"

expect_same() {  # WHAT SCRIPT_SO_FAR
    script_shot "$WORK/script.png" "$2"
    shot_like "$WORK/window.png" 3 "${MASK[*]} $STATUS_LINE" "$WORK/script.png" || true
    note "$1: ${DIFFS[*]} pixels differ from the script runner's"
    [ "$LIKE" = 1 ] || fail "$1: the window does not show what the script runner shows"
}

# The tone of 11:00:00 blocks the program from 1.0 to 1.7 s; Enter comes in the middle of it.
sleep_until "$STARTED" 1.25
xdotool key --window "$WID" Return
sleep_until "$STARTED" 2.5
script+="
wait 1.25
key Enter
wait 1.25"
expect_same "Enter during the full-hour tone" "$script"

# window key | the program's key name, in the order pressed: eight steps back, then eight on.
# (The script waits between its keys as the window does: the type-ahead buffer holds 15.)
steps=(
    "Left|Left" "KP_Left|Left" "Up|Up" "KP_Up|Up" "Home|Home" "KP_Home|Home" "Prior|PageUp" "KP_Prior|PageUp"
    "Right|Right" "KP_Right|Right" "Down|Down" "KP_Down|Down" "End|End" "KP_End|End" "Next|PageDown" "KP_Next|PageDown"
)
for i in "${!steps[@]}"; do
    IFS='|' read -r window_key program_key <<<"${steps[$i]}"
    xdotool key --window "$WID" "$window_key"
    script+="
key $program_key
wait 0.15"
    sleep 0.15
    if [ "$i" = 7 ]; then
        sleep 0.3
        expect_same "eight year steps back (2016)" "$script
wait 0.3"
    fi
done
sleep 0.3
expect_same "eight year steps on (2024 again)" "$script
wait 0.3"

# In the year dialog: '+' twice from the main keys and the keypad, '-' once from each, Tab
# (ignored there), then Enter: 2025.
xdotool key --window "$WID" F2
sleep 0.2
xdotool key --window "$WID" plus KP_Add minus KP_Subtract KP_Add Tab Return
sleep 0.5
script+="
key F2
wait 0.2
type ++--+
key Tab
key Enter
wait 0.5"
expect_same "'+' and '-' from the main keys and the keypad in the year dialog (2025)" "$script"

xdotool keydown --window "$WID" Escape  # the window is gone before a key release could reach it
wait_for_exit 1
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
echo "PASS"

#!/usr/bin/env bash
# The keys arrive as they do under C also under a Chinese UTF-8 locale, where the display
# connection is opened without the locale's compose table: the key table's test run again under
# zh_CN.UTF-8, then the digits typed into the year dialog.
source "$(dirname "$0")/lib.sh"
command -v localedef >/dev/null 2>&1 || skip "localedef is not installed"
mkdir -p "$WORK/locale"
localedef -i zh_CN -f UTF-8 "$WORK/locale/zh_CN.UTF-8" >"$WORK/localedef.log" 2>&1 ||
    [ -e "$WORK/locale/zh_CN.UTF-8/LC_CTYPE" ] || skip "cannot build the zh_CN.UTF-8 locale: $(tail -1 "$WORK/localedef.log")"
export E2E_PROGRAM_ENV="LOCPATH=$WORK/locale LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8"
LOCPATH=$WORK/locale LC_ALL=zh_CN.UTF-8 locale charmap 2>/dev/null | grep -q UTF-8 || skip "the zh_CN.UTF-8 locale does not load"

note "the key table under zh_CN.UTF-8"
bash "$E2E_DIR/window_key_map.sh" "$ORV_WINDOW_BIN" "$ORV_SCRIPT_BIN" || fail "the key table's test fails under zh_CN.UTF-8"

start_display
START="2024-06-15 10:20:03"
start_program "$START" TZ=UTC
xdotool mousemove --window "$WID" 21 941
sleep_until "$STARTED" 1
xdotool key --window "$WID" Return
sleep 0.3
xdotool key --window "$WID" F2
sleep 0.3
xdotool key --window "$WID" BackSpace BackSpace BackSpace BackSpace 2 0 4 9 Return
sleep 0.8
script_shot "$WORK/script.png" "clock $START
mouse 10 470
wait 1
key Enter
wait 0.3
key F2
wait 0.3
key Backspace
key Backspace
key Backspace
key Backspace
type 2049
key Enter
wait 0.8"
shot_like "$WORK/window.png" 3 "10 470 20 479 $STATUS_LINE" "$WORK/script.png" || true
note "digits typed into the year dialog under zh_CN.UTF-8: ${DIFFS[*]} pixels differ from the runner's"
[ "$LIKE" = 1 ] || fail "under zh_CN.UTF-8 the digits typed do not show the year the runner shows"
xdotool keydown --window "$WID" Escape  # the window is gone before a key release could reach it
wait_for_exit 2
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"

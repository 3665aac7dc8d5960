#!/usr/bin/env bash
# The display is chosen once, at start: --display x11 wins over SDL_VIDEODRIVER and a Wayland
# session's WAYLAND_DISPLAY; --display wayland with no compositor there ends with status 1 and one
# line, not on X11 behind the user's back; with no choice made, a Wayland display that cannot be
# had leaves the window to X11.
source "$(dirname "$0")/lib.sh"
start_display
mkdir -m 700 "$WORK/runtime"

# name | environment | options | expected: window, or status N
cases=(
    "--display x11 over SDL_VIDEODRIVER=wayland|SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY=none-here|--display x11|window"
    "--display x11 over a Wayland session|WAYLAND_DISPLAY=none-here|--display=x11|window"
    "no choice, no compositor behind WAYLAND_DISPLAY|WAYLAND_DISPLAY=none-here||window"
    "--display wayland with no compositor|WAYLAND_DISPLAY=none-here|--display wayland|status 1"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name changes options expected <<<"$entry"
    read -ra PROG_ARGS <<<"$options"
    read -ra environment <<<"$changes"
    if [ "$expected" = window ]; then
        start_program "" XDG_RUNTIME_DIR="$WORK/runtime" SDL_AUDIODRIVER=dummy "${environment[@]}" "${SANITIZER_ENV[@]}"
        note "$name: a window on the X display ($WID)"
        xdotool keydown --window "$WID" Escape  # the window is gone before a release could reach it
        wait_for_exit 3
        [ "$EXIT_STATUS" = 0 ] || fail "$name: Esc ended it with status $EXIT_STATUS"
        continue
    fi
    status=0
    env XDG_RUNTIME_DIR="$WORK/runtime" SDL_AUDIODRIVER=dummy "${environment[@]}" "${SANITIZER_ENV[@]}" \
        timeout 5 "$ORV_WINDOW_BIN" "${PROG_ARGS[@]}" >"$WORK/out.log" 2>"$WORK/err.log" </dev/null || status=$?
    note "$name: status $status: $(cat "$WORK/err.log")"
    [ "status $status" = "$expected" ] || fail "$name: status $status, $expected expected"
    [ "$(grep -c . "$WORK/err.log")" = 1 ] || fail "$name: not one line: $(cat "$WORK/err.log")"
    ! xdotool search --name Orvantilex >/dev/null 2>&1 || fail "$name: a window appeared on X11"
done

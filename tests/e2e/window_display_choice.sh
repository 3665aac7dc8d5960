#!/usr/bin/env bash
# The display is chosen once, at start, and what is asked for is kept to: --display over
# SDL_VIDEODRIVER, either over a Wayland session's WAYLAND_DISPLAY: a window on X11 where one may be
# had, else status 1 and one line saying what was asked (or tried) and what is missing. With no
# choice made, a Wayland display that cannot be had leaves the window to X11, with a line saying so.
# Every combination of --display, DISPLAY (unset, the virtual X display, one no server has),
# WAYLAND_DISPLAY (unset, no compositor behind it) and SDL_VIDEODRIVER is the display plan's unit
# test (DisplayPlan.EveryRowOfTheRealWindowScene); here each line the choice can say, and each way
# to a window, comes once against real displays and sockets.
source "$(dirname "$0")/lib.sh"
grep -q xdg_wm_base_interface "$ORV_WINDOW_BIN" ||
    skip "the window program is built without the native Wayland backend, whose lines these are"
start_display
mkdir -m 700 "$WORK/runtime"
dead=":$((${DISPLAY#:} + 500))"
[ ! -e "/tmp/.X11-unix/X${dead#:}" ] || skip "display $dead exists"

# The line a row expects: CODE[:ASKED], ASKED naming what asked for the display.
expected_line() {
    local code=${1%%:*} asked=${1#*:}
    case "$code" in
    XU) echo "orvantilex: cannot open a window on the X display, as $asked asks: DISPLAY is not set" ;;
    XD) echo "orvantilex: cannot open a window on the X display \"$dead\", as $asked asks: cannot connect to it" ;;
    WU) echo "orvantilex: cannot open a window on the Wayland display \"wayland-0\", as $asked asks: WAYLAND_DISPLAY is not set, and cannot connect to it" ;;
    WN) echo "orvantilex: cannot open a window on the Wayland display \"none-here\", as $asked asks: cannot connect to it" ;;
    WR) echo "orvantilex: cannot open a window on the Wayland display \"none-here\", as $asked asks: XDG_RUNTIME_DIR, where its socket would be, is not set" ;;
    N1) echo "orvantilex: no display to show the window on (tried the X display: DISPLAY is not set; the Wayland display: WAYLAND_DISPLAY is not set)" ;;
    N2) echo "orvantilex: no display to show the window on (tried the Wayland display \"none-here\": cannot connect to it; the X display: DISPLAY is not set)" ;;
    N3) echo "orvantilex: no display to show the window on (tried the X display \"$dead\": cannot connect to it; the Wayland display: WAYLAND_DISPLAY is not set)" ;;
    N4) echo "orvantilex: no display to show the window on (tried the Wayland display \"none-here\": cannot connect to it; the X display \"$dead\": cannot connect to it)" ;;
    note) echo "orvantilex: the Wayland display \"none-here\": cannot connect to it; the window is on X11 instead" ;;
    note-runtime) echo "orvantilex: the Wayland display \"none-here\": XDG_RUNTIME_DIR, where its socket would be, is not set; the window is on X11 instead" ;;
    *) fail "no line for $1" ;;
    esac
}

# --display | DISPLAY (- unset, X the virtual display, dead) | WAYLAND_DISPLAY (- unset, none: a
# name with no socket) | SDL_VIDEODRIVER | what comes: window, window+LINE, or a line (status 1)
cases=(
    "- - - -|N1"
    "- - - x11|XU:SDL_VIDEODRIVER=x11"
    "- - - wayland|WU:SDL_VIDEODRIVER=wayland"
    "- - none -|N2"
    "- - none wayland|WN:SDL_VIDEODRIVER=wayland"
    "- X - -|window"
    "- X none -|window+note"
    "- X none x11|window"
    "- dead - -|N3"
    "- dead - x11|XD:SDL_VIDEODRIVER=x11"
    "- dead none -|N4"
    "x11 X none wayland|window"
    "x11 dead none wayland|XD:--display x11"
    "wayland X - -|WU:--display wayland"
    "wayland X none x11|WN:--display wayland"
    # SDL's list goes on to x11: the Wayland display is tried first, and X11 after it.
    "- X none wayland,x11|window+note"
    # No XDG_RUNTIME_DIR, so no Wayland socket to look for (libwayland's own line is not said).
    "wayland X none -|WR:--display wayland|no runtime"
    "- X none -|window+note-runtime|no runtime"
)
x_display=$DISPLAY
for entry in "${cases[@]}"; do
    IFS='|' read -r row expected runtime <<<"$entry"
    read -r option display wayland driver <<<"$row"
    environment=(-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR)
    [ -n "$runtime" ] || environment+=(XDG_RUNTIME_DIR="$WORK/runtime")
    case "$display" in
    X) environment+=(DISPLAY="$x_display") ;;
    dead) environment+=(DISPLAY="$dead") ;;
    esac
    [ "$wayland" = - ] || environment+=(WAYLAND_DISPLAY=none-here)
    [ "$driver" = - ] || environment+=(SDL_VIDEODRIVER="$driver")
    PROG_ARGS=()
    [ "$option" = - ] || PROG_ARGS=(--display "$option")
    case "$expected" in
    window*)
        start_program "" "${environment[@]}" SDL_AUDIODRIVER=dummy "${SANITIZER_ENV[@]}"
        xdotool keydown --window "$WID" Escape  # the window is gone before a release could reach it
        wait_for_exit 3
        [ "$EXIT_STATUS" = 0 ] || fail "$row: Esc ended it with status $EXIT_STATUS"
        said=$(cat "$WORK/program.log")
        want=
        [ "$expected" = window ] || want=$(expected_line "${expected#window+}")
        note "$row: a window on the X display${said:+, and: $said}"
        [ "$said" = "$want" ] || fail "$row: said \"$said\", not \"$want\""
        ;;
    *)
        status=0
        env "${environment[@]}" SDL_AUDIODRIVER=dummy "${SANITIZER_ENV[@]}" \
            timeout 5 "$ORV_WINDOW_BIN" "${PROG_ARGS[@]}" >"$WORK/out.log" 2>"$WORK/err.log" </dev/null || status=$?
        said=$(cat "$WORK/err.log")
        note "$row: status $status: $said"
        [ "$status" = 1 ] || fail "$row: status $status, 1 expected"
        want=$(expected_line "$expected")
        [ "$said" = "$want" ] || fail "$row: said \"$said\", not \"$want\""
        [ ! -s "$WORK/out.log" ] || fail "$row: wrote to standard output: $(head -2 "$WORK/out.log")"
        ! xdotool search --name Orvantilex >/dev/null 2>&1 || fail "$row: a window appeared on X11"
        ;;
    esac
done
echo "PASS"

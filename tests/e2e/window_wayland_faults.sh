#!/usr/bin/env bash
# The native Wayland backend where things are missing or go wrong, on real weston instances:
# no seat at all (the headless backend): the clock runs and its frames are shown; both
# DISPLAY and WAYLAND_DISPLAY set: Wayland is taken; a compositor without xdg_wm_base (weston's
# fullscreen shell): one line naming it, then X11 where there is one, else status 1; no
# shared-memory file to be had (no memfd_create, a full /dev/shm): one line, status 1, nothing
# left behind; screensaver mode on Wayland alone: one line, status 2.
source "$(dirname "$0")/lib.sh"
source "$E2E_DIR/wayland_lib.sh"
start_display

START="2024-06-15 10:00:03"

# No seat. DISPLAY is set too (the virtual X display): the program is to take Wayland, so no X
# window of its own appears. What shows is judged from the protocol log here: a frame for every
# step of the colour pulse, and the compositor's answers to the frame callbacks that go with some
# of them (window_wayland_buffers.sh compares weston's screenshot of it with the runner's picture).
start_weston_headless 1280 960
KEEP_X_DISPLAY=1 start_wayland_program "$START" WAYLAND_DEBUG=client
wait_first_frame 10
sleep 3
sent=$(protocol_count wl_surface.commit)
shown=$(protocol_count wl_callback.done)
note "headless weston, no seat: $sent frames sent and $shown callbacks answered in the first ~3 s"
[ "$sent" -ge 20 ] || fail "with no seat only $sent frames were sent in 3 s (the pulse steps 9 times a second)"
# Frame callbacks go with a frame once a second, and the registry's round trips answer two more.
[ "$shown" -ge 4 ] || fail "with no seat the compositor answered only $shown callbacks: the frames show nowhere"
running || fail "with no seat the program ended: $(grep -v '^\[' "$WORK/program.log" | tail -3)"
xwindows=$(xdotool search --pid "$PROG_PID" 2>/dev/null | wc -l || true)
[ "$xwindows" = 0 ] || fail "with DISPLAY and WAYLAND_DISPLAY both set the program opened $xwindows X window(s)"
if grep -v '^\[' "$WORK/program.log" | grep -q 'lost\|cannot'; then
    fail "the program complained: $(grep -v '^\[' "$WORK/program.log")"
fi
stop_process "$PROG_PID" "the program"
wait "$PROG_PID" 2>/dev/null || true
PROG_PID=

# expect_failure STATUS PATTERN WHAT: the program (just started) ends with STATUS within 3 s and
# says something matching PATTERN in one line.
expect_failure() {
    wait_for_exit 3
    note "$3: status $EXIT_STATUS, \"$(grep -v 'first frame' "$WORK/program.log" | head -1)\""
    [ "$EXIT_STATUS" = "$1" ] || fail "$3: status $EXIT_STATUS, not $1"
    grep -q "$2" "$WORK/program.log" || fail "$3: no line saying '$2': $(cat "$WORK/program.log")"
}

# Screensaver mode has no window to draw into on Wayland.
PROG_ARGS=(--root)
start_wayland_program "$START"
expect_failure 2 'screensaver' "--root on Wayland alone"
PROG_ARGS=()

# No shared memory: memfd_create fails and /dev/shm (a private one, 64 KiB) is too small.
if command -v unshare >/dev/null 2>&1 && unshare -m true 2>/dev/null; then
    cc -shared -fPIC -o "$WORK/no_memfd.so" "$E2E_DIR/no_memfd.c" || fail "cannot build no_memfd.c"
    STARTED=$(now)
    unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs /dev/shm && exec "$@"' sh \
        env -u DISPLAY XDG_RUNTIME_DIR="$WL_RUNTIME" WAYLAND_DISPLAY="$WL_SOCKET" \
        LD_PRELOAD="${ASAN_LIB:+$ASAN_LIB }$WORK/no_memfd.so" "${SANITIZER_ENV[@]}" \
        sh -c '"$0" "$@"; status=$?; ls -A /dev/shm >"'"$WORK"'/left"; exit $status' "$ORV_WINDOW_BIN" \
        >"$WORK/program.log" 2>&1 &
    PROG_PID=$!
    expect_failure 1 "window's pixels" "no memfd_create, a full /dev/shm"
    [ ! -s "$WORK/left" ] || fail "left behind in /dev/shm: $(cat "$WORK/left")"
else
    note "no mount namespace to be had here: the shared-memory case is left out"
fi

# A compositor without xdg_wm_base: weston's fullscreen shell, nested in the X display.
start_weston fullscreen 1
start_wayland_program "$START"
expect_failure 1 'offers no xdg_wm_base' "no xdg_wm_base, no X display"
KEEP_X_DISPLAY=1 start_wayland_program "$START"
WID=$(timeout 10 xdotool search --sync --pid "$PROG_PID" 2>/dev/null | head -1 || true)
[ -n "$WID" ] || fail "with no xdg_wm_base and an X display, no X window appeared: $(cat "$WORK/program.log")"
grep -q 'offers no xdg_wm_base' "$WORK/program.log" || fail "the X11 fallback came without a line naming xdg_wm_base"
note "no xdg_wm_base, with an X display: \"$(head -1 "$WORK/program.log")\", then X11"

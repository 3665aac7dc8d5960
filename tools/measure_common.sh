# What tools/measure_idle.sh and tools/measure_first_frame.sh share: sourced, with $top and $work
# set. The minimal SDL program to measure beside the window program, and a virtual display.

# end_all PID...: ends the processes still running (empty ones are skipped) and removes $work;
# each script's exit trap calls it with the pids it keeps.
end_all() {
    local pid
    for pid in "$@"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}

# build_idle_peer: tools/idle_peer.c as $work/idle_peer.
build_idle_peer() {
    # shellcheck disable=SC2046 # sdl2-config gives several words
    cc -O2 -o "$work/idle_peer" "$top/tools/idle_peer.c" $(sdl2-config --cflags --libs) ||
        { echo "cannot build tools/idle_peer.c" >&2; exit 1; }
}

# start_xvfb: a virtual display of its own (its pid in xvfb_pid), exported as DISPLAY.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
    export DISPLAY=":$(head -1 "$work/display")"
}

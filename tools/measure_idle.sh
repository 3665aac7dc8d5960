#!/usr/bin/env bash
# Measures what the window program costs while it sits idle, from /proc, on a virtual display of
# its own: CPU time of the program (all its threads) and of the X server over the measuring time,
# peak resident memory, threads, and how soon the window and the first frame appear. The plain
# X11 analog clock (xclock) is measured the same way in the same run, as a yardstick.
#
# Usage: tools/measure_idle.sh [BUILD_DIR [SECONDS]]   (defaults: build, 30)
# It runs inside a session bus of its own, as on a desktop, where one is missing: without one, SDL
# spends tens of milliseconds of the start looking for one. MEASURE_WITHOUT_BUS=1 leaves it out.
set -euo pipefail
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -z "${MEASURE_WITHOUT_BUS:-}" ] && command -v dbus-run-session >/dev/null; then
    dbus-run-session -- bash "$0" "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
    exit
fi
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
seconds=${2:-30}
program=$build/orvantilex
[ -x "$program" ] || { echo "no $program: build it first" >&2; exit 1; }
for tool in Xvfb xdotool xev xclock stdbuf; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (apt-get install xvfb xdotool x11-apps)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
app_pid=
watcher_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
    [ -n "$watcher_pid" ] && kill "$watcher_pid" 2>/dev/null && wait "$watcher_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -1 "$work/display")"

# CPU nanoseconds a process has run, all its threads together.
cpu_ns() {
    local total=0 ns
    for stat in /proc/"$1"/task/*/schedstat; do
        read -r ns _ <"$stat" 2>/dev/null || continue
        total=$((total + ns))
    done
    echo "$total"
}

status_field() {
    awk -v f="$2:" '$1 == f { print $2 }' "/proc/$1/status"
}

milliseconds_since() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", (b - a) * 1000 }'
}

# The X server's notices of windows being mapped, from one listener, so that the measuring does
# not load the server while the program starts.
watch_maps() {
    stdbuf -oL xev -root -event substructure >"$work/maps" 2>/dev/null &
    watcher_pid=$!
    sleep 0.3
}

# Waits for the first window mapped since the watch began; prints the moment it was seen.
wait_mapped() {
    for _ in $(seq 2000); do
        if grep -q '^MapNotify' "$work/maps"; then
            echo "$EPOCHREALTIME"
            return
        fi
        sleep 0.005
    done
    echo "window never appeared" >&2
    exit 1
}

printf '%-44s %8s %8s %9s %8s %9s %11s\n' "what (over ${seconds} s)" "CPU %" "X srv %" "peak RSS" threads "mapped ms" "1st frame"

# measure LABEL SETTLE_SECONDS KEYS -- COMMAND...: starts COMMAND, waits for its window, sends KEYS,
# lets it settle, then measures for $seconds.
measure() {
    local label=$1 settle=$2 keys=$3
    shift 4
    local started visible first="-" wid
    watch_maps
    started=$EPOCHREALTIME
    ORVANTILEX_REPORT_FIRST_FRAME=1 "$@" 2>"$work/stderr" &
    app_pid=$!
    visible=$(wait_mapped)
    sleep 0.2
    wid=$(xdotool search --onlyvisible --name . | head -1)
    for key in $keys; do
        xdotool key --window "$wid" "$key"
    done
    sleep "$settle"
    local a x_a b x_b
    a=$(cpu_ns "$app_pid")
    x_a=$(cpu_ns "$xvfb_pid")
    sleep "$seconds"
    b=$(cpu_ns "$app_pid")
    x_b=$(cpu_ns "$xvfb_pid")
    local frame_at
    frame_at=$(sed -n 's/^orvantilex: first frame at //p' "$work/stderr" | head -1)
    [ -n "$frame_at" ] && first=$(milliseconds_since "$started" "$frame_at")
    printf '%-44s %8s %8s %6s MB %8s %9s %11s\n' "$label" \
        "$(awk -v n=$((b - a)) -v s="$seconds" 'BEGIN { printf "%.2f", n / s / 1e7 }')" \
        "$(awk -v n=$((x_b - x_a)) -v s="$seconds" 'BEGIN { printf "%.2f", n / s / 1e7 }')" \
        "$(awk -v k="$(status_field "$app_pid" VmHWM)" 'BEGIN { printf "%.1f", k / 1024 }')" \
        "$(status_field "$app_pid" Threads)" "$(milliseconds_since "$started" "$visible")" "$first"
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=
    kill "$watcher_pid" 2>/dev/null || true
    wait "$watcher_pid" 2>/dev/null || true
}

measure "orvantilex, clock view (pulse running)" 2 "" -- "$program"
measure "orvantilex, calendar view (status line)" 2 "Return" -- "$program"
measure "orvantilex, clock view, sound driver there" 2 "" -- env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$program"
measure "xclock (analog, default update)" 2 "" -- xclock
measure "xclock -update 1 (second hand)" 2 "" -- xclock -update 1
echo "CPU % is of one core. The sound output opens only around the chimes, so at rest there is no sound"
echo "thread, whether or not the system has a sound driver (the third row offers one)."
echo "session bus: $([ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && echo yes || echo none)"

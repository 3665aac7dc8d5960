#!/usr/bin/env bash
# Measures what the window program costs while it sits idle, from /proc, on a virtual display of
# its own, beside three yardsticks measured the same way in the same run: the X11 analog clock
# updating every second (xclock -update 1), a minimal SDL program presenting a 2x picture once a
# second (tools/idle_peer.c), and two floors for the clock view's rhythm (tools/idle_floor.c): a
# bare X client that fills a few squares every 110 ms and does nothing else, and the same showing
# a second as the clock view does (one more wake a second, twelve PutImage requests). Every row is
# measured once per round and the rounds interleave, so that a machine's changing load falls on
# every row alike; each figure is given as min / median / max over the rounds, and each ratio is
# taken within a round (the two rows ran a minute apart at most) before its min / median / max.
# The machine's one-minute load average at each measurement is its last column.
#
# The clock view is also measured hidden (its window unmapped, as on another workspace), to show
# what presenting nothing while nothing can be seen saves.
#
# Columns: CPU time of the process (all its threads) and of the display server, in % of one core;
# wake-ups a second (the process's voluntary context switches: each is a sleep that ended); peak
# resident memory; threads; the first frame after the window is on the display, in ms from exec.
#
# Usage: tools/measure_idle.sh [BUILD_DIR [SECONDS [ROUNDS]]]   (defaults: build, 30, 4)
# MEASURE_PROGRAM_ENV="NAME=VALUE ..." sets variables for the window program's rows only.
# MEASURE_BEFORE="PROGRAM ..." adds a clock view row for each other build of the window program
# (an earlier commit's, say), so that before and after are measured in the same rounds.
# MEASURE_WAYLAND=1 runs the rows on a Wayland compositor (weston, nested in the virtual X
# display; its CPU and the X server's are the "display" column); xclock is then left out.
# MEASURE_NATIVE_WAYLAND=1 adds rows of the window program's own Wayland backend on real compositors
# (tools/measure_wayland.sh: weston nested, sway headless), with their CPU as the display column,
# the libraries it maps (no libGL or libEGL), and their ratios to the X11 clock view row and to
# the Wayland floor (tools/idle_floor_wayland.c: a bare wl_shm client with the same pulse; on
# weston also with libdecor's frame, which the program has there).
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
rounds=${3:-4}
wayland=${MEASURE_WAYLAND:-}
program=$build/orvantilex
[ -x "$program" ] || { echo "no $program: build it first" >&2; exit 1; }
for tool in Xvfb xdotool xev xclock stdbuf cc sdl2-config; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (apt-get install xvfb xdotool x11-apps libsdl2-dev)" >&2; exit 1; }
done
[ -z "$wayland" ] || command -v weston >/dev/null || { echo "weston is missing" >&2; exit 1; }

work=$(mktemp -d)
# The rows run a copy in the work folder: a row's command is words (a checkout's path may hold a
# space), and sway's user can reach /tmp where it cannot reach root's home.
cp "$program" "$work/orvantilex"
program=$work/orvantilex
xvfb_pid=
weston_pid=
app_pid=
watcher_pid=
# shellcheck source=tools/measure_common.sh
source "$top/tools/measure_common.sh"
native=${MEASURE_NATIVE_WAYLAND:-}
cleanup() {
    [ -z "$native" ] || native_wayland_stop
    end_all "$app_pid" "$watcher_pid" "$weston_pid" "$xvfb_pid"
}
trap cleanup EXIT
build_idle_peer
cc -O2 -o "$work/idle_floor" "$top/tools/idle_floor.c" -lxcb ||
    { echo "cannot build tools/idle_floor.c (libxcb1-dev)" >&2; exit 1; }
# build_wayland_floor: tools/idle_floor_wayland.c as $work/idle_floor_wayland and, with libdecor's
# header, $work/idle_floor_decor; xdg-shell's client code generated as cmake/wayland.cmake does.
build_wayland_floor() {
    local protocols scanner
    protocols=$(pkg-config --variable=pkgdatadir wayland-protocols 2>/dev/null || true)
    scanner=$(pkg-config --variable=wayland_scanner wayland-scanner 2>/dev/null || true)
    [ -n "$protocols" ] && [ -x "$scanner" ] ||
        { echo "cannot build tools/idle_floor_wayland.c (wayland-protocols, libwayland-bin)" >&2; exit 1; }
    mkdir -p "$work/xdg"
    "$scanner" client-header "$protocols/stable/xdg-shell/xdg-shell.xml" "$work/xdg/xdg-shell-client-protocol.h"
    "$scanner" private-code "$protocols/stable/xdg-shell/xdg-shell.xml" "$work/xdg/xdg-shell-protocol.c"
    cc -O2 -I"$work/xdg" -o "$work/idle_floor_wayland" "$top/tools/idle_floor_wayland.c" \
        "$work/xdg/xdg-shell-protocol.c" -lwayland-client ||
        { echo "cannot build tools/idle_floor_wayland.c (libwayland-dev)" >&2; exit 1; }
    if pkg-config --exists libdecor-0; then
        # shellcheck disable=SC2046 # pkg-config gives several words
        cc -O2 -DFLOOR_LIBDECOR -I"$work/xdg" $(pkg-config --cflags libdecor-0) -o "$work/idle_floor_decor" \
            "$top/tools/idle_floor_wayland.c" "$work/xdg/xdg-shell-protocol.c" -lwayland-client $(pkg-config --libs libdecor-0)
    fi
}

start_xvfb
server_pids=("$xvfb_pid")
run_env=()
if [ -n "$wayland" ]; then
    mkdir -m 700 "$work/runtime"
    XDG_RUNTIME_DIR=$work/runtime weston --backend=x11-backend.so --use-pixman --socket=measure \
        --width=1600 --height=1200 --idle-time=0 >"$work/weston.log" 2>&1 &
    weston_pid=$!
    for _ in $(seq 200); do [ -S "$work/runtime/measure" ] && break; sleep 0.05; done
    [ -S "$work/runtime/measure" ] || { echo "weston did not start: $(tail -2 "$work/weston.log")" >&2; exit 1; }
    server_pids+=("$weston_pid")
    run_env=(env -u DISPLAY XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY=measure)
fi

if [ -n "$native" ]; then
    # shellcheck source=tools/measure_wayland.sh
    source "$top/tools/measure_wayland.sh"
    native_wayland_start
    build_wayland_floor
fi

# CPU nanoseconds a process has run, all its threads together.
cpu_ns() {
    local total=0 ns
    for stat in /proc/"$1"/task/*/schedstat; do
        read -r ns _ <"$stat" 2>/dev/null || continue
        total=$((total + ns))
    done
    echo "$total"
}

servers_cpu_ns() {
    local total=0 pid
    for pid in "${row_servers[@]}"; do
        total=$((total + $(cpu_ns "$pid")))
    done
    echo "$total"
}

# Sleeps that ended, all threads together.
wakeups() {
    local total=0 n
    for status in /proc/"$1"/task/*/status; do
        n=$(awk '$1 == "voluntary_ctxt_switches:" { print $2 }' "$status" 2>/dev/null || true)
        total=$((total + ${n:-0}))
    done
    echo "$total"
}

status_field() {
    awk -v f="$2:" '$1 == f { print $2 }' "/proc/$1/status"
}

milliseconds_since() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b - a) * 1000 }'
}

# The X server's notices of windows being mapped, from one listener, so that the measuring does
# not load the server while the program starts.
watch_maps() {
    stdbuf -oL xev -root -event substructure >"$work/maps" 2>/dev/null &
    watcher_pid=$!
    sleep 0.3
}

# Waits for the first window mapped since the watch began (on Wayland: the first frame).
wait_visible() {
    for _ in $(seq 2000); do
        if [ -n "$wayland$1" ] && grep -q 'first frame at' "$work/stderr"; then
            return 0
        fi
        # The Wayland floor says nothing: its window is up once it has drawn a few steps.
        if [ -n "$1" ] && [ "${2%% *}" != "$program" ]; then
            sleep 0.5
            return 0
        fi
        if [ -z "$wayland$1" ] && grep -q '^MapNotify' "$work/maps"; then
            return 0
        fi
        sleep 0.005
    done
    echo "window never appeared: $(tail -2 "$work/stderr")" >&2
    exit 1
}

# The rows: name | keys sent once the window shows | command [| compositor of a native Wayland row].
rows=(
    "orvantilex, clock view (pulse running)||$program"
    "orvantilex, clock view hidden (unmapped)|unmap|$program"
    "orvantilex, calendar view|Return|$program"
    "orvantilex, year dialog open|Return F2|$program"
    "orvantilex, about box open|Return F1|$program"
    "xclock -update 1 (analog, every second)||xclock -update 1"
    "minimal SDL program, 2x, once a second||$work/idle_peer"
    "floor: a small fill over X every 110 ms||$work/idle_floor"
    "floor: the fill and a second over X||$work/idle_floor second"
)
[ -z "$wayland" ] || unset 'rows[1]' 'rows[5]' 'rows[7]' 'rows[8]'
others=()
for other in ${MEASURE_BEFORE:-}; do
    [ -x "$other" ] || { echo "MEASURE_BEFORE: no program $other" >&2; exit 1; }
    others+=("$other")
    rows+=("clock view, other build ${#others[@]}||$other")
done
if [ -n "$native" ]; then
    rows+=(
        "native Wayland, weston, clock view||$program|weston"
        "native Wayland, weston, calendar view|Return|$program|weston"
        "native Wayland, weston, about box|Return F1|$program|weston"
        "wl_shm floor, weston||$work/idle_floor_wayland|weston"
    )
    [ ! -x "$work/idle_floor_decor" ] || rows+=("wl_shm floor with libdecor, weston||$work/idle_floor_decor|weston")
    if [ -n "$native_sway_pid" ]; then
        rows+=(
            "native Wayland, sway, clock view||$program|sway"
            "native Wayland, sway, calendar view|Return|$program|sway"
            "native Wayland, sway, about box|Return F1|$program|sway"
            "native Wayland, sway, clock view hidden|hide|$program|sway"
            "wl_shm floor, sway||$work/idle_floor_wayland|sway"
        )
    fi
fi

# measure_row INDEX: one round of one row; appends "INDEX cpu% server% wakeups/s rss_mb threads
# first_ms gl load" to the results (gl: libGL or libEGL mappings in the process; load: the
# machine's one-minute load average as the row was measured).
measure_row() {
    local index=$1 label keys command where
    IFS='|' read -r label keys command where <<<"${rows[$index]}"
    local started first=- prefix=("${run_env[@]}")
    row_servers=("${server_pids[@]}")
    if [ -n "$where" ]; then
        read -ra prefix <<<"$(native_as "$where")"
        read -ra row_servers <<<"$(native_server_pids "$where")"
    fi
    [ -n "$wayland$where" ] || watch_maps
    : >"$work/stderr"
    started=$EPOCHREALTIME
    local program_env=()
    [ "${command%% *}" != "$program" ] || read -ra program_env <<<"${MEASURE_PROGRAM_ENV:-}"
    # shellcheck disable=SC2086 # the command is words
    "${prefix[@]}" env ORVANTILEX_REPORT_FIRST_FRAME=1 "${program_env[@]}" $command 2>"$work/stderr" &
    app_pid=$!
    wait_visible "$where" "$command"
    sleep 0.3
    if [ -n "$where" ]; then
        for key in $keys; do
            native_key "$where" "$key"
            sleep 0.3
        done
    elif [ -n "$keys" ]; then
        local wid
        if [ -n "$wayland" ]; then
            wid=$(xdotool search --class Weston | head -1)
        else
            wid=$(xdotool search --onlyvisible --pid "$app_pid" | head -1)
        fi
        for key in $keys; do
            if [ "$key" = unmap ]; then
                # Hidden as a window manager hides a window on another workspace.
                xdotool windowunmap --sync "$wid" 2>/dev/null
            else
                xdotool key --window "$wid" "$key" 2>/dev/null
            fi
            sleep 0.3
        done
    fi
    sleep 2
    local a x_a w_a b x_b w_b
    a=$(cpu_ns "$app_pid")
    x_a=$(servers_cpu_ns)
    w_a=$(wakeups "$app_pid")
    sleep "$seconds"
    b=$(cpu_ns "$app_pid")
    x_b=$(servers_cpu_ns)
    w_b=$(wakeups "$app_pid")
    local frame_at
    frame_at=$(sed -n 's/^orvantilex: first frame at //p' "$work/stderr" | head -1)
    [ -z "$frame_at" ] || first=$(milliseconds_since "$started" "$frame_at")
    echo "$index" \
        "$(awk -v n=$((b - a)) -v s="$seconds" 'BEGIN { printf "%.3f", n / s / 1e7 }')" \
        "$(awk -v n=$((x_b - x_a)) -v s="$seconds" 'BEGIN { printf "%.3f", n / s / 1e7 }')" \
        "$(awk -v n=$((w_b - w_a)) -v s="$seconds" 'BEGIN { printf "%.1f", n / s }')" \
        "$(awk -v k="$(status_field "$app_pid" VmHWM)" 'BEGIN { printf "%.1f", k / 1024 }')" \
        "$(status_field "$app_pid" Threads)" "$first" "$(grep -cE '/lib(GL|EGL)[^/]*\.so' "/proc/$app_pid/maps" || true)" \
        "$(cut -d' ' -f1 /proc/loadavg)" \
        >>"$work/results"
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=
    if [ -n "$watcher_pid" ]; then
        kill "$watcher_pid" 2>/dev/null || true
        wait "$watcher_pid" 2>/dev/null || true
        watcher_pid=
    fi
}

: >"$work/results"
for round in $(seq "$rounds"); do
    for index in "${!rows[@]}"; do
        measure_row "$index"
    done
    echo "round $round of $rounds done; $(uptime)" >&2
done

# The table: per row, min / median / max over the rounds.
labels=()
for index in "${!rows[@]}"; do
    IFS='|' read -r label _ <<<"${rows[$index]}"
    labels+=("$index=$label")
done
printf '%s\n' "${labels[@]}" >"$work/labels"
awk -v seconds="$seconds" -v rounds="$rounds" -v display="$([ -n "$wayland" ] && echo "weston+X %" || echo "X srv %")" '
    FNR == NR { split($0, p, "="); label[p[1]] = substr($0, length(p[1]) + 2); order[++rows] = p[1]; next }
    { n[$1]++; cpu[$1, n[$1]] = $2; srv[$1, n[$1]] = $3; wake[$1, n[$1]] = $4
      if ($5 > rss[$1]) rss[$1] = $5; threads[$1] = $6; first[$1, n[$1]] = $7; if ($8 > gl[$1]) gl[$1] = $8
      load[$1, n[$1]] = $9; both[$1, n[$1]] = $2 + $3 }
    function sorted(a, id, m, out,   i, j, t) {
        for (i = 1; i <= m; i++) out[i] = a[id, i] + 0
        for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (out[j] < out[i]) { t = out[i]; out[i] = out[j]; out[j] = t }
    }
    function median(a, id, m,   s) {
        sorted(a, id, m, s)
        return m % 2 ? s[(m + 1) / 2] : (s[m / 2] + s[m / 2 + 1]) / 2
    }
    function span(a, id, m, fmt,   s) {
        sorted(a, id, m, s)
        return sprintf(fmt " / " fmt " / " fmt, s[1], median(a, id, m), s[m])
    }
    function firsts(id, m,   i, k, s) {
        k = 0
        for (i = 1; i <= m; i++) if (first[id, i] != "-") { k++; f2[id, k] = first[id, i] }
        if (k == 0) return "-"
        return span(f2, id, k, "%.1f")
    }
    END {
        printf "%-42s  %-23s  %-23s  %-17s  %8s  %7s  %-20s  %s\n", "what (" rounds " rounds of " seconds " s)", "CPU % min/med/max", display " min/med/max", "wake-ups/s", "peak RSS", "threads", "1st frame ms", "load min/med/max"
        for (r = 1; r <= rows; r++) {
            id = order[r]; m = n[id]; row_id[label[id]] = id
            printf "%-42s  %-23s  %-23s  %-17s  %5.1f MB  %7s  %-20s  %s\n", label[id], span(cpu, id, m, "%.3f"), span(srv, id, m, "%.3f"), span(wake, id, m, "%.1f"), rss[id], threads[id], firsts(id, m), span(load, id, m, "%.2f")
            med_cpu[label[id]] = median(cpu, id, m); med_wake[label[id]] = median(wake, id, m)
            kf = 0; for (i = 1; i <= m; i++) if (first[id, i] != "-") { kf++; ff[id, kf] = first[id, i] }
            med_first[label[id]] = kf ? median(ff, id, kf) : 0
            peak[label[id]] = rss[id]; maps_gl[label[id]] = gl[id]
        }
        clock = "orvantilex, clock view (pulse running)"; hidden = "orvantilex, clock view hidden (unmapped)"; xc = "xclock -update 1 (analog, every second)"; peer = "minimal SDL program, 2x, once a second"
        floor = "floor: a small fill over X every 110 ms"
        print ""
        print "ratios (medians):"
        if (hidden in med_cpu && med_cpu[clock] > 0)
            printf "  clock view hidden CPU / visible CPU: %.2f (wake-ups %.2f)\n", med_cpu[hidden] / med_cpu[clock], med_wake[hidden] / med_wake[clock]
        if (xc in med_cpu && med_cpu[xc] > 0)
            printf "  clock view CPU / xclock CPU: %.2f\n", med_cpu[clock] / med_cpu[xc]
        if (peer in med_cpu && med_cpu[peer] > 0)
            printf "  clock view CPU / minimal SDL CPU: %.2f\n", med_cpu[clock] / med_cpu[peer]
        if (floor in med_cpu && med_cpu[floor] > 0)
            printf "  clock view CPU / floor CPU: %.2f (xclock CPU / floor CPU: %.2f)\n", med_cpu[clock] / med_cpu[floor], med_cpu[xc] / med_cpu[floor]
        if (xc in med_wake && med_wake[xc] > 0)
            printf "  clock view wake-ups / xclock wake-ups: %.2f\n", med_wake[clock] / med_wake[xc]
        if (peer in med_first && med_first[peer] > 0)
            printf "  clock view first frame / minimal SDL first frame: %.2f\n", med_first[clock] / med_first[peer]
        if (peer in peak && peak[peer] > 0)
            printf "  clock view peak RSS / minimal SDL peak RSS: %.2f\n", peak[clock] / peak[peer]
        for (c = 1; c <= 2; c++) {
            where = c == 1 ? "weston" : "sway"; native = "native Wayland, " where ", clock view"
            if (!(native in med_cpu)) continue
            if (med_cpu[clock] > 0)
                printf "  native Wayland (%s) clock view CPU / X11 clock view CPU: %.2f\n", where, med_cpu[native] / med_cpu[clock]
            printf "  native Wayland (%s) rows mapping libGL or libEGL: %s\n", where, \
                maps_gl[native] + maps_gl["native Wayland, " where ", calendar view"] + maps_gl["native Wayland, " where ", about box"] ? "some" : "none"
            native_hidden = native " hidden"
            if (native_hidden in med_cpu && med_cpu[native] > 0)
                printf "  native Wayland (%s) hidden clock view CPU / visible: %.2f (wake-ups %.2f)\n", where, \
                    med_cpu[native_hidden] / med_cpu[native], med_wake[native_hidden] / med_wake[native]
        }
        print ""
        print "same-round ratios (each round on its own, then min / median / max over the rounds):"
        floor2 = "floor: the fill and a second over X"
        same(clock, floor2, both, "X11 clock view at 2x, program + X server / pulse-and-second floor + X server")
        same(clock, floor2, cpu, "X11 clock view at 2x, program alone / pulse-and-second floor alone")
        same(clock, floor2, wake, "X11 clock view at 2x, wake-ups / pulse-and-second floor wake-ups")
        same(clock, floor, cpu, "X11 clock view at 2x, program alone / pulse-only floor alone")
        same(floor2, floor, cpu, "pulse-and-second floor / pulse-only floor")
        if (clock in peak && floor2 in peak)
            printf "  X11 clock view peak RSS %.1f MB, pulse-and-second floor %.1f MB\n", peak[clock], peak[floor2]
        for (c = 1; c <= 2; c++) {
            where = c == 1 ? "weston" : "sway"; native = "native Wayland, " where ", clock view"
            for (d = 1; d <= 2; d++) {
                wl = d == 1 ? "wl_shm floor, " where : "wl_shm floor with libdecor, " where
                if (!(native in row_id) || !(wl in row_id)) continue
                same(native, wl, wake, "native Wayland (" where ") wake-ups / " wl)
                same(native, wl, cpu, "native Wayland (" where ") CPU / " wl)
                same(native, wl, both, "native Wayland (" where ") CPU + compositor / " wl " + compositor")
                printf "  native Wayland (%s) peak RSS %.1f MB, %s %.1f MB (+%.1f MB)\n", where, peak[native], wl, peak[wl], peak[native] - peak[wl]
            }
        }
    }
    # same(A, B, ARRAY, TEXT): A over B in each round both ran, as min / median / max.
    function same(a, b, v, text,   ia, ib, k, m, q) {
        if (!(a in row_id) || !(b in row_id)) return
        ia = row_id[a]; ib = row_id[b]; m = 0
        for (k = 1; k <= n[ia] && k <= n[ib]; k++)
            if (v[ib, k] > 0) q["r", ++m] = v[ia, k] / v[ib, k]
        if (m) printf "  %s: %s\n", text, span(q, "r", m, "%.2f")
    }' "$work/labels" "$work/results"
for i in "${!others[@]}"; do
    echo "other build $((i + 1)): ${others[$i]}"
done
echo "CPU % is of one core. The sound output opens only around the chimes, so at rest there is no sound thread."
echo "session bus: $([ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && echo yes || echo none); display: $([ -n "$wayland" ] && echo "weston (pixman) in Xvfb" || echo Xvfb)"

# Shared by the real-window tests: a private virtual display, the window program started on it
# (optionally on a fake clock), screenshots brought back to the 640 x 480 screen, comparisons with
# the script runner's shots, and the clean-up of everything started here.
#
# A test sources this with the window program and the script runner as its two arguments.
set -euo pipefail

ORV_WINDOW_BIN=${1:?usage: TEST orvantilex orvantilex-script}
ORV_SCRIPT_BIN=${2:?usage: TEST orvantilex orvantilex-script}
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SKIP=77

skip() {
    echo "SKIP: $*"
    exit $SKIP
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

note() {
    echo "-- $*"
}

for tool in Xvfb xdotool xwd xwininfo xprop sox cc; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (tools/deps.sh test installs it)"
done
# ImageMagick 7 (Debian 13) is magick; 6 (Debian 12) has no magick and is convert-im6.q16.
if command -v magick >/dev/null 2>&1; then
    IM_CONVERT=magick
    IM_COMPARE=compare
elif command -v convert-im6.q16 >/dev/null 2>&1; then
    IM_CONVERT=convert-im6.q16
    IM_COMPARE=compare-im6.q16
else
    IM_CONVERT=convert
    IM_COMPARE=compare
fi
"$IM_CONVERT" -version 2>/dev/null | grep -q ImageMagick || skip "ImageMagick is not installed"
FAKETIME_LIB=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -1 || true)
[ -x "$ORV_WINDOW_BIN" ] || fail "no window program at $ORV_WINDOW_BIN"
[ -x "$ORV_SCRIPT_BIN" ] || fail "no script runner at $ORV_SCRIPT_BIN"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/orv-e2e.XXXXXX")
# The tests run side by side: each has a home of its own and no desktop session's bus, runtime
# folder, sound server or Wayland display, so that what the window manager, the program and the
# tools keep or look for there (openbox's log, a sound server's cookie) is the test's alone.
mkdir "$WORK/home"
export HOME=$WORK/home
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_RUNTIME_DIR DBUS_SESSION_BUS_ADDRESS \
    WAYLAND_DISPLAY PULSE_SERVER
PROG_ARGS=()
# For a program built with the sanitizers: what the display and sound libraries keep until exit
# is not the program's leak. SDL is not among them: it frees what it holds when the program lets
# go of it, and what it keeps for a thread of the program's is the program's to free.
printf 'leak:libX11.so\nleak:libdbus\nleak:libxcb\nleak:libXi\nleak:libwayland\n' >"$WORK/lsan.supp"
SANITIZER_ENV=(ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" LSAN_OPTIONS="suppressions=$WORK/lsan.supp:print_suppressions=0"
    UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}")
XVFB_PID=
WM_PID=
PROG_PID=
WID=

# Ends a process started here: asks it with SIGTERM, and after 3 s of no answer prints where it
# hangs (when gdb is there) and kills it, so that a stuck program fails its test instead of
# holding the run until the test's time limit.
stop_process() {
    local pid=$1 what=$2
    if alive "$pid"; then
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 60); do
            alive "$pid" || break
            sleep 0.05
        done
    fi
    if alive "$pid"; then
        echo "-- $what (pid $pid) did not end on SIGTERM within 3 s" >&2
        if [ "$what" = "the program" ] && command -v gdb >/dev/null 2>&1; then
            timeout 20 gdb -p "$pid" -batch -ex "thread apply all bt" 2>/dev/null | grep -E '^(#|Thread)' | head -60 >&2 || true
        fi
        kill -9 "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
}

cleanup() {
    local status=$?
    if [ -n "$PROG_PID" ]; then
        stop_process "$PROG_PID" "the program"
    fi
    if [ "$status" != 0 ] && [ "$status" != "$SKIP" ] && [ -s "$WORK/program.log" ]; then
        echo "-- the program's output:" >&2
        tail -20 "$WORK/program.log" >&2
    fi
    [ -z "$WM_PID" ] || stop_process "$WM_PID" "the window manager"
    [ -z "$XVFB_PID" ] || stop_process "$XVFB_PID" "Xvfb"
    if [ -n "${KEEP_E2E_WORK:-}" ]; then
        echo "work files kept in $WORK"
    else
        rm -rf "$WORK"
    fi
}
trap cleanup EXIT

# start_display [WxH]: a virtual display of its own (the server picks a free number), 1920 x 1080
# unless told otherwise.
start_display() {
    : >"$WORK/display"
    Xvfb -displayfd 3 -screen 0 "${1:-1920x1080}x24" -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 100); do
        [ -s "$WORK/display" ] && break
        kill -0 "$XVFB_PID" 2>/dev/null || skip "Xvfb cannot run here: $(tail -1 "$WORK/xvfb.log")"
        sleep 0.05
    done
    [ -s "$WORK/display" ] || skip "Xvfb did not start within 5 s"
    export DISPLAY=":$(head -1 "$WORK/display")"
    build_helper close_window
}

# build_helper NAME [LIBRARY...]: builds tests/e2e/NAME.c, an X client of the tests' own, into the
# work folder, linked with libX11 and the libraries named (-lXrandr).
build_helper() {
    [ -e /usr/include/X11/Xlib.h ] || skip "the X11 headers are not installed (libx11-dev)"
    cc -Wall -o "$WORK/$1" "$E2E_DIR/$1.c" -lX11 "${@:2}" || fail "cannot build $1.c"
}

# A window manager on the display, for what only one can do (fullscreen); skips without one.
start_window_manager() {
    command -v openbox >/dev/null 2>&1 || skip "no window manager to go fullscreen with (openbox is not installed)"
    openbox --sm-disable >"$WORK/wm.log" 2>&1 &
    WM_PID=$!
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.05
    done
    skip "the window manager did not start: $(tail -1 "$WORK/wm.log")"
}

now() {
    echo "$EPOCHREALTIME"
}

# Seconds from $1 to now, to the millisecond.
since() {
    awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }'
}

# True once more than $2 seconds have passed since the moment $1.
past() {
    awk -v s="$(since "$1")" -v l="$2" 'BEGIN { exit !(s > l) }'
}

# Sleeps until $2 seconds after the moment $1.
sleep_until() {
    local left
    left=$(awk -v a="$1" -v d="$2" -v b="$EPOCHREALTIME" 'BEGIN { l = a + d - b; printf "%.3f", (l > 0 ? l : 0) }')
    sleep "$left"
}

# start_program [FAKE_START [NAME=VALUE...]]: starts the window program, on a fake clock that
# starts at FAKE_START ("2024-06-15 23:59:50", in the zone TZ names) when one is given, with the
# options in the array PROG_ARGS; sets PROG_PID, WID and STARTED (the moment it was started).
# With FOREIGN_WID set, the program draws into that window (screensaver mode) and WID is it.
start_program() {
    local fake=${1:-}
    shift || true
    local environment=("$@") extra=()
    # E2E_PROGRAM_ENV: settings (words NAME=VALUE) for every program a test starts, for a test
    # that runs another one under, say, a locale of its own.
    read -ra extra <<<"${E2E_PROGRAM_ENV:-}"
    environment=("${extra[@]}" "${environment[@]}")
    if [ -n "$fake" ]; then
        [ -n "$FAKETIME_LIB" ] || skip "libfaketime is not installed"
        # A sanitizer build's runtime is preloaded too, after libfaketime and told not to mind:
        # first, it starts lazily inside libfaketime's own start, reads the clock through it and
        # the process hangs before main (libfaketime 0.9.10 of Debian 13).
        local asan i asan_options=${ASAN_OPTIONS:-}
        asan=$(ldd "$ORV_WINDOW_BIN" 2>/dev/null | awk '/libasan\.so/ { print $3; exit }')
        # A moment, or an offset from now ("+N" seconds) for one libfaketime cannot parse.
        [ "${fake:0:1}" = + ] || fake="@$fake"
        if [ -n "$asan" ]; then
            for i in "${!environment[@]}"; do
                case "${environment[$i]}" in
                    ASAN_OPTIONS=*)
                        asan_options=${environment[$i]#ASAN_OPTIONS=}
                        unset "environment[$i]"
                        ;;
                esac
            done
            environment+=(ASAN_OPTIONS="${asan_options:+$asan_options:}verify_asan_link_order=0")
        fi
        environment+=(LD_PRELOAD="$FAKETIME_LIB${asan:+ $asan}" FAKETIME="$fake" FAKETIME_DONT_FAKE_MONOTONIC=1)
    fi
    STARTED=$(now)
    env "${environment[@]}" "$ORV_WINDOW_BIN" "${PROG_ARGS[@]}" >"$WORK/program.log" 2>&1 &
    PROG_PID=$!
    if [ -n "${FOREIGN_WID:-}" ]; then
        WID=$FOREIGN_WID
        return 0
    fi
    WID=$(timeout 10 xdotool search --sync --pid "$PROG_PID" 2>/dev/null | head -1 || true)
    [ -n "$WID" ] || fail "no window appeared within 10 s: $(tail -3 "$WORK/program.log")"
    # The window exists before it is on the display; nothing is sent to it before it is (unless
    # WAIT_FOR_MAP is 0, for a window manager that keeps it off).
    [ "${WAIT_FOR_MAP:-1}" = 1 ] || return 0
    local from
    from=$(now)
    until xwininfo -id "$WID" 2>/dev/null | grep -q 'Map State: IsViewable'; do
        past "$from" 5 && fail "the window was not on the display 5 s after it was made ($(xwininfo -id "$WID" | grep 'Map State'))"
        sleep 0.02
    done
}

# The window's size as "W H".
window_size() {
    xwininfo -id "$WID" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }'
}

# wait_for_size W H LIMIT: waits for the window to become W x H (a window manager or a loaded
# machine may take a while); false when it is not after LIMIT seconds.
wait_for_size() {
    local from w h
    from=$(now)
    while :; do
        read -r w h < <(window_size)
        [ "$w $h" = "$1 $2" ] && return 0
        past "$from" "$3" && return 1
        sleep 0.05
    done
}

# The pointer's place in the window as "X Y".
pointer_in_window() {
    local X Y wx wy
    eval "$(xdotool getmouselocation --shell | grep -E '^(X|Y)=')"
    read -r wx wy < <(xwininfo -id "$WID" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } END { print x, y }')
    echo "$((X - wx)) $((Y - wy))"
}

# wait_for_pointer "X Y" LIMIT: waits for the pointer to be at (X, Y) in the window; false when it
# is not after LIMIT seconds. After a change of size the toolkit warps the pointer back to where
# it was in the window, some milliseconds after the window manager's part, and a pointer move
# sent before that warp is undone by it.
wait_for_pointer() {
    local from
    from=$(now)
    until [ "$(pointer_in_window)" = "$1" ]; do
        past "$from" "$2" && return 1
        sleep 0.02
    done
}

# wait_for_fullscreen LIMIT ["X Y"]: waits until the window manager has the window fullscreen
# (the state set, the window covering the root window from its corner) and, given the pointer's
# place in the window before the switch, until the pointer is back there; false when the window
# is not fullscreen after LIMIT seconds.
wait_for_fullscreen() {
    local from state geometry root
    from=$(now)
    root=$(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
    while :; do
        state=$(xprop -id "$WID" _NET_WM_STATE 2>/dev/null || true)
        geometry=$(xwininfo -id "$WID" 2>/dev/null | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
            /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }')
        case "$state" in
            *_NET_WM_STATE_FULLSCREEN*) [ "$geometry" = "0 0 $root" ] && break ;;
        esac
        past "$from" "$1" && return 1
        sleep 0.05
    done
    [ -z "${2:-}" ] || wait_for_pointer "$2" 2 || note "the pointer was not put back at ($2) in the window"
}

# shot_like OUT LIMIT MASK CANDIDATE.png...: takes shots of the window into OUT until one shows
# what one of the candidates shows (see differing_pixels; MASK is "X0 Y0 X1 Y1" or ""), for up
# to LIMIT seconds, so that a loaded machine's slower answer to a key or a click is waited for.
# MASK may hold several rectangles, four numbers each.
# Sets LIKE to the matching candidate's place from 1, or 0, and DIFFS to the last try's counts.
shot_like() {
    local out=$1 limit=$2 mask=$3 from candidate d i
    shift 3
    from=$(now)
    while :; do
        shot "$out"
        DIFFS=()
        i=0
        for candidate in "$@"; do
            i=$((i + 1))
            # shellcheck disable=SC2086 # the mask is four numbers or nothing
            d=$(differing_pixels "$out" "$candidate" $mask)
            DIFFS+=("$d")
            if [ "$d" = 0 ]; then
                LIKE=$i
                return 0
            fi
        done
        past "$from" "$limit" && break
        sleep 0.1
    done
    LIKE=0
    return 1
}

# shot OUT.png: the window, its black bars cut off and its whole-number scaling undone, so that
# one pixel is one screen pixel.
shot() {
    local w h scale
    read -r w h < <(window_size)
    scale=$(( w / 640 < h / 480 ? w / 640 : h / 480 ))
    timeout 10 xwd -silent -id "$WID" >"$WORK/shot.xwd" || fail "xwd could not take a screenshot"
    "$IM_CONVERT" xwd:"$WORK/shot.xwd" -crop "$((640 * scale))x$((480 * scale))+$(((w - 640 * scale) / 2))+$(((h - 480 * scale) / 2))" \
        +repage -sample 640x480 -type TrueColor "$1"
}

# script_shot OUT.png SCRIPT_TEXT: the script runner's shot at the end of the given script.
script_shot() {
    printf '%s\nshot %s\n' "$2" "$1" | "$ORV_SCRIPT_BIN" - >"$WORK/script.log" 2>&1 ||
        fail "the script runner failed: $(tail -3 "$WORK/script.log")"
}

# compare_with_script OUT LIMIT MASK WHAT SCRIPT WAIT...: the window against the script runner:
# the runner's shot after SCRIPT and "wait W" for each W (OUT's name with _script_W), then
# shot_like OUT LIMIT MASK over them, a note of the counts, and a failure naming WHAT when the
# window shows none of them. With COMPARE_AT set, the window is shot from that many seconds after
# STARTED. Sets LIKE (the matching W's place from 1) and DIFFS as shot_like does.
compare_with_script() {
    local out=$1 limit=$2 mask=$3 what=$4 script=$5 w candidates=()
    shift 5
    for w in "$@"; do
        script_shot "${out%.png}_script_$w.png" "$script"$'\n'"wait $w"
        candidates+=("${out%.png}_script_$w.png")
    done
    [ -z "${COMPARE_AT:-}" ] || sleep_until "$STARTED" "$COMPARE_AT"
    shot_like "$out" "$limit" "$mask" "${candidates[@]}" || true
    note "$what: ${DIFFS[*]} pixels differ from the script runner's at +${*// / s, +} s"
    [ "$LIKE" != 0 ] || fail "$what: the window shows the script runner's picture at none of +${*// / s, +} s"
}

# differing_pixels A.png B.png [X0 Y0 X1 Y1]...: how many pixels differ in red or blue, with the
# rectangles (the mouse cursor's place, say) blacked out in both. Red and blue only: the colour
# pulse changes only the green of its slot, and its phase depends on when the program started.
differing_pixels() {
    local a=$1 b=$2 mask=()
    shift 2
    while [ $# -ge 4 ]; do
        mask+=(-fill black -draw "rectangle $1,$2 $3,$4")
        shift 4
    done
    "$IM_CONVERT" "$a" "${mask[@]}" -channel RB -separate +channel -append "$WORK/diff_a.png"
    "$IM_CONVERT" "$b" "${mask[@]}" -channel RB -separate +channel -append "$WORK/diff_b.png"
    "$IM_COMPARE" -metric AE -fuzz 2% "$WORK/diff_a.png" "$WORK/diff_b.png" null: 2>&1 || true
}

# The calendar view's status line, which turns to its next text at every tenth second: masked
# where a shot of the calendar view is compared with one taken at another moment, so that a slow
# answer on a loaded machine does not count as a wrong picture.
STATUS_LINE="10 0 220 11"

# lit_pixels IMAGE [OPERATION...]: how many pixels of IMAGE, after the operations (say a
# rectangle filled black), are not black. Alpha is dropped first: ImageMagick 7 gives a picture
# one when it draws on it, and its fx maxima then reads 1 (opaque) on an all-black picture.
lit_pixels() {
    local image=$1
    shift
    "$IM_CONVERT" "$image" "$@" -alpha off -fill white +opaque black -format '%[fx:round(mean * w * h)]' info:-
}

# pixel IMAGE X Y: the pixel's colour as "R,G,B" in 0-255.
pixel() {
    "$IM_CONVERT" "$1" -crop "1x1+$2+$3" -depth 8 txt:- | sed -n '2s/^[^(]*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p'
}

# ensure_user NAME: the system user NAME (no home, no login), made when missing; false when it
# cannot be. Tests started together may all find it missing: the useradd that loses finds it made.
ensure_user() {
    local try
    for try in 1 2 3; do
        id "$1" >/dev/null 2>&1 && return 0
        useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$1" 2>>"$WORK/useradd.log" &&
            return 0
        [ "$try" = 3 ] || sleep 0.5
    done
    id "$1" >/dev/null 2>&1
}

# True while the process runs (an ended child stays a zombie until it is waited for).
alive() {
    local state
    state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null || true)
    [ -n "$state" ] && [ "$state" != Z ]
}

running() {
    alive "$PROG_PID"
}

# wait_for_exit LIMIT_SECONDS: waits for the program to end; sets EXIT_STATUS and EXIT_AFTER
# (seconds from the call). Fails when it is still running after the limit.
wait_for_exit() {
    local from
    from=$(now)
    while running; do
        if past "$from" "$1"; then
            fail "the program was still running $1 s after it was asked to end"
        fi
        sleep 0.01
    done
    EXIT_AFTER=$(since "$from")
    EXIT_STATUS=0
    wait "$PROG_PID" || EXIT_STATUS=$?
    PROG_PID=
}

# Shared by the native Wayland tests (window_wayland_*.sh), after lib.sh: real compositors started
# here (weston nested in the virtual X display or headless, sway headless as an ordinary user),
# the window program on them, their outputs read back in device pixels, and keys sent to them.
[ -n "${ORV_WINDOW_BIN:-}" ] || { echo "source lib.sh first" >&2; exit 1; }

SWAY_USER=orvwayland
# sway's user cannot reach what only root may (a checkout in root's home, mode 700, or a TMPDIR
# inside one): it gets a folder of its own with a copy of the program (start_sway).
SWAY_BASE=       # that folder, root's, mode 711: the program's copy and the sanitizer list
SWAY_HOME=       # sway's home in it, the user's own: config, runtime folder
SWAY_PROGRAM=    # the program's copy
SWAY_OWN_BASE=   # set when SWAY_BASE is not the work folder, for the clean-up
COMPOSITOR=      # weston (nested), headless (weston's) or sway
WL_RUNTIME=      # the compositor's XDG_RUNTIME_DIR
WL_SOCKET=       # its WAYLAND_DISPLAY
WESTON_WID=      # weston's own X window (nested weston)
SWAY_IPC=
# Compositors beyond the one in WM_PID, ended by the clean-up too.
EXTRA_PIDS=()

wayland_cleanup() {
    local pid
    for pid in "${EXTRA_PIDS[@]}"; do
        stop_process "$pid" "a compositor"
    done
    [ -z "$SWAY_OWN_BASE" ] || rm -rf "$SWAY_OWN_BASE"
    cleanup
}
trap wayland_cleanup EXIT

# Built with the sanitizers: what libdecor's frame plugin (cairo, pango, fontconfig) keeps until
# exit is not the program's leak either.
printf 'leak:libfontconfig\nleak:libcairo\nleak:libpango\nleak:libharfbuzz\nleak:libdecor\n' >>"$WORK/lsan.supp"

# The program's asan runtime first of the preloads, as lib.sh does.
ASAN_LIB=$(ldd "$ORV_WINDOW_BIN" 2>/dev/null | awk '/libasan\.so/ { print $3; exit }')
# The protocol code the native backend is generated with is in the program only when it is built.
grep -q xdg_wm_base_interface "$ORV_WINDOW_BIN" ||
    skip "the window program is built without the native Wayland backend (libwayland-dev is not installed)"

# start_weston SHELL SCALE [WIDTH HEIGHT]: weston with the pixman renderer nested in the virtual X
# display (start_display first), its output WIDTH x HEIGHT surface units (960 x 540 unless told)
# at SCALE, with a plain background and no panel; SHELL is desktop, kiosk or fullscreen. The
# socket is orv-wayland in a runtime folder of its own. With WESTON_DEBUG=1 its debug protocols
# are on, for weston-screenshooter (WESTON_SHOOTER=1 output_shot).
start_weston() {
    local shell=$1 scale=$2 w=${3:-960} h=${4:-540}
    command -v weston >/dev/null 2>&1 || skip "weston is not installed"
    ls /usr/lib/*/weston/"$shell"-shell.so >/dev/null 2>&1 || skip "weston's $shell shell is not installed"
    WL_RUNTIME=$WORK/weston-runtime
    mkdir -p -m 700 "$WL_RUNTIME"
    WL_SOCKET=orv-wayland
    printf '[core]\nidle-time=0\n[shell]\nbackground-color=0xff204020\npanel-position=none\n[output]\nname=X1\nscale=%s\n' \
        "$scale" >"$WORK/weston.ini"
    XDG_RUNTIME_DIR=$WL_RUNTIME weston --backend=x11-backend.so --use-pixman --shell="$shell-shell.so" \
        --socket="$WL_SOCKET" --width="$w" --height="$h" --config="$WORK/weston.ini" ${WESTON_DEBUG:+--debug} \
        >"$WORK/weston.log" 2>&1 &
    WM_PID=$!
    wait_for_socket "$WL_RUNTIME/$WL_SOCKET" "$WM_PID" "$WORK/weston.log" weston
    WESTON_WID=$(timeout 10 xdotool search --sync --class Weston | head -1)
    [ -n "$WESTON_WID" ] || fail "weston's window did not appear"
    COMPOSITOR=weston
}

# start_weston_headless [WIDTH HEIGHT]: weston's headless backend (no seat, no input at all), in
# the background as EXTRA_PIDS; socket orv-headless in WL_RUNTIME. Its debug protocols are on, for
# weston-screenshooter (headless_shot).
start_weston_headless() {
    command -v weston >/dev/null 2>&1 || skip "weston is not installed"
    WL_RUNTIME=$WORK/weston-runtime
    mkdir -p -m 700 "$WL_RUNTIME"
    WL_SOCKET=orv-headless
    XDG_RUNTIME_DIR=$WL_RUNTIME weston --backend=headless-backend.so --use-pixman --socket="$WL_SOCKET" \
        --width="${1:-1280}" --height="${2:-960}" --idle-time=0 --debug >"$WORK/weston-headless.log" 2>&1 &
    EXTRA_PIDS+=($!)
    wait_for_socket "$WL_RUNTIME/$WL_SOCKET" "$!" "$WORK/weston-headless.log" "weston (headless)"
    COMPOSITOR=headless
}

# headless_shot OUT.png: the headless weston's output.
headless_shot() {
    rm -rf "$WORK/screenshooter"
    mkdir "$WORK/screenshooter"
    (cd "$WORK/screenshooter" && XDG_RUNTIME_DIR=$WL_RUNTIME WAYLAND_DISPLAY=$WL_SOCKET timeout 10 weston-screenshooter) ||
        fail "weston-screenshooter could not take a screenshot"
    "$IM_CONVERT" "$WORK"/screenshooter/*.png -type TrueColor "$1"
}

wait_for_socket() {
    local socket=$1 pid=$2 log=$3 what=$4
    for _ in $(seq 200); do
        [ -S "$socket" ] && return 0
        alive "$pid" || skip "$what cannot run here: $(tail -2 "$log")"
        sleep 0.05
    done
    skip "$what did not start within 10 s"
}

# "${AS_SWAY[@]}" NAME=VALUE... CMD...: CMD as the ordinary user sway runs as, with a plain
# environment, in its home (the folder the test runs in may be closed to it); a command, not a
# function, so that $! of it in the background is the command's own pid. Set by sway_folder_in.
AS_SWAY=()
SWAY_PRIVILEGES=(setpriv --reuid="$SWAY_USER" --regid="$SWAY_USER" --clear-groups)

# as_sway_user CMD...: runs CMD as the ordinary user sway runs as, in sway's session.
as_sway_user() {
    "${AS_SWAY[@]}" XDG_RUNTIME_DIR="$WL_RUNTIME" WAYLAND_DISPLAY="$WL_SOCKET" "$@"
}

# start_sway_client CMD...: a client of sway's, as its user, in the background; CLIENT_PID is its
# pid (and in EXTRA_PIDS, for the clean-up); its output goes to clients.log.
start_sway_client() {
    "${AS_SWAY[@]}" XDG_RUNTIME_DIR="$WL_RUNTIME" WAYLAND_DISPLAY="$WL_SOCKET" "$@" >>"$WORK/clients.log" 2>&1 &
    CLIENT_PID=$!
    EXTRA_PIDS+=("$CLIENT_PID")
}

# sway_reaches: the user sway runs as may run the program's copy (every folder above it open to
# it, its file system not mounted noexec: access(2) checks both).
sway_reaches() {
    "${SWAY_PRIVILEGES[@]}" test -x "$SWAY_PROGRAM"
}

# closed_to_sway PATH: the first folder on PATH (or PATH itself) the user sway runs as cannot
# enter or run.
closed_to_sway() {
    local at='' part parts
    IFS=/ read -ra parts <<<"${1#/}"
    for part in "${parts[@]}"; do
        at=$at/$part
        "${SWAY_PRIVILEGES[@]}" test -x "$at" || { echo "$at"; return 0; }
    done
}

# sway_folder_in BASE: sway's folder in BASE (root's, mode 711): its home, the user's own, and
# the program's copy.
sway_folder_in() {
    SWAY_BASE=$1
    SWAY_HOME=$1/sway
    SWAY_PROGRAM=$1/orvantilex
    AS_SWAY=("${SWAY_PRIVILEGES[@]}" env -i -C "$SWAY_HOME" PATH=/usr/bin:/bin HOME="$SWAY_HOME")
    chmod 711 "$SWAY_BASE"
    mkdir -p "$SWAY_HOME"
    chown "$SWAY_USER:" "$SWAY_HOME"
    cp "$ORV_WINDOW_BIN" "$SWAY_PROGRAM"
    chmod 755 "$SWAY_PROGRAM"
}

# sway_folder: sway's folder in the work folder when its user can reach that, else in one of its
# own under /tmp; skips, naming what is closed, when it can reach neither.
sway_folder() {
    sway_folder_in "$WORK"
    sway_reaches && return 0
    local closed_work closed_tmp
    closed_work=$(closed_to_sway "$SWAY_PROGRAM")
    SWAY_OWN_BASE=$(mktemp -d /tmp/orv-sway.XXXXXX)
    sway_folder_in "$SWAY_OWN_BASE"
    if ! sway_reaches; then
        closed_tmp=$(closed_to_sway "$SWAY_PROGRAM")
        skip "the user $SWAY_USER cannot run a copy of the program in the work folder ($closed_work is closed to it) nor in /tmp ($closed_tmp is closed to it or on a noexec mount)"
    fi
    note "the user $SWAY_USER cannot reach the work folder ($closed_work is closed to it): sway's folder is $SWAY_BASE"
}

# start_sway SCALE [CONFIG LINES]: sway 1.7 on wlroots' headless backend with the pixman renderer,
# one 1920 x 1080 output at SCALE, as the ordinary user orvwayland (made here when missing: sway
# refuses to run as root).
start_sway() {
    local scale=$1
    shift
    command -v sway >/dev/null 2>&1 || skip "sway is not installed"
    command -v grim >/dev/null 2>&1 || skip "grim is not installed"
    command -v wtype >/dev/null 2>&1 || skip "wtype is not installed"
    command -v setpriv >/dev/null 2>&1 || skip "setpriv is not installed"
    if ! id "$SWAY_USER" >/dev/null 2>&1; then
        [ "$(id -u)" = 0 ] || skip "sway refuses root, and only root can make the user $SWAY_USER to run it"
        ensure_user "$SWAY_USER" || skip "cannot make the user $SWAY_USER to run sway as: $(tail -1 "$WORK/useradd.log")"
    fi
    [ "$(id -u)" = 0 ] || skip "only root can run sway as the user $SWAY_USER"
    sway_folder
    mkdir -p "$SWAY_HOME/runtime"
    chmod 700 "$SWAY_HOME/runtime"
    {
        printf 'output HEADLESS-1 resolution 1920x1080 scale %s\n' "$scale"
        printf 'seat seat0 hide_cursor 100000\n'
        # No X display of sway's own: the display numbers and their sockets are the machine's,
        # shared with every test beside this one.
        printf 'xwayland disable\n'
        local line
        for line in "$@"; do
            printf '%s\n' "$line"
        done
    } >"$SWAY_HOME/config"
    chown -R "$SWAY_USER:" "$SWAY_HOME"
    WL_RUNTIME=$SWAY_HOME/runtime
    WL_SOCKET=wayland-1
    "${AS_SWAY[@]}" XDG_RUNTIME_DIR="$WL_RUNTIME" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway -c "$SWAY_HOME/config" >"$WORK/sway.log" 2>&1 &
    WM_PID=$!
    wait_for_socket "$WL_RUNTIME/$WL_SOCKET" "$WM_PID" "$WORK/sway.log" sway
    for _ in $(seq 100); do
        SWAY_IPC=$(ls "$WL_RUNTIME"/sway-ipc.*.sock 2>/dev/null | head -1 || true)
        [ -n "$SWAY_IPC" ] && break
        sleep 0.05
    done
    [ -n "$SWAY_IPC" ] || skip "sway's IPC socket did not appear"
    COMPOSITOR=sway
}

swaymsg_() {
    as_sway_user swaymsg -s "$SWAY_IPC" "$@"
}

# start_wayland_program FAKE_START [NAME=VALUE...]: the window program on the compositor (as the
# sway user on sway), on a fake clock, with no X display unless KEEP_X_DISPLAY=1, PROG_ARGS as
# options; sets PROG_PID and STARTED.
start_wayland_program() {
    local fake=$1
    shift
    [ -n "$FAKETIME_LIB" ] || skip "libfaketime is not installed"
    local environment=(XDG_RUNTIME_DIR="$WL_RUNTIME" WAYLAND_DISPLAY="$WL_SOCKET" TZ=UTC
        LD_PRELOAD="${ASAN_LIB:+$ASAN_LIB }$FAKETIME_LIB" FAKETIME="@$fake" FAKETIME_DONT_FAKE_MONOTONIC=1
        ORVANTILEX_REPORT_FIRST_FRAME=1 "${SANITIZER_ENV[@]}" "$@")
    local unset=(-u SDL_VIDEODRIVER)
    [ "${KEEP_X_DISPLAY:-0}" = 1 ] || unset+=(-u DISPLAY)
    STARTED=$(now)
    if [ "$COMPOSITOR" = sway ]; then
        # The sanitizers' list where the program's user reads it (SANITIZER_ENV names the work
        # folder's; a later entry wins).
        [ "$SWAY_BASE" = "$WORK" ] || cp "$WORK/lsan.supp" "$SWAY_BASE/lsan.supp"
        "${AS_SWAY[@]}" "${environment[@]}" LSAN_OPTIONS="suppressions=$SWAY_BASE/lsan.supp:print_suppressions=0" \
            "$SWAY_PROGRAM" "${PROG_ARGS[@]}" >"$WORK/program.log" 2>&1 &
    else
        env "${unset[@]}" "${environment[@]}" "$ORV_WINDOW_BIN" "${PROG_ARGS[@]}" >"$WORK/program.log" 2>&1 &
    fi
    PROG_PID=$!
}

# protocol_count INTERFACE.MESSAGE: how many times the program's WAYLAND_DEBUG=client log (started
# with it) shows the message, a request sent or an event received. Objects are written
# wl_surface@3 up to libwayland 1.22 and wl_surface#3 from 1.23 on.
protocol_count() {
    grep -c "${1%%.*}[@#][0-9]*\.${1#*.}(" "$WORK/program.log" || true
}

# wait_first_frame LIMIT: until the program says its first frame went to the compositor.
wait_first_frame() {
    local from
    from=$(now)
    until grep -q 'first frame at' "$WORK/program.log" 2>/dev/null; do
        running || fail "the program ended before its first frame: $(tail -3 "$WORK/program.log")"
        past "$from" "$1" && fail "no first frame within $1 s: $(tail -3 "$WORK/program.log")"
        sleep 0.05
    done
}

# output_shot OUT.png: the compositor's whole output in device pixels; with WESTON_SHOOTER=1 on a
# nested weston, weston's own screenshot of it instead of the X display's.
output_shot() {
    if [ "$COMPOSITOR" = sway ]; then
        as_sway_user timeout 10 grim - >"$1" ||
            fail "grim could not take a screenshot"
    elif [ "$COMPOSITOR" = headless ] || [ "${WESTON_SHOOTER:-0}" = 1 ]; then
        headless_shot "$1"
    else
        timeout 10 xwd -silent -id "$WESTON_WID" >"$WORK/weston.xwd" || fail "xwd could not take a screenshot"
        "$IM_CONVERT" xwd:"$WORK/weston.xwd" -type TrueColor "$1"
    fi
}

# picture_shot OUT.png X Y W H: the picture W x H at (X, Y) of the output, in device pixels,
# brought back to 640 x 480 (sampled at pixel centres, which undoes a whole factor exactly and
# is how a scaled-down picture was made).
picture_shot() {
    output_shot "$WORK/output.png"
    "$IM_CONVERT" "$WORK/output.png" -crop "$4x$5+$2+$3" +repage -sample 640x480! -type TrueColor "$1"
}

# send_keys KEY...: xkb key names (Return, Escape, F11, ctrl+m) to the program's window.
send_keys() {
    local key
    for key in "$@"; do
        if [ "$COMPOSITOR" = sway ]; then
            case $key in
            ctrl+*) as_sway_user wtype -s 300 -M ctrl -k "${key#ctrl+}" -m ctrl ;;
            alt+*) as_sway_user wtype -s 300 -M alt -k "${key#alt+}" -m alt ;;
            *) as_sway_user wtype -s 300 -k "$key" ;;
            esac
        else
            xdotool key --window "$WESTON_WID" "$key" 2>/dev/null
        fi
    done
}

# sway_window FIELD: the program's window (its process PROG_PID) in sway's tree: "rect" gives its
# content as "X Y W H" in surface units, "name" its title, "tiles" how its container is split:
# "LAYOUT N FILLED ...", the layout (splith, splitv, ...), the number of tiles in it (the window's
# among them), whether they fill it along the split without gap or overlap (1) or not yet (0),
# then their rectangles, title bars and the container's, for a message.
sway_window() {
    swaymsg_ -t get_tree | python3 -c '
import json, sys
def walk(node, parent):
    if node.get("app_id") == "io.github.orvantilex.Orvantilex" and node.get("pid") == int(sys.argv[2]):
        return node, parent
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        found = walk(child, node)
        if found:
            return found
    return None
found = walk(json.load(sys.stdin), None)
if not found:
    sys.exit(1)
node, parent = found
if sys.argv[1] == "name":
    print(node["name"])
elif sys.argv[1] == "tiles":
    tiles = parent.get("nodes", [])
    along = {"splith": ("x", "width"), "splitv": ("y", "height")}.get(parent.get("layout"))
    filled = 0
    if along and node in tiles:
        at, size = along
        # The rect of a tile leaves out the title bar above it.
        title = {t["id"]: t["deco_rect"]["height"] if at == "y" else 0 for t in tiles}
        rects = sorted((t["rect"][at] - title[t["id"]], t["rect"][size] + title[t["id"]]) for t in tiles)
        end = parent["rect"][at]
        filled = 1
        for start, length in rects:
            filled &= start == end and length > 0
            end = start + length
        filled &= end == parent["rect"][at] + parent["rect"][size]
    print(parent.get("layout"), len(tiles), int(filled),
          " ".join("%(x)d,%(y)d,%(width)dx%(height)d" % t["rect"] for t in tiles),
          " ".join("deco %(x)d,%(y)d,%(width)dx%(height)d" % t["deco_rect"] for t in tiles),
          "in %(x)d,%(y)d,%(width)dx%(height)d" % parent["rect"])
else:
    r, w = node["rect"], node["window_rect"]
    print(r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"])
' "$1" "$PROG_PID"
}

# sway_tiled LAYOUT N LIMIT: waits until sway has the program's window as one of N tiles side by
# side (splith) or one above the other (splitv), filling their container, and the window's content
# has kept its size a moment; sets TILE_RECT to that content, "X Y W H". Whatever size that is,
# borders and title bars taken off, is sway's to choose (its releases differ by a pixel or two).
sway_tiled() {
    local from rect again= tiles layout count filled
    from=$(now)
    while :; do
        tiles=$(sway_window tiles 2>/dev/null || true)
        rect=$(sway_window rect 2>/dev/null || true)
        read -r layout count filled _ <<<"$tiles"
        if [ "$layout $count $filled" = "$1 $2 1" ] && [ -n "$rect" ] && [ "$rect" = "$again" ]; then
            TILE_RECT=$rect
            return 0
        fi
        past "$from" "$3" && fail "sway did not make the window one of $2 tiles ($1) within $3 s: tiles '$tiles', content $rect"
        again=$rect
        sleep 0.2
    done
}

# The layout: the largest whole factor that fits W x H device pixels, centred; below 640 x 480 the
# screen's proportions as large as fit. Prints "X Y PW PH" relative to the window.
picture_in() {
    awk -v w="$1" -v h="$2" 'BEGIN {
        f = int(w / 640) < int(h / 480) ? int(w / 640) : int(h / 480)
        if (f >= 1) { pw = 640 * f; ph = 480 * f }
        else { pw = w; ph = int(w * 480 / 640); if (ph > h) { ph = h; pw = int(h * 640 / 480) } }
        printf "%d %d %d %d\n", int((w - pw) / 2), int((h - ph) / 2), pw, ph }'
}

# picture_like OUT LIMIT "X Y PW PH" MASK CANDIDATE.png...: takes the picture at X, Y (PW x PH
# device pixels of the output) until it shows what one of the candidates (runner shots) shows,
# for up to LIMIT seconds. At a whole factor the factor is undone and the shots compared pixel for
# pixel (differing_pixels; MASK in screen pixels); scaled down, each candidate is scaled down the
# same way (scale_down) and compared with the MASK scaled too. Sets LIKE and DIFFS.
picture_like() {
    local out=$1 limit=$2 rect=$3 mask=$4 from candidate d i x y pw ph scaled_mask
    shift 4
    read -r x y pw ph <<<"$rect"
    scaled_mask=$(awk -v m="$mask" -v pw="$pw" -v ph="$ph" 'BEGIN {
        n = split(m, v, " ")
        for (i = 1; i <= n; i++) printf "%d ", (i % 2 ? int(v[i] * pw / 640) : int(v[i] * ph / 480))
        }')
    from=$(now)
    while :; do
        running || fail "the program ended: $(tail -3 "$WORK/program.log")"
        output_shot "$WORK/output.png"
        DIFFS=()
        i=0
        for candidate in "$@"; do
            i=$((i + 1))
            if [ "$pw" -ge 640 ]; then
                "$IM_CONVERT" "$WORK/output.png" -crop "${pw}x$ph+$x+$y" +repage -sample 640x480! -type TrueColor "$out"
                # shellcheck disable=SC2086 # the mask is numbers
                d=$(differing_pixels "$out" "$candidate" $mask)
            else
                "$IM_CONVERT" "$WORK/output.png" -crop "${pw}x$ph+$x+$y" +repage -type TrueColor "$out"
                scale_down "$candidate" "$pw" "$ph" "$WORK/candidate_small.png"
                # shellcheck disable=SC2086
                d=$(differing_pixels "$out" "$WORK/candidate_small.png" $scaled_mask)
            fi
            DIFFS+=("$d")
            if [ "$d" = 0 ]; then
                LIKE=$i
                return 0
            fi
        done
        past "$from" "$limit" && break
        sleep 0.2
    done
    LIKE=0
    return 1
}

# scale_down SCREEN.png PW PH OUT.png: the 640 x 480 screen shot scaled down as the window does
# it, nearest pixel at output pixel centres: output pixel o shows screen pixel
# (2o + 1) * 640 / (2 PW), rounded down (ImageMagick's -sample rounds some of them otherwise).
scale_down() {
    "$IM_CONVERT" "$1" -depth 8 rgb:"$WORK/scale_down_in.rgb"
    python3 - "$WORK/scale_down_in.rgb" "$2" "$3" "$WORK/scale_down_out.rgb" <<'PY'
import sys
src = open(sys.argv[1], "rb").read()
pw, ph = int(sys.argv[2]), int(sys.argv[3])
out = bytearray(pw * ph * 3)
columns = [(2 * o + 1) * 640 // (2 * pw) * 3 for o in range(pw)]
for oy in range(ph):
    row = (2 * oy + 1) * 480 // (2 * ph) * 640 * 3
    at = oy * pw * 3
    for sx in columns:
        out[at:at + 3] = src[row + sx:row + sx + 3]
        at += 3
open(sys.argv[4], "wb").write(out)
PY
    "$IM_CONVERT" -size "${2}x$3" -depth 8 rgb:"$WORK/scale_down_out.rgb" -type TrueColor "$4"
}

# bars_black "X Y PW PH" "WX WY WW WH": how many pixels of the window's rectangle (device pixels
# of the output) outside the picture's are not black, 0 when all are; uses the last output shot.
bars_black() {
    local x y pw ph wx wy ww wh
    read -r x y pw ph <<<"$1"
    read -r wx wy ww wh <<<"$2"
    lit_pixels "$WORK/output.png" -crop "${ww}x$wh+$wx+$wy" +repage -fill black \
        -draw "rectangle $((x - wx)),$((y - wy)) $((x - wx + pw - 1)),$((y - wy + ph - 1))"
}

# locate_picture SHOT.png CANDIDATE.png FACTOR ROW [COLUMNS]: where the candidate's screen row
# ROW (its first COLUMNS pixels, all 640 unless told), at the whole factor, is in the shot (red and
# blue only, as differing_pixels compares); prints the picture's top-left "X Y" in the shot,
# nothing when it is not there. For a window the compositor placed where it liked (weston's
# desktop shell), inside a frame it did not draw.
locate_picture() {
    local shot=$1 candidate=$2 factor=$3 row=$4 columns=${5:-640} w
    w=$("$IM_CONVERT" "$shot" -format '%w' info:)
    "$IM_CONVERT" "$shot" -depth 8 rgb:"$WORK/locate_shot.rgb"
    "$IM_CONVERT" "$candidate" -crop "${columns}x1+0+$row" +repage -sample "$((columns * factor))x1!" -depth 8 \
        rgb:"$WORK/locate_row.rgb"
    python3 - "$WORK/locate_shot.rgb" "$WORK/locate_row.rgb" "$w" "$row" "$factor" <<'PY'
import sys
shot = open(sys.argv[1], "rb").read()
row = open(sys.argv[2], "rb").read()
width, screen_row, factor = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
red, blue = shot[0::3], shot[2::3]
row_red, row_blue = row[0::3], row[2::3]
at = red.find(row_red)
while at >= 0:
    if blue[at:at + len(row_blue)] == row_blue and at % width + len(row_red) <= width:
        print(at % width, at // width - screen_row * factor)
        break
    at = red.find(row_red, at + 1)
PY
}

# For tools/measure_idle.sh (sourced, with $top, $work and DISPLAY set): the real compositors the
# native Wayland rows run on, started once for all rounds. weston with the pixman renderer, nested
# in the virtual X display, desktop shell, a 1600 x 1200 output (the window takes the screen
# twice: 1280 x 960); sway 1.7 headless with pixman as an ordinary user (it refuses root), one
# 1280 x 960 output the one tiled window fills, also at twice the screen.
native_user=orvwayland
native_weston_pid=
native_sway_pid=
native_sway_ipc=

native_wayland_start() {
    command -v weston >/dev/null || { echo "weston is missing" >&2; exit 1; }
    mkdir -m 700 "$work/native-weston"
    printf '[core]\nidle-time=0\n[shell]\npanel-position=none\n' >"$work/native-weston.ini"
    XDG_RUNTIME_DIR=$work/native-weston weston --backend=x11-backend.so --use-pixman --socket=native \
        --width=1600 --height=1200 --config="$work/native-weston.ini" >"$work/native-weston.log" 2>&1 &
    native_weston_pid=$!
    for _ in $(seq 200); do [ -S "$work/native-weston/native" ] && break; sleep 0.05; done
    [ -S "$work/native-weston/native" ] || { echo "weston did not start: $(tail -2 "$work/native-weston.log")" >&2; exit 1; }
    if ! command -v sway >/dev/null || [ "$(id -u)" != 0 ]; then
        echo "sway rows left out (needs sway, and root to run it as the user $native_user)" >&2
        return 0
    fi
    id "$native_user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$native_user"
    chmod 711 "$work"
    mkdir -p "$work/native-sway/runtime"
    chmod 700 "$work/native-sway/runtime"
    printf 'output HEADLESS-1 resolution 1280x960 scale 1\ndefault_border none\nseat seat0 hide_cursor 100000\n' \
        >"$work/native-sway/config"
    chown -R "$native_user:" "$work/native-sway"
    setpriv --reuid="$native_user" --regid="$native_user" --clear-groups env -i PATH=/usr/bin:/bin \
        HOME="$work/native-sway" XDG_RUNTIME_DIR="$work/native-sway/runtime" WLR_BACKENDS=headless \
        WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c "$work/native-sway/config" >"$work/native-sway.log" 2>&1 &
    native_sway_pid=$!
    for _ in $(seq 200); do
        native_sway_ipc=$(ls "$work"/native-sway/runtime/sway-ipc.*.sock 2>/dev/null | head -1 || true)
        [ -S "$work/native-sway/runtime/wayland-1" ] && [ -n "$native_sway_ipc" ] && break
        sleep 0.05
    done
    [ -n "$native_sway_ipc" ] || { echo "sway did not start: $(tail -2 "$work/native-sway.log")" >&2; exit 1; }
}

native_wayland_stop() {
    end_all "$native_sway_pid" "$native_weston_pid"
}

# native_as WHERE: the command prefix that runs a program on that compositor (weston or sway).
native_as() {
    if [ "$1" = sway ]; then
        echo setpriv --reuid="$native_user" --regid="$native_user" --clear-groups env -i PATH=/usr/bin:/bin \
            HOME="$work/native-sway" XDG_RUNTIME_DIR="$work/native-sway/runtime" WAYLAND_DISPLAY=wayland-1
    else
        echo env -u DISPLAY XDG_RUNTIME_DIR="$work/native-weston" WAYLAND_DISPLAY=native
    fi
}

# native_server_pids WHERE: the compositor's pid (and the X server under a nested weston).
native_server_pids() {
    if [ "$1" = sway ]; then
        echo "$native_sway_pid"
    else
        echo "$native_weston_pid $xvfb_pid"
    fi
}

# native_key WHERE KEY: a key to the program's window; "hide" moves it to a workspace no one
# looks at (sway), so that no frame callback comes.
native_key() {
    if [ "$1" = sway ]; then
        if [ "$2" = hide ]; then
            # shellcheck disable=SC2046 # a command prefix
            $(native_as sway) swaymsg -s "$native_sway_ipc" 'move container to workspace 9' >/dev/null
        else
            # shellcheck disable=SC2046
            $(native_as sway) wtype -s 300 -k "$2"
        fi
    else
        xdotool key --window "$(xdotool search --class Weston | head -1)" "$2" 2>/dev/null
    fi
}

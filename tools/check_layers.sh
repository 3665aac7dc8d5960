#!/usr/bin/env bash
# Who may include whom (docs/HACKING.md): fails, naming file, line and rule, when
#  - SDL shows up outside the window host (src/host/window/), X11 (Xlib or xcb) outside its
#    backend's folder (src/host/window/x11/), Wayland outside its own (src/host/window/wayland/);
#  - the display-free host (src/host/core/, src/host/common/) or the script runner
#    (src/host/headless/) includes anything of the window host or the page (src/host/window/,
#    src/host/web/), the page anything of the window host, or the window host the page;
#  - the window host's own files (directly in src/host/window/) include a backend folder's header
#    (window/x11/, window/wayland/, window/sdl/): they reach the backends through
#    display_backend.h's table only; window/sdl/'s headers are for the SDL-based backends (sdl/,
#    x11/) only, and no backend includes another's;
#  - the program (src/app, render, clock, calendar, dialogs) or the machine (src/platform)
#    includes a host header (src/host/...);
#  - the machine includes the program;
#  - anything but the adapter's own files touches its private state (vga_detail, vga_state.h);
#  - the program or the hosts include a reader's header that is not theirs (vga_inspect.h is for
#    tests and benchmarks, vga_present.h and vga_pixels.h are not for the program).
# and, inside the program (src/app < the views src/clock, calendar, dialogs < src/render < the
# machine), when
#  - anything below src/app includes src/app;
#  - src/render includes a view;
#  - a view includes another view's files;
#  - two or more modules of src/ (a module is x.h with x.cpp) include each other in a circle.
# Comments and texts are left out, so a comment or a message may name SDL. Run by ctest as check_layers.
# Usage: tools/check_layers.sh [source tree]
set -uo pipefail
top=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$top" || exit 2
failed=0
checked=0

# Lines of code matching a pattern, "N:text", with // comments removed, and string literals but
# an #include's emptied (a text may name an environment variable such as SDL_VIDEODRIVER).
code_matching() {
    sed -E -e '/^[[:space:]]*#[[:space:]]*include/!s/"([^"\\]|\\.)*"/""/g' -e 's://.*$::' "$1" | grep -nE "$2"
}

complain() {  # file, matches (N:text lines), rule
    local line
    while IFS= read -r line; do
        echo "check_layers: $1:${line%%:*}: ${line#*:}"
        echo "    $3"
        failed=1
    done <<<"$2"
}

check() {  # file, pattern, rule
    local hits
    hits=$(code_matching "$1" "$2") && complain "$1" "$hits" "$3"
}

SDL='#[[:space:]]*include[[:space:]]*[<"]SDL|\bSDL_[A-Za-z]'
X11='#[[:space:]]*include[[:space:]]*[<"](X11/|xcb/)|\bxcb_[a-z]|\bX(Open|Close|Set|Get|Sync|Flush|Free|Intern|Send|Map|Unmap|Raise|Select|Pending|Next|Change|Delete|If|Check|List|Events|Window|Default|Connection)[A-Z][A-Za-z]*[[:space:]]*\('
WAYLAND='#[[:space:]]*include[[:space:]]*[<"](wayland-|xkbcommon/|libdecor)|\bwl_[a-z]|\bxdg_[a-z]|\bxkb_[a-z]'
HOST_HEADER='#[[:space:]]*include[[:space:]]*"host/'
PROGRAM_HEADER='#[[:space:]]*include[[:space:]]*"(app|render|clock|calendar|dialogs)/'
ADAPTER_STATE='\bvga_detail\b|#[[:space:]]*include[[:space:]]*"platform/vga_state\.h"'
INSPECT_HEADER='#[[:space:]]*include[[:space:]]*"platform/vga_inspect\.h"'
WINDOW_HEADER='#[[:space:]]*include[[:space:]]*"host/window/'
PAGE_HEADER='#[[:space:]]*include[[:space:]]*"host/web/'
WINDOW_OR_PAGE_HEADER='#[[:space:]]*include[[:space:]]*"host/(window|web)/'
X11_FOLDER_HEADER='#[[:space:]]*include[[:space:]]*"host/window/x11/'
WAYLAND_FOLDER_HEADER='#[[:space:]]*include[[:space:]]*"host/window/wayland/'
SDL_FOLDER_HEADER='#[[:space:]]*include[[:space:]]*"host/window/sdl/'
MACHINE_READERS='#[[:space:]]*include[[:space:]]*"platform/vga_(present|pixels|inspect)\.h"'

while IFS= read -r -d '' file; do
    file=${file#./}
    checked=$((checked + 1))
    case $file in
    src/host/window/*) ;;
    *) check "$file" "$SDL" "SDL belongs in the window host, src/host/window/, only" ;;
    esac
    case $file in
    src/host/window/x11/*) ;;
    *) check "$file" "$X11" "X11 belongs in the X11 backend's folder, src/host/window/x11/, only" ;;
    esac
    case $file in
    src/host/window/wayland/*) ;;
    *) check "$file" "$WAYLAND" "Wayland belongs in the Wayland backend's folder, src/host/window/wayland/, only" ;;
    esac
    case $file in
    src/host/core/* | src/host/common/* | src/host/headless/*)
        check "$file" "$WINDOW_OR_PAGE_HEADER" "core/, common/ and headless/ serve every host: nothing of window/ or web/ here"
        ;;
    src/host/web/*)
        check "$file" "$WINDOW_HEADER" "the page includes nothing of the window host (what both need is in core/ or common/)"
        ;;
    src/host/window/*)
        check "$file" "$PAGE_HEADER" "the window host includes nothing of the page"
        ;;
    esac
    case $file in
    src/host/window/*/*) ;;
    src/host/window/*)
        check "$file" "$X11_FOLDER_HEADER|$WAYLAND_FOLDER_HEADER|$SDL_FOLDER_HEADER" \
            "the window host reaches its backends through display_backend.h's table only"
        ;;
    esac
    case $file in
    src/host/window/x11/*)
        check "$file" "$WAYLAND_FOLDER_HEADER" "no backend includes another's files"
        ;;
    src/host/window/sdl/*)
        check "$file" "$X11_FOLDER_HEADER|$WAYLAND_FOLDER_HEADER" "no backend includes another's files"
        ;;
    src/host/window/wayland/*)
        check "$file" "$X11_FOLDER_HEADER|$SDL_FOLDER_HEADER" \
            "window/sdl/ is for the SDL-based backends (sdl/, x11/); no backend includes another's files"
        ;;
    esac
    case $file in
    src/app/* | src/render/* | src/clock/* | src/calendar/* | src/dialogs/*)
        check "$file" "$HOST_HEADER" "the program never sees a host: no src/host header here"
        check "$file" "$MACHINE_READERS" "the program sees the adapter through platform/vga.h only"
        ;;
    src/platform/*)
        check "$file" "$HOST_HEADER" "the machine never sees a host: no src/host header here"
        check "$file" "$PROGRAM_HEADER" "the machine never sees the program it runs"
        ;;
    esac
    case $file in
    src/platform/vga.h | src/platform/vga.cpp | src/platform/vga_*) ;;
    *) check "$file" "$ADAPTER_STATE" "the adapter's state is private to src/platform/vga*" ;;
    esac
    case $file in
    src/platform/vga*) ;;
    src/* | tools/*) check "$file" "$INSPECT_HEADER" "platform/vga_inspect.h is for tests and benchmarks" ;;
    esac
done < <(find src tests tools bench \( -name node_modules -prune \) -o \( -name '*.cpp' -o -name '*.h' \) -type f -print0)

# ---- the program's own layers: app < views (clock, calendar, dialogs) < render < platform ----
APP_HEADER='#[[:space:]]*include[[:space:]]*"app/'
VIEW_HEADER='#[[:space:]]*include[[:space:]]*"(clock|calendar|dialogs)/'
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
while IFS= read -r -d '' file; do
    file=${file#./}
    case $file in
    src/render/* | src/clock/* | src/calendar/* | src/dialogs/* | src/platform/*)
        check "$file" "$APP_HEADER" "nothing below src/app includes src/app"
        ;;
    esac
    case $file in
    src/render/*) check "$file" "$VIEW_HEADER" "src/render includes no view (clock, calendar, dialogs)" ;;
    esac
    case $file in
    src/clock/* | src/calendar/* | src/dialogs/*)
        view=${file#src/}
        view=${view%%/*}
        others=$(printf '%s\n' clock calendar dialogs | grep -vx "$view" | paste -sd '|')
        check "$file" "#[[:space:]]*include[[:space:]]*\"($others)/" \
            "a view includes no other view's files ($view/ sees render/ and platform/ only)"
        ;;
    esac
    # The include graph of src/'s modules, one "includer included" pair a line, for the circle
    # check: x.cpp and x.h are one module, so two .cpp files that include each other's headers
    # make a circle.
    code_matching "$file" '#[[:space:]]*include[[:space:]]*"' |
        sed -nE 's|^[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*|\1|p' |
        while IFS= read -r included; do
            [ -f "src/$included" ] && [ "${file%.*}" != "src/${included%.*}" ] &&
                echo "${file%.*} src/${included%.*}"
        done >>"$edges"
done < <(find src \( -name '*.cpp' -o -name '*.h' \) -type f -print0)

# tsort names the modules of every circle it finds in order, each including the next and the last
# the first; the include lines that make each circle are reported.
include_line() {  # includer module, included module: "file" and the "N:text" of its include line
    local f hits
    for f in "$1.h" "$1.cpp"; do
        [ -f "$f" ] && hits=$(code_matching "$f" "#[[:space:]]*include[[:space:]]*\"${2#src/}\\.h\"") &&
            { printf '%s\n%s\n' "$f" "$hits"; return 0; }
    done
    return 1
}
circle=()
report_circle() {
    local i from to hits
    for ((i = 0; i < ${#circle[@]}; i++)); do
        from=${circle[i]}
        to=${circle[(i + 1) % ${#circle[@]}]}
        hits=$(include_line "$from" "$to") || hits=$(include_line "$to" "$from") || continue
        complain "${hits%%$'\n'*}" "${hits#*$'\n'}" "no include circle between the modules of src/: ${circle[*]}"
    done
    circle=()
}
while IFS= read -r line; do
    case $line in
    *"input contains a loop"*) [ ${#circle[@]} -gt 0 ] && report_circle ;;
    tsort:\ *) circle+=("${line#tsort: }") ;;
    esac
done < <(tsort "$edges" 2>&1 >/dev/null)
[ ${#circle[@]} -gt 0 ] && report_circle
# ---- end of the program's own layers ----

if [ "$checked" -eq 0 ]; then
    echo "check_layers: no sources found under $top" >&2
    exit 2
fi
if [ "$failed" -ne 0 ]; then
    exit 1
fi
echo "check_layers: $checked files keep to their layers"

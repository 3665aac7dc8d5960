#!/usr/bin/env bash
# Who may include whom (docs/HACKING.md): fails, naming file, line and rule, when
#  - SDL shows up outside the window host's SDL files (src/host/sdl_*, src/host/x11_*,
#    src/host/main_window.cpp), whose headers the headless host does not include;
#  - X11 (Xlib or xcb) shows up outside the X11 backend's files (src/host/x11_*), or Wayland
#    outside the Wayland backend's (src/host/wayland_*);
#  - the presenter core or the key path (src/host/presenter.*, key_path.*, display_backend.h,
#    window_internal.h, window_input.cpp, display_choice.*, recolour_rects.*) knows any display
#    system;
#  - the program (src/app, render, clock, calendar, dialogs) or the machine (src/platform)
#    includes a host header (src/host/...);
#  - the machine includes the program;
#  - anything but the adapter's own files touches its private state (vga_detail, vga_state.h);
#  - the program or the hosts include a reader's header that is not theirs (vga_inspect.h is for
#    tests and benchmarks, vga_present.h and vga_pixels.h are not for the program).
# Comments are left out, so a comment may name SDL. Run by ctest as check_layers.
# Usage: tools/check_layers.sh [source tree]
set -uo pipefail
top=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$top" || exit 2
failed=0
checked=0

# Lines of code matching a pattern, "N:text", with // comments removed.
code_matching() {
    sed -e 's://.*$::' "$1" | grep -nE "$2"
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
SDL_HOST_HEADER='#[[:space:]]*include[[:space:]]*"host/sdl_[a-z0-9_]*\.h"'
MACHINE_READERS='#[[:space:]]*include[[:space:]]*"platform/vga_(present|pixels|inspect)\.h"'

while IFS= read -r -d '' file; do
    file=${file#./}
    checked=$((checked + 1))
    case $file in
    src/host/sdl_* | src/host/x11_* | src/host/main_window.cpp) ;;
    *) check "$file" "$SDL" "SDL belongs in src/host/sdl_*, src/host/x11_* and src/host/main_window.cpp only" ;;
    esac
    case $file in
    src/host/x11_*) ;;
    *) check "$file" "$X11" "X11 belongs in the X11 backend's files, src/host/x11_*, only" ;;
    esac
    case $file in
    src/host/wayland_*) ;;
    *) check "$file" "$WAYLAND" "Wayland belongs in the Wayland backend's files, src/host/wayland_*, only" ;;
    esac
    case $file in
    src/host/headless_host.* | src/host/script.* | src/host/shot_png.* | src/host/export_year.* | \
        src/host/main_script.cpp | src/host/host_time.*)
        check "$file" "$SDL_HOST_HEADER" "the headless host runs without the window host's headers"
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

if [ "$checked" -eq 0 ]; then
    echo "check_layers: no sources found under $top" >&2
    exit 2
fi
if [ "$failed" -ne 0 ]; then
    exit 1
fi
echo "check_layers: $checked files keep to their layers"

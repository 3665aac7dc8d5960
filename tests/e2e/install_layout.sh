#!/usr/bin/env bash
# Desktop integration: `cmake --install` puts the program, its desktop entry and its icons where a
# desktop looks for them; the entry names the program, the icon and the window class the window
# really has; each icon is the size its directory says, transparent around the disc; and the
# committed icons are what tools/make_icon draws from the emblem today.
# Usage: install_layout.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=${1:?usage: install_layout.sh BUILD_DIR SOURCE_DIR}
source_dir=${2:?usage: install_layout.sh BUILD_DIR SOURCE_DIR}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
if command -v convert-im6.q16 >/dev/null 2>&1; then
    IM_CONVERT=convert-im6.q16
    IM_IDENTIFY=identify-im6.q16
    IM_COMPARE=compare-im6.q16
else
    IM_CONVERT=convert
    IM_IDENTIFY=identify
    IM_COMPARE=compare
fi
"$IM_CONVERT" -version 2>/dev/null | grep -q ImageMagick || { echo "SKIP: ImageMagick is not installed"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/orv-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/usr" >"$work/install.log" || fail "cmake --install failed: $(tail -3 "$work/install.log")"

for program in orvantilex orvantilex-script; do
    [ -x "$work/usr/bin/$program" ] || fail "bin/$program was not installed"
done

entry="$work/usr/share/applications/orvantilex.desktop"
[ -f "$entry" ] || fail "share/applications/orvantilex.desktop was not installed"
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$entry" || fail "the desktop entry does not validate"
fi
key() {
    sed -n "s/^$1=//p" "$entry"
}
[ "$(key Exec)" = orvantilex ] || fail "Exec is '$(key Exec)'"
[ "$(key Icon)" = orvantilex ] || fail "Icon is '$(key Icon)'"
[ "$(key StartupWMClass)" = "$(basename "$(key Exec)")" ] || fail "StartupWMClass '$(key StartupWMClass)' is not the program's window class"

mkdir -p "$work/drawn"
"$build/make_icon" "$work/drawn" >/dev/null || fail "make_icon failed"
for size in 16 22 24 32 48 64 128 256; do
    icon="$work/usr/share/icons/hicolor/${size}x$size/apps/orvantilex.png"
    [ -f "$icon" ] || fail "no ${size}x$size icon installed"
    [ "$("$IM_IDENTIFY" -format '%wx%h' "$icon")" = "${size}x$size" ] || fail "the ${size}x$size icon is $("$IM_IDENTIFY" -format '%wx%h' "$icon")"
    [ "$("$IM_CONVERT" "$icon" -format '%[fx:p{0,0}.a]' info:)" = 0 ] || fail "the ${size}x$size icon is not transparent in its corner"
    [ "$("$IM_CONVERT" "$icon" -format '%[fx:p{w/2,h/2}.a]' info:)" = 1 ] || fail "the ${size}x$size icon is empty in its middle"
    d=$("$IM_COMPARE" -metric AE "$icon" "$work/drawn/orvantilex-$size.png" null: 2>&1 || true)
    [ "$d" = 0 ] || fail "the committed ${size}x$size icon differs from what make_icon draws now in $d pixels (run make_icon packaging/icons)"
done
echo "PASS"

#!/usr/bin/env bash
# What `cmake --install` lays down: the programs, their manual pages (compressed without a name or
# time, rendering without a warning, naming every option the program's --help names and no other),
# the copyright notices and the changelog; with the window program its desktop entry and AppStream
# metadata, which validate and name each other, its xscreensaver settings (a screensaver named
# for the program), and its icons, each the size its directory says,
# transparent around the disc and what tools/make_icon draws from the emblem today. A build without
# the window program (configured here in BUILD_DIR/install-no-window) still installs the script
# runner with its page and the notices, and nothing of the window program.
# Usage: install_layout.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=${1:?usage: install_layout.sh BUILD_DIR SOURCE_DIR}
source_dir=${2:?usage: install_layout.sh BUILD_DIR SOURCE_DIR}
app_id=io.github.orvantilex.Orvantilex

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
if command -v magick >/dev/null 2>&1; then
    IM_CONVERT=magick
    IM_IDENTIFY=identify
    IM_COMPARE=compare
elif command -v convert-im6.q16 >/dev/null 2>&1; then
    IM_CONVERT=convert-im6.q16
    IM_IDENTIFY=identify-im6.q16
    IM_COMPARE=compare-im6.q16
else
    IM_CONVERT=convert
    IM_IDENTIFY=identify
    IM_COMPARE=compare
fi
"$IM_CONVERT" -version 2>/dev/null | grep -q ImageMagick || { echo "SKIP: ImageMagick is not installed"; exit 77; }
for tool in man appstreamcli desktop-file-validate; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed (bash tools/deps.sh test)"; exit 77; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/orv-install.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A program's long options as its --help lists them, one a line; nothing when it has no --help yet
# (its usage text does not mention one).
help_options() {
    grep -aq -- '--help' "$1" || return 0
    local text
    text=$(timeout 10 "$1" --help) || fail "$(basename "$1") --help failed"
    grep -o -- '--[a-z][a-z-]*' <<<"$text" | LC_ALL=C sort -u
}

# Checks the manual page of PROGRAM installed under PREFIX.
check_manual_page() {
    local prefix=$1 program=$2
    local page="$prefix/share/man/man1/$program.1.gz"
    [ -f "$page" ] || fail "share/man/man1/$program.1.gz was not installed"
    # gzip's header: byte 3 holds the flags (8: a file name follows), bytes 4-7 the time.
    read -r -a header < <(od -An -tx1 -N8 "$page")
    [ "${header[0]}${header[1]}" = 1f8b ] || fail "$program.1.gz is not gzip data"
    [ $((0x${header[3]} & 8)) = 0 ] || fail "$program.1.gz keeps a file name (compress it with gzip -n)"
    [ "${header[4]}${header[5]}${header[6]}${header[7]}" = 00000000 ] || fail "$program.1.gz keeps a time (compress it with gzip -n)"
    cmp -s <(gzip -dc "$page") "$source_dir/packaging/man/$program.1" || fail "$program.1.gz is not packaging/man/$program.1"
    local warnings
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) ||
        fail "man cannot render $program.1: $warnings"
    [ -z "$warnings" ] || fail "$program.1 renders with warnings: $warnings"
    local text
    text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | col -b)
    grep -q "^ *$program - " <<<"$text" || fail "$program.1 has no NAME line for $program"
    local listed documented
    listed=$(help_options "$prefix/bin/$program")
    if [ -n "$listed" ]; then
        documented=$(gzip -dc "$page" | sed 's/\\-/-/g' | grep -o -- '--[a-z][a-z-]*' | LC_ALL=C sort -u)
        local missing extra
        missing=$(LC_ALL=C comm -23 <(echo "$listed") <(echo "$documented") | paste -sd ' ')
        extra=$(LC_ALL=C comm -13 <(echo "$listed") <(echo "$documented") | paste -sd ' ')
        [ -z "$missing" ] || fail "$program --help lists $missing but $program.1 does not document it"
        [ -z "$extra" ] || fail "$program.1 documents $extra but $program --help does not list it"
        # The synopsis too shows every option, each in the forms of the command it goes with.
        local synopsis
        synopsis=$(gzip -dc "$page" | sed -n '/^\.SH SYNOPSIS/,/^\.SH /p' | sed 's/\\-/-/g' |
            grep -o -- '--[a-z][a-z-]*' | LC_ALL=C sort -u)
        missing=$(LC_ALL=C comm -23 <(echo "$listed") <(echo "$synopsis") | paste -sd ' ')
        [ -z "$missing" ] || fail "$program --help lists $missing but the synopsis of $program.1 does not show"
    else
        echo "note: $program has no --help yet, its options are not compared with its page"
    fi
}

# The copyright notices and the changelog under share/doc/orvantilex.
check_notices() {
    local doc="$1/share/doc/orvantilex"
    [ "$(head -1 "$doc/copyright" 2>/dev/null)" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
        fail "share/doc/orvantilex/copyright is missing or not in the machine-readable format"
    cmp -s "$doc/FONT-NOTICE" "$source_dir/docs/FONT-NOTICE" || fail "share/doc/orvantilex/FONT-NOTICE is missing or not docs/FONT-NOTICE"
    cmp -s <(gzip -dc "$doc/changelog.Debian.gz" 2>/dev/null) "$source_dir/packaging/changelog" ||
        fail "share/doc/orvantilex/changelog.Debian.gz is missing or not packaging/changelog"
    # Every glyph source the notice names has its copyright in the copyright file too.
    grep -q "WenQuanYi's Board of Trustees" "$doc/copyright" || fail "the copyright file leaves out the WenQuanYi glyphs"
    grep -q "Dale Schumacher" "$doc/copyright" || fail "the copyright file leaves out the Schumacher glyphs"
}

check_permissions() {
    local loose
    loose=$(find "$1" -perm /022 -printf '%m %P\n')
    [ -z "$loose" ] || fail "group- or world-writable after install: $loose"
    loose=$(find "$1" -type f ! -path '*/bin/*' -perm /111 -printf '%m %P\n')
    [ -z "$loose" ] || fail "executable data files: $loose"
}

# ---- the build under test, with the window program --------------------------------------------
usr="$work/usr"
(umask 002 && cmake --install "$build" --prefix "$usr") >"$work/install.log" || fail "cmake --install failed: $(tail -3 "$work/install.log")"
for program in orvantilex orvantilex-script; do
    [ -x "$usr/bin/$program" ] || fail "bin/$program was not installed"
    check_manual_page "$usr" "$program"
done
check_notices "$usr"
check_permissions "$usr"

entry="$usr/share/applications/$app_id.desktop"
[ -f "$entry" ] || fail "share/applications/$app_id.desktop was not installed"
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
key() {
    sed -n "s/^$1=//p" "$entry"
}
[ "$(key Exec)" = orvantilex ] || fail "Exec is '$(key Exec)'"
[ "$(key Icon)" = orvantilex ] || fail "Icon is '$(key Icon)'"
[ "$(key StartupWMClass)" = "$(basename "$(key Exec)")" ] || fail "StartupWMClass '$(key StartupWMClass)' is not the program's window class"

metainfo="$usr/share/metainfo/$app_id.metainfo.xml"
[ -f "$metainfo" ] || fail "share/metainfo/$app_id.metainfo.xml was not installed"
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 || fail "the metainfo does not validate: $(cat "$work/appstream.log")"
[ "$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")" = "$app_id" ] || fail "the metainfo's id is not $app_id"
[ "$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")" = "$(basename "$entry")" ] ||
    fail "the metainfo does not launch the installed desktop entry"
# AppStream 1.0 refuses a component with no homepage; the validator before it did not ask.
grep -q '<url type="homepage">https://[^<]*</url>' "$metainfo" || fail "the metainfo has no homepage"
for program in orvantilex orvantilex-script; do
    grep -q "<binary>$program</binary>" "$metainfo" || fail "the metainfo does not provide $program"
done

saver="$usr/share/xscreensaver/config/orvantilex.xml"
[ -f "$saver" ] || fail "share/xscreensaver/config/orvantilex.xml was not installed"
cmp -s "$saver" "$source_dir/packaging/xscreensaver/orvantilex.xml" || fail "the xscreensaver settings are not packaging/xscreensaver/orvantilex.xml"
python3 -c 'import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); sys.exit(r.tag != "screensaver" or r.get("name") != "orvantilex")' "$saver" ||
    fail "the installed xscreensaver settings are not a screensaver named orvantilex"

mkdir -p "$work/drawn"
"$build/make_icon" "$work/drawn" >/dev/null || fail "make_icon failed"
for size in 16 22 24 32 48 64 128 256; do
    icon="$usr/share/icons/hicolor/${size}x$size/apps/orvantilex.png"
    [ -f "$icon" ] || fail "no ${size}x$size icon installed"
    [ "$("$IM_IDENTIFY" -format '%wx%h' "$icon")" = "${size}x$size" ] || fail "the ${size}x$size icon is $("$IM_IDENTIFY" -format '%wx%h' "$icon")"
    [ "$("$IM_CONVERT" "$icon" -format '%[fx:p{0,0}.a]' info:)" = 0 ] || fail "the ${size}x$size icon is not transparent in its corner"
    [ "$("$IM_CONVERT" "$icon" -format '%[fx:p{w/2,h/2}.a]' info:)" = 1 ] || fail "the ${size}x$size icon is empty in its middle"
    d=$("$IM_COMPARE" -metric AE "$icon" "$work/drawn/orvantilex-$size.png" null: 2>&1 || true)
    [ "$d" = 0 ] || fail "the committed ${size}x$size icon differs from what make_icon draws now in $d pixels (run make_icon packaging/icons)"
done

# ---- a build without the window program -------------------------------------------------------
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
no_window="$build/install-no-window"
{
    cmake -S "$source_dir" -B "$no_window" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$compiler" \
        -DORV_WINDOW=OFF -DBUILD_TESTING=OFF -DORV_BENCH=OFF &&
        cmake --build "$no_window" -j4 --target orvantilex-script orvantilex_docs &&
        cmake --install "$no_window" --prefix "$work/script-only"
} >"$work/no-window.log" 2>&1 || fail "a build without the window program does not install: $(tail -5 "$work/no-window.log")"
[ -x "$work/script-only/bin/orvantilex-script" ] || fail "without the window program, bin/orvantilex-script was not installed"
check_manual_page "$work/script-only" orvantilex-script
check_notices "$work/script-only"
left=$(cd "$work/script-only" && find . -name '*orvantilex.*' -o -name orvantilex -type f)
[ -z "$left" ] || fail "without the window program, its files were installed: $left"
echo "PASS"

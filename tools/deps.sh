#!/usr/bin/env bash
# Installs the Debian packages the build, the package or the tests need, when any is missing.
# Usage: tools/deps.sh build|clang|package|test|generators|web
#   build    what building the programs needs
#   clang    the clang tools/test.sh also builds with, and its sanitizer and fuzzer runtime
#   package  that and what `cpack -G DEB` and the checks of a package need
#   test     all of that and what the tests need (the package tests install the .deb in a root
#            made by debootstrap)
#   generators  what the table generators in tools/ read (fonts, astronomy)
#   web      what the web page's build (tools/web.sh) and its browser tests need
set -euo pipefail

build_packages=(cmake make g++ pkg-config libsdl2-dev libx11-dev libxcb1-dev libxinerama-dev libpng-dev libgtest-dev
  libbenchmark-dev libwayland-dev libxkbcommon-dev wayland-protocols libdecor-0-dev)
package_packages=(dpkg-dev file lintian appstream desktop-file-utils man-db)
test_packages=(xvfb x11-utils x11-apps xdotool openbox strace imagemagick sox faketime libfaketime clang dbus
  debootstrap wget weston pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus-daemon)
# The key tests build a Chinese UTF-8 locale of their own from the locale sources.
test_packages+=(locales)
# The compositors, screenshots and key senders of the native Wayland tests.
test_packages+=(sway grim wtype python3 libdecor-0-plugin-1-cairo)
# The almanac text and calendar file's references, and the map's sun's (tests/daylight_ephem.py):
# the ephemeris, a lunar table, an iCalendar parser and a calendar program that imports the file.
test_packages+=(python3-ephem python3-lunardate python3-icalendar calcurse)
# The root window over two RandR monitors (a test client sets them), and other hacks' xscreensaver
# settings files to hold the program's against.
test_packages+=(libxrandr-dev xscreensaver-data)
web_packages=(emscripten chromium python3-websocket)
# The page's second engine in the tests, driven over its own WebDriver BiDi endpoint.
web_packages+=(firefox-esr)
# nodejs runs the map's generator; its npm packages come with `npm ci` in tools/map. Debian's
# nodejs has no npm of its own, so Debian's npm comes too, unless an npm is there already: a
# nodejs from its makers' repository ships one, and conflicts with Debian's.
generator_packages=(xfonts-wqy xfonts-base pcf2bdf python3-ephem python3-erfa python3-lunardate nodejs)
command -v npm >/dev/null 2>&1 || generator_packages+=(npm)

# The sanitizer and fuzzer runtime of the clang that builds: libclang-rt-N-dev for clang N, N
# from the clang on PATH or, before it is installed, from the version the clang package brings
# (14 on Debian 12, 19 on Debian 13); the default's libclang-rt-dev when apt cannot tell.
clang_runtime() {
    local major=
    if command -v clang >/dev/null 2>&1; then
        major=$(clang --version 2>/dev/null | sed -n '1s/.*clang version \([0-9][0-9]*\).*/\1/p')
    fi
    if [ -z "$major" ]; then
        major=$(apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -1)
    fi
    if [ -n "$major" ] && apt-cache show "libclang-rt-$major-dev" >/dev/null 2>&1; then
        echo "libclang-rt-$major-dev"
    else
        echo libclang-rt-dev
    fi
}

mode=${1:-build}
case "$mode" in
  build) wanted=("${build_packages[@]}") ;;
  clang) wanted=(clang "$(clang_runtime)") ;;
  package) wanted=("${build_packages[@]}" "${package_packages[@]}") ;;
  generators) wanted=("${generator_packages[@]}") ;;
  web) wanted=("${build_packages[@]}" "${web_packages[@]}") ;;
  test) wanted=("${build_packages[@]}" "${package_packages[@]}" "${test_packages[@]}" "${web_packages[@]}" "$(clang_runtime)") ;;
  *)
    echo "tools/deps.sh: unknown mode '$mode'" >&2
    echo "usage: tools/deps.sh build|clang|package|test|generators|web" >&2
    exit 2
    ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  as_root=(sudo)
elif command -v sudo >/dev/null 2>&1 && [ -t 0 ]; then
  as_root=(sudo)
else
  echo "These packages are missing and I cannot install them without root:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  echo "Run that, then run this command again." >&2
  exit 1
fi
# What apt and dpkg print goes to a log; a line says what is installed, the log's end shows when
# it fails.
top=$(cd "$(dirname "$0")/.." && pwd)
log=${ORV_DEPS_LOG:-$top/build/deps-$mode.log}
mkdir -p "$(dirname "$log")"
echo "installing with apt: ${missing[*]} (its output: $log)"
export DEBIAN_FRONTEND=noninteractive
: >"$log"
"${as_root[@]}" apt-get update -q >>"$log" 2>&1 || echo "apt-get update failed; installing from the lists apt has (log: $log)"
if ! "${as_root[@]}" apt-get install -y -q "${missing[@]}" >>"$log" 2>&1; then
  tail -n 30 "$log"
  echo "FAILED: apt-get install ${missing[*]} (whole log: $log)"
  exit 1
fi

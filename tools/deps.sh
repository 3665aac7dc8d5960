#!/usr/bin/env bash
# Installs the Debian packages the build, the package or the tests need, when any is missing.
# Usage: tools/deps.sh build|package|test|generators
#   build    what building the programs needs
#   package  that and what `cpack -G DEB` and the checks of a package need
#   test     all of that and what the tests need (the package tests install the .deb in a root
#            made by debootstrap)
#   generators  what the table generators in tools/ read (fonts, astronomy)
set -euo pipefail

build_packages=(cmake make g++ pkg-config libsdl2-dev libx11-dev libxcb1-dev libpng-dev libgtest-dev libbenchmark-dev)
package_packages=(dpkg-dev file lintian appstream desktop-file-utils man-db)
test_packages=(xvfb x11-utils x11-apps xdotool openbox strace imagemagick sox faketime libfaketime clang libclang-rt-14-dev dbus
  debootstrap wget weston
  sway grim wtype python3 libwayland-dev libxkbcommon-dev wayland-protocols libdecor-0-dev libdecor-0-plugin-1-cairo)
generator_packages=(xfonts-wqy xfonts-base pcf2bdf python3-ephem python3-erfa python3-lunardate)

mode=${1:-build}
case "$mode" in
  build) wanted=("${build_packages[@]}") ;;
  package) wanted=("${build_packages[@]}" "${package_packages[@]}") ;;
  generators) wanted=("${generator_packages[@]}") ;;
  test) wanted=("${build_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "tools/deps.sh: unknown mode '$mode'" >&2
    echo "usage: tools/deps.sh build|package|test|generators" >&2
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

echo "Installing: ${missing[*]}"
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
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq || true
"${as_root[@]}" apt-get install -y -qq "${missing[@]}"

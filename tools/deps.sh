#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# Usage: tools/deps.sh build|test|generators (generators: what the table generators in tools/ read)
set -euo pipefail

build_packages=(cmake make g++ pkg-config libsdl2-dev libx11-dev libpng-dev libgtest-dev libbenchmark-dev)
test_packages=(xvfb x11-utils x11-apps xdotool openbox desktop-file-utils imagemagick sox faketime libfaketime clang libclang-rt-14-dev dbus)

generator_packages=(xfonts-wqy xfonts-base pcf2bdf python3-ephem python3-erfa python3-lunardate)

wanted=("${build_packages[@]}")
if [ "${1:-build}" = test ]; then
  wanted+=("${test_packages[@]}")
elif [ "${1:-build}" = generators ]; then
  wanted=("${generator_packages[@]}")
fi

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

#!/usr/bin/env bash
# The program as a web page.
#   bash tools/web.sh build   writes the page to build-web/ (index.html at its top)
#   bash tools/web.sh serve   builds it when missing and serves build-web/ on 127.0.0.1 (PORT,
#                             8640 when unset), printing the address
# ORV_WERROR=ON makes every compiler warning fail the build, as -DORV_WERROR=ON does for the
# native builds (the page's test build turns it on).
# Needs Debian's emscripten (bash tools/deps.sh web) and the native build's tools (cmake, g++,
# libpng) for the icons, which the program's own graphics kernel draws.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build-web
objects=$root/build-web-obj
native=$root/build-web-tools

build() {
  if ! command -v emcc >/dev/null 2>&1 || ! command -v emcmake >/dev/null 2>&1; then
    echo "tools/web.sh: emcc is missing; bash tools/deps.sh web installs Debian's emscripten" >&2
    exit 1
  fi
  # Debian's emscripten finds its JavaScript modules (acorn) only through Debian's node; any
  # other node is told where they are.
  export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
  mkdir -p "$objects"
  # emcmake names its cmake command on standard error: said only when something fails.
  if ! emcmake cmake -S "$root" -B "$objects" -DCMAKE_BUILD_TYPE=MinSizeRel -DORV_WINDOW=OFF -DORV_BENCH=OFF \
    -DORV_WERROR="${ORV_WERROR:-OFF}" >"$objects/configure.log" 2>&1; then
    cat "$objects/configure.log" >&2
    exit 1
  fi
  cmake --build "$objects" --target orvantilex -j4 >/dev/null
  cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DORV_WINDOW=OFF -DORV_WERROR="${ORV_WERROR:-OFF}" \
    -DORV_BENCH=OFF >/dev/null
  cmake --build "$native" --target make_icon -j4 >/dev/null
  local icons=$native/icons
  rm -rf "$icons" && mkdir -p "$icons"
  "$native/make_icon" "$icons" >/dev/null

  rm -rf "$out.new" && mkdir -p "$out.new"
  cp "$root/web/index.html" "$root/web/page.js" "$root/web/wake.js" "$root/web/manifest.webmanifest" "$out.new/"
  cp "$objects/orvantilex.js" "$objects/orvantilex.wasm" "$out.new/"
  for size in 32 128 256; do
    cp "$icons/orvantilex-$size.png" "$out.new/icon-$size.png"
  done
  # The worker's list: every file of the page, and a version that changes with any of them.
  local files=("./") version
  while IFS= read -r name; do
    files+=("$name")
  done < <(cd "$out.new" && ls)
  version=orvantilex-$(cd "$out.new" && cat -- * | sha256sum | cut -c1-16)
  local list
  list=$(printf "'%s', " "${files[@]}")
  sed -e "s|@VERSION@|$version|" -e "s|@FILES@|${list%, }|" "$root/web/sw.js" >"$out.new/sw.js"
  rm -rf "$out" && mv "$out.new" "$out"
  echo "tools/web.sh: the page is in $out ($(cd "$out" && ls | wc -l) files)"
}

serve() {
  [ -f "$out/index.html" ] || build
  local port=${PORT:-8640}
  echo "Serving the page at http://127.0.0.1:$port/ (Ctrl+C ends)"
  exec python3 -m http.server --bind 127.0.0.1 --directory "$out" "$port"
}

case "${1:-}" in
  build) build ;;
  serve) serve ;;
  *)
    echo "usage: bash tools/web.sh build|serve" >&2
    exit 2
    ;;
esac

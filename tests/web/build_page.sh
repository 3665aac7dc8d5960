#!/usr/bin/env bash
# The web page tests' first step: builds the page (tools/web.sh build), any compiler warning an
# error as in the native test builds; 77 when there is no emscripten to build it with.
set -euo pipefail
if ! command -v emcc >/dev/null 2>&1; then
  echo "SKIP: no emcc (bash tools/deps.sh web installs Debian's emscripten)"
  exit 77
fi
ORV_WERROR=ON exec bash "$1/tools/web.sh" build

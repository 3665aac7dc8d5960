#!/usr/bin/env bash
# The host's mutable statics stay within their bound, counted by tools/count_statics.sh from the
# build's objects; first the count itself is checked on a fixture whose variables are known, so
# that a count that misses state (or takes constants for it) cannot pass unseen.
#   bash tests/count_statics.sh SOURCE_DIR BUILD_DIR CXX BOUND
set -euo pipefail

if [ $# -ne 4 ]; then
  echo "usage: bash tests/count_statics.sh SOURCE_DIR BUILD_DIR CXX BOUND" >&2
  exit 2
fi
source_dir=$1 build=$2 cxx=$3 bound=$4
fixture=$source_dir/tests/data/count_statics
work=$(mktemp -d "${TMPDIR:-/tmp}/count-statics.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Laid out as a build folder's object of src/host, with the build's compiler, at two levels.
status=0
for flags in "-O2 -fPIC" "-O0"; do
  rm -rf "$work/CMakeFiles"
  mkdir -p "$work/CMakeFiles/fixture.dir/src/host"
  # shellcheck disable=SC2086
  "$cxx" -std=c++17 $flags -c "$fixture/fixture.cpp" -o "$work/CMakeFiles/fixture.dir/src/host/fixture.cpp.o"
  bash "$source_dir/tools/count_statics.sh" "$work" >"$work/listed"
  grep -v '^total: ' "$work/listed" | cut -f3 | sort >"$work/names"
  if ! diff <(sort "$fixture/expected.txt") "$work/names" >"$work/diff"; then
    echo "FAILED: the count over the fixture ($cxx $flags) is not the fixture's variables (<: missed, >: taken for state):"
    cat "$work/diff"
    status=1
  fi
  if ! grep -qx "total: $(wc -l <"$fixture/expected.txt") mutable statics in src/host" "$work/listed"; then
    echo "FAILED: the fixture's total ($cxx $flags) is not $(wc -l <"$fixture/expected.txt"): $(tail -1 "$work/listed")"
    status=1
  fi
done
[ "$status" -eq 0 ] || exit 1

bash "$source_dir/tools/count_statics.sh" "$build" --max "$bound"

#!/usr/bin/env bash
# The host's mutable statics, read from its built objects: every file-level or function-static
# variable of src/host that sits in a writable section (.bss, .data, .data.rel.local, thread-local
# ones too), one line each, then the total. Constants are left out wherever the compiler put them
# (.rodata, .data.rel.ro: tables of calls and listeners are written once by the loader), and so is
# what the compiler makes for itself: vtables, typeinfo, guard variables, the exception
# personality's references and the sanitizers' own data.
#   bash tools/count_statics.sh BUILD_DIR... [--max N]
# A BUILD_DIR is a native build (nm reads its ELF objects) or the page's object folder
# (build-web-obj: its WebAssembly objects are read with llvm-readobj, one data segment a
# variable); name both for the whole host. A source built into several targets or both builds
# counts once. One line a variable: its source, section and name, tab-separated. With --max, more
# than N fails.
set -euo pipefail

usage() {
  echo "usage: bash tools/count_statics.sh BUILD_DIR... [--max N]" >&2
  exit 2
}

builds=()
max=
while [ $# -gt 0 ]; do
  case $1 in
    --max)
      [ $# -ge 2 ] || usage
      max=$2
      shift 2
      ;;
    -*) usage ;;
    *)
      builds+=("$1")
      shift
      ;;
  esac
done
[ ${#builds[@]} -ge 1 ] || usage
if [ -n "$max" ] && ! [[ $max =~ ^[0-9]+$ ]]; then
  echo "count_statics: --max wants a whole number, not '$max'" >&2
  exit 2
fi
objects=()
for build in "${builds[@]}"; do
  if [ ! -d "$build/CMakeFiles" ]; then
    echo "count_statics: $build is not a build folder (no CMakeFiles in it)" >&2
    exit 2
  fi
  mapfile -t found < <(find "$build/CMakeFiles" -path '*/src/host/*' -name '*.o' | sort)
  if [ ${#found[@]} -eq 0 ]; then
    echo "count_statics: no objects of src/host under $build/CMakeFiles: build it first" >&2
    exit 2
  fi
  objects+=("${found[@]}")
done

# Each variable as "source<TAB>mangled name<TAB>section".
list_object() {
  local object=$1 source
  source=src/host/${object#*/src/host/}
  source=${source%.o}
  if [ "$(head -c 4 "$object" | od -An -tx1 | tr -d ' ')" = 0061736d ]; then
    if ! command -v llvm-readobj >/dev/null 2>&1; then
      echo "count_statics: $object is WebAssembly, and llvm-readobj (Debian's llvm) is missing to read it" >&2
      exit 2
    fi
    # WebAssembly: with -fdata-sections each variable is a data segment named for its section.
    llvm-readobj --sections "$object" | awk -v src="$source" '
      $1 == "Name:" && $2 ~ /^\.(bss|data|tbss|tdata)\./ {
        match($2, /^\.(bss|data|tbss|tdata)\./)
        section = substr($2, 1, RLENGTH - 1)
        name = substr($2, RLENGTH + 1)
        if (name ~ /^rel\.ro\./) next
        print src "\t" name "\t" section
      }'
  else
    nm -f sysv "$object" | awk -F '|' -v src="$source" '
      {
        name = $1; class = $3; type = $4; section = $7
        gsub(/ /, "", name); gsub(/ /, "", class); gsub(/ /, "", type); gsub(/ /, "", section)
        if (type != "OBJECT" && type != "TLS") next
        if (section !~ /^\.(bss|data|tbss|tdata)/ || section ~ /^\.data\.rel\.ro/) next
        print src "\t" name "\t" section
      }'
  fi
}

command -v nm >/dev/null 2>&1 && command -v c++filt >/dev/null 2>&1 ||
  { echo "count_statics: nm and c++filt (binutils) are missing" >&2; exit 2; }
for object in "${objects[@]}"; do
  list_object "$object" || exit 2
done | awk -F '\t' -v OFS='\t' '
  # The optimiser may split a variable into its parts (clang names them x.0, x.1): one variable.
  { sub(/\.(lto_priv\.)?[0-9]+$/, "", $2) }
  $2 ~ /^_ZT[VIST]/ || $2 ~ /^_ZGV/ || $2 ~ /^DW\.ref\./ { next }
  $2 ~ /^(__asan|___asan|__odr_asan|__sancov|__ubsan|__llvm|__profc|__profd|__unnamed_[0-9]+$|\.L)/ { next }
  !seen[$1 "\t" $2]++' | sort -t "$(printf '\t')" -k1,1 -k2,2 >"${TMPDIR:-/tmp}/count_statics.$$"
trap 'rm -f "${TMPDIR:-/tmp}/count_statics.$$"' EXIT

total=0
while IFS=$'\t' read -r source name section; do
  printf '%s\t%s\t%s\n' "$source" "$section" "$(printf '%s' "$name" | c++filt)"
  total=$((total + 1))
done <"${TMPDIR:-/tmp}/count_statics.$$"
echo "total: $total mutable statics in src/host"
if [ -n "$max" ] && [ "$total" -gt "$max" ]; then
  echo "count_statics: $total is more than the bound of $max: the host's state belongs in the structs it hands in" >&2
  exit 1
fi

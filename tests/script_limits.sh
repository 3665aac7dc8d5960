#!/bin/bash
# Scripts cannot exhaust the runner's memory: under a 256 MiB address-space limit, /dev/zero as the
# script and huge lines end at once with a clear reason, a 10 MB typed text runs, and a script
# that does not fit a smaller limit ends with a message; never an abort (status 134).
# Usage: script_limits.sh ORVANTILEX_SCRIPT
set -u
BIN=$(realpath "$1")
if ldd "$BIN" 2> /dev/null | grep -q 'libasan'; then
    echo "skipped: a sanitizer build reserves more address space than the limits allow"
    exit 77
fi
source "$(dirname "$0")/script_checks.sh"
# run KIB ARGS...: the runner under an address-space limit of KIB KiB, within 60 s; sets status
# and leaves standard output in out, standard error in err.
run() {
    local limit=$1
    shift
    (ulimit -v "$limit" && exec timeout 60 "$BIN" "$@") > out 2> err
    status=$?
}
error_is() { [ "$(cat err)" = "$1" ]; }
MIB256=262144

run $MIB256 /dev/zero
check "/dev/zero: status 2" [ $status -eq 2 ]
check "/dev/zero: the reason" error_is "line 1: the line is longer than 16 MiB"
run $MIB256 - < /dev/zero
check "/dev/zero on standard input: status 2" [ $status -eq 2 ]
check "/dev/zero on standard input: the reason" error_is "line 1: the line is longer than 16 MiB"

# Lines of a few kinds, each about 10 MB and 30 MB long.
typed() {  # typed BYTES: a script that types that many characters, then gives them time
    printf 'clock 2024-06-15 12:00:01\nwait 0.1\ntype '
    head -c "$1" /dev/zero | tr '\0' '7'
    printf '\nwait 1\nkey Esc\nwait 1\n'
}
typed 10000000 > ten.script
run $MIB256 ten.script
check "a 10 MB type line: status 0" [ $status -eq 0 ]
check "a 10 MB type line: the program ran to its exit" grep -qE '^12:00:0[0-9]\.[0-9]{2} exit$' out
typed 30000000 > thirty.script
run $MIB256 thirty.script
check "a 30 MB type line: status 2" [ $status -eq 2 ]
check "a 30 MB type line: the reason" error_is "line 3: the line is longer than 16 MiB"
{ printf 'wait '; head -c 10000000 /dev/zero | tr '\0' '9'; printf '\n'; } > wait.script
run $MIB256 wait.script
check "a 10 MB wait token: status 2" [ $status -eq 2 ]
check "a 10 MB wait token: a short quote" \
    error_is "line 1: wait: '9999999999999999999999999999999999999999...' seconds is too long (at most 1000000)"

# As many actions as a script may hold, and one more.
yes 'click left 1 1' | head -n 666666 > many.script
printf 'key Esc\nkey Esc\nwait 1\n' >> many.script
run $MIB256 many.script
check "two million actions: status 0" [ $status -eq 0 ]
echo 'key Esc' >> many.script
run $MIB256 many.script
check "one action more: status 2" [ $status -eq 2 ]
check "one action more: the reason" error_is "line 666670: key: the script has more than 2000000 actions"
# Too little memory for them: a message, not an abort.
run 40000 many.script
check "too little memory: status 1" [ $status -eq 1 ]
check "too little memory: the reason" error_is "orvantilex-script: out of memory"

exit $failed

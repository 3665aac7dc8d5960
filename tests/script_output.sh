#!/bin/bash
# The script runner's output is never lost in silence: a log that cannot be written (a full
# device, a closed standard output) is an error with a message; a run that is killed leaves only
# whole event lines; a shot that does not fit leaves no partial PNG (and an older file whole).
# Usage: script_output.sh ORVANTILEX_SCRIPT
set -u
BIN=$(realpath "$1")
source "$(dirname "$0")/script_checks.sh"
first_error_is() { [ "$(head -n1 err)" = "$1" ]; }

printf 'clock 2024-06-15 10:59:53\nwait 9\nkey Esc\nwait 1\n' > chime.script

# ---- a log that cannot be written
"$BIN" chime.script > /dev/full 2> err
status=$?
check "/dev/full: status 1" [ $status -eq 1 ]
check "/dev/full: the reason" first_error_is "cannot write the event log: No space left on device"

"$BIN" chime.script >&- 2> err
status=$?
check "closed standard output: status 1" [ $status -eq 1 ]
check "closed standard output: the reason" \
    first_error_is "orvantilex-script: standard output is closed: the event log would be lost"

"$BIN" - <&- > log 2> err
status=$?
check "closed standard input as the script: status 2" [ $status -eq 2 ]
check "closed standard input as the script: the reason" \
    first_error_is "orvantilex-script: cannot read script '(standard input)': Bad file descriptor"

"$BIN" chime.script > log 2> err
status=$?
check "a writable log: status 0 and seven lines" [ $status -eq 0 -a "$(wc -l < log)" -eq 7 ]

# ---- killed runs: a chime every virtual hour, for days
printf 'clock 2024-06-15 00:59:50\nwait 1000000\n' > long.script
whole_lines() {  # every line of the file is an event line, and the last one ends
    [ -s "$1" ] && [ -z "$(tail -c1 "$1")" ] &&
        ! grep -qvE '^[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{2} (tone [0-9]+ Hz [0-9]+ ms|exit)$' "$1"
}
for signal in TERM KILL; do
    timeout -s $signal 2 "$BIN" long.script > killed.log 2> err
    status=$?
    check "timeout -s $signal: the run was killed" [ $status -eq 124 -o $status -eq 137 ]
    check "timeout -s $signal: at least an hour of chimes" [ "$(wc -l < killed.log)" -ge 6 ]
    check "timeout -s $signal: only whole lines" whole_lines killed.log
    # A pipe's reader sees the same.
    timeout -s $signal 2 "$BIN" long.script 2> err | cat > piped.log
    check "timeout -s $signal through a pipe: only whole lines" whole_lines piped.log
done

# ---- shots that do not fit
printf 'clock 2024-06-15 12:00:01\nwait 0.1\nshot out/a shot.png\nwait 0.1\n' > shot.script
no_partial() {  # the old file is as it was and nothing else is there
    [ "$(cat "out/a shot.png")" = "old picture" ] && [ "$(ls -A out)" = "a shot.png" ]
}
mkdir out
echo "old picture" > "out/a shot.png"
(ulimit -f 8 && exec "$BIN" shot.script) > log 2> err
status=$?
check "file size limit: status 1" [ $status -eq 1 ]
check "file size limit: the reason" first_error_is "shot out/a shot.png: File too large"
check "file size limit: no partial PNG, the old file whole" no_partial

# A tiny tmpfs of its own, in a mount namespace of its own, where the machine allows it.
if unshare -m bash -c 'mount -t tmpfs -o size=8k tmpfs out' 2> /dev/null; then
    unshare -m bash -c 'mount -t tmpfs -o size=8k tmpfs out && echo "old picture" > "out/a shot.png" &&
        exec "$0" shot.script' "$BIN" > log 2> err
    status=$?
    check "full tmpfs: status 1" [ $status -eq 1 ]
    check "full tmpfs: the reason" first_error_is "shot out/a shot.png: No space left on device"
    # The namespace is gone with its tmpfs; look inside again to see what the run left there.
    unshare -m bash -c 'mount -t tmpfs -o size=8k tmpfs out && echo "old picture" > "out/a shot.png" &&
        "$0" shot.script 2> /dev/null; [ "$(cat "out/a shot.png")" = "old picture" ] && [ "$(ls -A out)" = "a shot.png" ]' "$BIN"
    check "full tmpfs: no partial PNG, the old file whole" [ $? -eq 0 ]
else
    echo "skipped: full tmpfs (no mount namespace or tmpfs mount here)"
fi

# With room, the shot replaces the old file.
"$BIN" shot.script > log 2> err
check "room enough: the shot replaces the old file" [ "$(head -c4 "out/a shot.png" | tail -c3)" = "PNG" ]
check "room enough: nothing else left" [ "$(ls -A out)" = "a shot.png" ]

exit $failed

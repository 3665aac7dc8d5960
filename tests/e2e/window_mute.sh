#!/usr/bin/env bash
# Ctrl+M during the time signal: the recording (SDL's disk driver) is silent from that moment and
# sounds again from the moment of the second Ctrl+M, while every tone keeps its place: the pips a
# second apart and the full-hour tone at its second, as unmuted. The window title says "muted" and
# "sound on" for a moment, then returns; the program never sees the key (as Enter it would show the
# calendar). --mute starts muted: no tone is heard, and the program is held for the full-hour tone
# as ever.
source "$(dirname "$0")/lib.sh"
start_display

START="2024-06-15 23:59:53"
tones() {
    sox -t raw -r 44100 -e signed-integer -b 16 -c 1 "$1" -t dat - | awk -f "$E2E_DIR/tones.awk"
}
title() {
    xprop -id "$WID" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'
}

sound="$WORK/sound.raw"
start_program "$START" TZ=UTC SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$sound"
xdotool mousemove --window "$WID" 21 941
# Ctrl+M through the server's own keyboard (XTEST), to the focused window: a modifier sent to one
# window alone does not count as held.
xdotool windowfocus --sync "$WID"
plain=$(title)
note "title: $plain"
[ -n "$plain" ] || fail "the window has no title"
# Pips at 23:59:55 to :59 (+2 s to +6 s), 0.5 s each; the full-hour tone at +7 s for 0.7 s.
sleep_until "$STARTED" 4.2
muted_at=$(since "$STARTED")
xdotool key ctrl+m
sleep_until "$STARTED" 4.6
muted_title=$(title)
note "Ctrl+M at +$muted_at s (in the third pip); title: $muted_title"
[ "$muted_title" = "$plain - muted" ] || fail "the title says '$muted_title' after Ctrl+M, not '$plain - muted'"
sleep_until "$STARTED" 5.75
xdotool key ctrl+m
sleep_until "$STARTED" 6.1
on_title=$(title)
[ "$on_title" = "$plain - sound on" ] || fail "the title says '$on_title' after Ctrl+M again, not '$plain - sound on'"
sleep_until "$STARTED" 9.3
back=$(title)
note "title 3.5 s after the second Ctrl+M: $back"
[ "$back" = "$plain" ] || fail "the title did not return to '$plain' ($back)"

shot "$WORK/clock.png"
base="clock $START
mouse 10 470"
candidates=()
for w in 8.3 9.3 10.3; do
    script_shot "$WORK/script_$w.png" "$base"$'\n'"wait $w"
    candidates+=("$WORK/script_$w.png")
done
shot_like "$WORK/clock.png" 2 "10 470 20 479" "${candidates[@]}" || true
note "clock view after the two Ctrl+M: ${DIFFS[*]} pixels differ from the script runner's at 00:00:0{1,2,3}"
[ "$LIKE" != 0 ] || fail "the window does not show the clock view at 00:00:02 (did Ctrl+M reach the program?)"
# In the about box, a modal loop of its own, the title returns on time too.
xdotool key Return
sleep 0.5
xdotool key F1
sleep 0.5
xdotool key ctrl+m
noted=$(now)
sleep 0.3
[ "$(title)" = "$plain - muted" ] || fail "the title says '$(title)' after Ctrl+M in the about box"
until [ "$(title)" = "$plain" ]; do
    past "$noted" 3 && fail "the title did not return within 3 s of Ctrl+M in the about box ($(title))"
    sleep 0.05
done
note "Ctrl+M in the about box: the title returned after $(since "$noted") s"
xdotool key Escape
sleep 0.3
running || fail "Esc in the about box ended the program"
xdotool keydown Escape
wait_for_exit 2
xdotool keyup Escape
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"

# The recording starts with the first pip. Heard: pips 1 and 2 whole, pip 3 up to the key, pip 5
# and the full-hour tone whole, each where it would be unmuted.
tones "$sound" >"$WORK/tones"
note "tones (start s, length s, Hz): $(tr '\n' ';' <"$WORK/tones")"
awk -v cut="$(awk -v m="$muted_at" 'BEGIN { print m - 4.0 }')" '
    function near(value, want, within) { return value >= want - within && value <= want + within }
    function bad(why) { print "FAIL: tone " NR ": " why > "/dev/stderr"; failed = 1 }
    {
        start[NR] = $1; length_[NR] = $2; hz[NR] = $3
    }
    END {
        if (NR != 5) { print "FAIL: " NR " tones heard, not 5 (pips 1, 2, part of 3, 5, the full-hour tone)" > "/dev/stderr"; exit 1 }
        want_start[1] = 0; want_start[2] = 1; want_start[3] = 2; want_start[4] = 4; want_start[5] = 5
        for (i = 1; i <= 5; i++) {
            if (i > 1 && !near(start[i] - start[1], want_start[i], 0.05)) bad(start[i] - start[1] " s after the first, not " want_start[i])
            if (!near(hz[i], i == 5 ? 1400 : 900, 10)) bad(hz[i] " Hz")
        }
        if (!near(length_[1], 0.5, 0.03) || !near(length_[2], 0.5, 0.03) || !near(length_[4], 0.5, 0.03)) bad("a whole pip is not 0.5 s long")
        if (!near(length_[5], 0.7, 0.03)) bad("the full-hour tone is " length_[5] " s long, not 0.7")
        # The third pip stops within a buffer or two of the key (sent ~0.2 s into it).
        if (length_[3] < 0.05 || length_[3] > cut + 0.12) bad("the third pip lasts " length_[3] " s, the key came " cut " s into it")
        exit failed
    }' "$WORK/tones" || fail "the recording is not silent exactly from Ctrl+M to Ctrl+M"

# --mute: the output never opens for a tone, the program's timing is as ever.
rm -f "$sound"
PROG_ARGS=(--mute)
start_program "2024-06-15 23:59:57" TZ=UTC SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$sound"
xdotool mousemove --window "$WID" 21 941
# The clock update hides the cursor from before the full-hour tone until after it: a muted tone
# still holds the program for its length.
sleep_until "$STARTED" 3.35
shot "$WORK/tone.png"
[ "$(pixel "$WORK/tone.png" 11 473)" = "0,0,0" ] || fail "--mute: the cursor shows during the full-hour tone"
sleep_until "$STARTED" 4.5
shot "$WORK/after.png"
[ "$(pixel "$WORK/after.png" 11 473)" = "255,255,255" ] || fail "--mute: no cursor after the full-hour tone"
xdotool keydown --window "$WID" Escape
wait_for_exit 2
if [ -s "$sound" ]; then
    tones "$sound" >"$WORK/tones"
    [ ! -s "$WORK/tones" ] || fail "--mute: tones were heard: $(tr '\n' ';' <"$WORK/tones")"
fi
note "--mute: $( [ -e "$sound" ] && echo "recording of $(stat -c %s "$sound") bytes, silent" || echo "the output was never opened")"
echo "PASS"

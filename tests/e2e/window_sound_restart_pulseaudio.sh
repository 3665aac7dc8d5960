#!/usr/bin/env bash
# PulseAudio (a daemon of the test's own) restarted while the program runs: the next chime is
# whole, whether the output was closed or open at the restart (see sound_server.sh).
SERVER=pulseaudio
SCENARIO=restarts
source "$(dirname "$0")/sound_server.sh"

#!/usr/bin/env bash
# PipeWire, through its PulseAudio server, restarted while the program runs: the next chime is
# whole, whether the output was closed or open at the restart (see sound_server.sh).
SERVER=pipewire
SCENARIO=restarts
source "$(dirname "$0")/sound_server.sh"

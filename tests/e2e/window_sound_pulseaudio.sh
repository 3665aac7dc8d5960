#!/usr/bin/env bash
# The chime on PulseAudio, the desktop's sound server, as a daemon of the test's own: whole and on
# time when the output is new, after an idle close and after a server restart (see sound_server.sh).
SERVER=pulseaudio
source "$(dirname "$0")/sound_server.sh"

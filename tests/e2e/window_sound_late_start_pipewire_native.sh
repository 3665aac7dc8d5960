#!/usr/bin/env bash
# Started in the last seconds before the hour on PipeWire through SDL's own PipeWire driver: each
# tone heard starts on its second and sounds whole, or is left out (see sound_server.sh).
SERVER=pipewire
DRIVER=pipewire
SCENARIO=late_starts
source "$(dirname "$0")/sound_server.sh"

#!/usr/bin/env bash
# The chime on PipeWire through SDL's own PipeWire driver (pipewire, wireplumber and
# pipewire-pulse as daemons of the test's own, the monitor recorded through pipewire-pulse): whole
# and on time when the output is new, after an idle close and after a server restart (see
# sound_server.sh).
SERVER=pipewire
DRIVER=pipewire
source "$(dirname "$0")/sound_server.sh"

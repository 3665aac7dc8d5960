// Builds without the native Wayland backend: Wayland goes through SDL's generic path.
#include "host/window/display_backend.h"

const display_backend* wayland_backend() {
    return nullptr;
}

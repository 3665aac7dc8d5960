// Builds without X11: no X11 backend; SDL's generic path shows the window (display_backend.h).
#include "host/window/display_backend.h"

const display_backend* x11_backend() {
    return nullptr;
}

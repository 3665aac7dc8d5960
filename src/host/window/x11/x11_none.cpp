// Builds without X11: no X11 backend; SDL's generic path shows the window (display_backend.h).
#include "host/window/display_backend.h"
#include "host/window/x11/x11_present.h"

bool x11_filter_errors_before_init(const char*) {
    return false;
}

void x11_filter_errors_after_init(bool) {}

const display_backend* x11_backend() {
    return nullptr;
}

// The native Wayland backend's table: what the host calls, handed to the wayland_*.cpp files.
// The connection's state is the files' own single struct (wayland()); the host's is passed in.
#include "host/window/wayland/wayland_internal.h"

namespace {

bool open(window_host* host, const host_options& options, char* why, size_t why_size) {
    if (!wayland_open(host, options, why, why_size)) {
        return false;
    }
    host->backend_state = &wayland();
    return true;
}

void close(window_host* host) {
    wayland_close();
    host->backend_state = nullptr;
}

bool wait(window_host*, int timeout_ms) {
    return wayland_wait(timeout_ms);
}

void present(window_host*) {
    wayland_present();
}

void toggle_fullscreen(window_host*) {
    wayland_toggle_fullscreen();
}

void set_title(window_host*, const char* title) {
    wayland_set_title(title);
}

int ms_to_next(window_host*) {
    return wayland_ms_to_next();
}

const display_backend WAYLAND = {"wayland",  open,      close,  wait, present, toggle_fullscreen, set_title, ms_to_next,
                                 nullptr,    nullptr};

}  // namespace

const display_backend* wayland_backend() {
    return &WAYLAND;
}

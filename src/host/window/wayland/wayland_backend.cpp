// The native Wayland backend's table: what the host calls, handed to the wayland_*.cpp files.
// The connection's state is one struct made at the open and kept as the host's backend_state;
// every call and every listener of the connection is handed it.
#include "host/window/wayland/wayland_internal.h"

#include <cstdio>
#include <new>

namespace {

wayland_state& state_of(window_host* host) {
    return *static_cast<wayland_state*>(host->backend_state);
}

bool open(window_host* host, const host_options& options, char* why, size_t why_size) {
    wayland_state* s = new (std::nothrow) wayland_state();  // zeroed first, as a static one was
    if (!s) {
        std::snprintf(why, why_size, "no memory for the connection's state");
        return false;
    }
    if (!wayland_open(*s, host, options, why, why_size)) {
        delete s;
        return false;
    }
    host->backend_state = s;
    return true;
}

// Also after an open that failed, which has already let go of everything.
void close(window_host* host) {
    if (!host->backend_state) {
        return;
    }
    wayland_close(state_of(host));
    delete &state_of(host);
    host->backend_state = nullptr;
}

bool wait(window_host* host, int timeout_ms) {
    return wayland_wait(state_of(host), timeout_ms);
}

void present(window_host* host) {
    wayland_present(state_of(host));
}

void toggle_fullscreen(window_host* host) {
    wayland_toggle_fullscreen(state_of(host));
}

void set_title(window_host* host, const char* title) {
    wayland_set_title(state_of(host), title);
}

int ms_to_next(window_host* host) {
    return wayland_ms_to_next(state_of(host));
}

const display_backend WAYLAND = {"wayland",  open,      close,  wait, present, toggle_fullscreen, set_title, ms_to_next,
                                 nullptr,    nullptr};

}  // namespace

const display_backend* wayland_backend() {
    return &WAYLAND;
}

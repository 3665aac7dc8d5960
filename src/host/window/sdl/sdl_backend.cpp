// The generic backend: SDL's window and renderer for whatever display SDL drives that has no
// backend of its own here (Wayland where the native backend is not built, or SDL's offscreen
// driver when asked for by name).
#include <cstdio>

#include "host/window/sdl/sdl_window.h"

namespace {

sdl_window* window_of(window_host* host) {
    return static_cast<sdl_window*>(host->backend_state);
}

bool sdl_open(window_host* host, const host_options& options, char* why, size_t why_size) {
    sdl_window* w = new sdl_window();
    host->backend_state = w;
    if (options.root_window || options.foreign_window) {
        const char* driver = SDL_GetCurrentVideoDriver();
        std::snprintf(why, why_size, "screensaver mode needs an X11 display (the video driver is %s)",
                      driver ? driver : "none");
        return false;
    }
    if (!sdl_window_open(host, w, options, nullptr) || !sdl_window_open_renderer(w, false)) {
        std::snprintf(why, why_size, "%s", SDL_GetError());
        return false;
    }
    sdl_window_lay_out(host, w);
    sdl_window_show(w);
    return true;
}

void sdl_close(window_host* host) {
    sdl_window* w = window_of(host);
    if (w) {
        sdl_window_close(w);
        delete w;
        host->backend_state = nullptr;
    }
}

bool sdl_wait(window_host* host, int timeout_ms) {
    sdl_window* w = window_of(host);
    if (timeout_ms == 0) {
        SDL_PumpEvents();
        return sdl_window_take_queued(host, w);
    }
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, timeout_ms)) {
        return false;
    }
    sdl_window_take(host, w, event);
    sdl_window_take_queued(host, w);
    return true;
}

void sdl_present(window_host* host) {
    sdl_window* w = window_of(host);
    if (sdl_window_ready(w)) {
        sdl_window_present_renderer(host, w);
        sdl_window_presented(w);
    }
}

void sdl_toggle_fullscreen(window_host* host) {
    sdl_window_toggle_fullscreen(host, window_of(host));
}

void sdl_set_title(window_host* host, const char* title) {
    sdl_window_set_title(window_of(host), title);
}

int sdl_ms_to_next(window_host* host) {
    return sdl_window_ms_to_map_again(window_of(host));
}

const display_backend SDL_BACKEND = {"sdl",       sdl_open,   sdl_close,      sdl_wait,
                                     sdl_present, sdl_toggle_fullscreen, sdl_set_title, sdl_ms_to_next,
                                     nullptr,     nullptr};

}  // namespace

const display_backend* sdl_backend() {
    return &SDL_BACKEND;
}

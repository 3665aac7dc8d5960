// The X11 backend: an SDL window (sdl_window.cpp) whose pixels go straight to the X server over
// a connection of their own (x11_present.cpp), waited on with one poll of SDL's connection.
// Screensaver mode draws into the window a screensaver program hands out, and ends when that
// window is destroyed. A window nothing of which can be seen is sent nothing.
#include <SDL_syswm.h>

#include <cstdio>
#include <cstring>

#include "host/window/sdl/sdl_window.h"
#include "host/window/x11/x11_present.h"
#include "platform/host_interface.h"

namespace {

struct x11_state {
    sdl_window window;
    x11_pixels* pixels;  // presenting through x11_present.cpp; null: through SDL's renderer
};

x11_state* state_of(window_host* host) {
    return static_cast<x11_state*>(host->backend_state);
}

bool ask_to_map(sdl_window* w, bool* managed) {
    return x11_ask_to_map(w->window, managed);
}

bool take_focus(sdl_window* w) {
    return x11_take_focus(w->window);
}

void put_pixels(void* context, const uint32_t* data, int stride, int x, int y, int w, int h) {
    x11_put(static_cast<x11_pixels*>(context), data, stride, x, y, w, h);
}

void fill_rects(void* context, uint32_t colour, const fill_rect* rects, int count) {
    x11_fill(static_cast<x11_pixels*>(context), colour, rects, count);
}

// A root window over several monitors: one picture on each, asked again at every change of size.
void lay_out_monitors(window_host* host, sdl_window* w) {
    presenter_rect areas[PRESENTER_MAX_VIEWS];
    int count = x11_monitor_views(w->window, areas, PRESENTER_MAX_VIEWS);
    presenter_set_views(&host->screen, areas, count);
}

// What SDL hands on of the X events it does not handle itself.
void system_event(window_host* host, sdl_window* w, const SDL_Event& event) {
    switch (x11_window_event(w->window, event.syswm.msg)) {
    case x11_window_news::destroyed:
        // The screensaver's window went with its owner, who has ended the show.
        throw host_stop{0};
    case x11_window_news::hidden:
        window_set_hidden(host, true);
        break;
    case x11_window_news::shown:
        window_set_hidden(host, false);
        break;
    case x11_window_news::nothing:
        break;
    }
}

bool x11_open(window_host* host, const host_options& options, char* why, size_t why_size) {
    x11_state* state = new x11_state();
    host->backend_state = state;
    sdl_window* w = &state->window;
    w->ask_to_map = ask_to_map;
    w->take_focus = take_focus;
    w->system_event = system_event;
    SDL_Window* screensaver = nullptr;
    if (options.root_window || options.foreign_window) {
        w->laid_out = lay_out_monitors;
        screensaver = x11_screensaver_window_open(options);
        if (!screensaver) {
            std::snprintf(why, why_size, "%s", SDL_GetError());
            return false;
        }
    }
    if (!sdl_window_open(host, w, options, screensaver)) {
        std::snprintf(why, why_size, "%s", SDL_GetError());
        return false;
    }
    state->pixels = x11_present_open(w->window);
    if (!state->pixels && !sdl_window_open_renderer(w, true)) {
        std::snprintf(why, why_size, "%s", SDL_GetError());
        return false;
    }
    if (!state->pixels) {
        x11_watch_window(w->window);
    }
    x11_catch_lost_display();
    sdl_window_lay_out(host, w);
    sdl_window_show(w);
    return true;
}

void x11_close(window_host* host) {
    x11_state* state = state_of(host);
    if (!state) {
        return;
    }
    x11_present_close(state->pixels);
    sdl_window_close(&state->window);
    delete state;
    host->backend_state = nullptr;
}

bool x11_wait_events(window_host* host, int timeout_ms) {
    x11_state* state = state_of(host);
    sdl_window* w = &state->window;
    if (timeout_ms != 0) {
        // A wake-up by the timer is one poll of the display connection (x11_present.cpp), and SDL
        // pumps only when the server sent something or a signal came.
        int ready = SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) ? 1 : x11_wait(state->pixels, timeout_ms);
        if (ready == 0) {
            return false;
        }
        if (ready < 0) {
            SDL_Event event;
            if (!SDL_WaitEventTimeout(&event, timeout_ms)) {
                return false;
            }
            sdl_window_take(host, w, event);
            sdl_window_take_queued(host, w);
            return true;
        }
    }
    SDL_PumpEvents();
    return sdl_window_take_queued(host, w);
}

void x11_present_frame(window_host* host) {
    x11_state* state = state_of(host);
    sdl_window* w = &state->window;
    if (!sdl_window_ready(w)) {
        return;
    }
    if (!state->pixels) {
        sdl_window_present_renderer(host, w);
    } else {
        presenter_input input;
        if (!window_present_due(host, &input)) {
            return;
        }
        presenter_target target;
        target.context = state->pixels;
        target.put = put_pixels;
        target.fill = fill_rects;
        presenter_frame(&host->screen, input, target);
        x11_flush(state->pixels);
    }
    sdl_window_presented(w);
}

void x11_toggle_fullscreen(window_host* host) {
    sdl_window_toggle_fullscreen(host, &state_of(host)->window);
}

void x11_set_title(window_host* host, const char* title) {
    sdl_window_set_title(&state_of(host)->window, title);
}

int x11_ms_to_next(window_host* host) {
    return sdl_window_ms_to_map_again(&state_of(host)->window);
}

void x11_after_video_start(const char* driver) {
    x11_filter_errors_after_init(std::strcmp(driver, "x11") == 0);
}

const display_backend X11_BACKEND = {"x11",           x11_open,          x11_close,     x11_wait_events,
                                     x11_present_frame, x11_toggle_fullscreen, x11_set_title, x11_ms_to_next,
                                     x11_filter_errors_before_init, x11_after_video_start};

}  // namespace

const display_backend* x11_backend() {
    return &X11_BACKEND;
}

// A display backend: one way of showing the window (X11 through SDL and a connection of its
// own, native Wayland, SDL's generic path for anything else). The host chooses one once, after
// start-up (display_choice.cpp), and calls only through this table; a backend presents through
// the presenter core (presenter.h) in its window_host and hands keys, the pointer and size changes
// back to the host's functions in window_internal.h. No display system's type appears here.
#pragma once
#include <cstddef>

struct host_options;
struct window_host;

struct display_backend {
    const char* name;  // "x11", "wayland", "sdl": what --display names and messages say
    // Opens the display and the window (or the screensaver's window). False, with one line of
    // reason in why (no newline, no program name), when it cannot; the host then tries the next
    // backend, or says so and ends with status 1. On success the backend has called
    // presenter_resize with the window's device-pixel size.
    bool (*open)(window_host* host, const host_options& options, char* why, size_t why_size);
    void (*close)(window_host* host);
    // Waits up to timeout_ms (negative: until something comes; 0: not at all) for events from the
    // display, then takes every event waiting and hands it on: keys to window_key, the pointer to
    // window_pointer/window_button, size changes to presenter_resize, visibility to
    // window_set_hidden. True when input (a key or the pointer) arrived. Throws host_stop{0} when
    // the window is closed; host_stop{1} after one line naming the display when it is lost.
    bool (*wait)(window_host* host, int timeout_ms);
    // Sends what the presenter has waiting (window_present_due says whether there is anything);
    // nothing while the window is hidden.
    void (*present)(window_host* host);
    void (*toggle_fullscreen)(window_host* host);
    // The window's title, plain ASCII.
    void (*set_title)(window_host* host, const char* title);
    // Milliseconds until the backend must be called again though nothing arrives (say, to ask
    // again for the window to be mapped); -1 when never.
    int (*ms_to_next)(window_host* host);
    // Around the start of SDL's video (null where a backend has nothing to do then), called for
    // every backend built: before it with the driver the command line forces (null: SDL's own
    // choice), true when this backend's display is the one SDL is about to try first and the
    // backend made ready for it; after it with the driver SDL chose.
    bool (*before_video_start)(const char* driver_wanted);
    void (*after_video_start)(const char* driver_chosen);
};

// The backends this build has; null where it has none of that kind. wayland_backend is the
// native Wayland backend's (src/host/wayland_*.cpp); builds without it link a stub that gives
// null, and Wayland then goes through SDL's path.
const display_backend* x11_backend();
const display_backend* wayland_backend();
const display_backend* sdl_backend();

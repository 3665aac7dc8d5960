// What the window host is asked for, apart from the host itself: the host's own files and the
// command line's reading share it without the mains' header.
#pragma once
#include <cstdint>

// What the command line chose for the window host. The defaults are the program as it always ran.
struct host_options {
    int scale = 0;                // whole factor of the first window size; 0: the largest that fits
    bool fullscreen = false;      // start fullscreen
    bool root_window = false;     // screensaver mode: draw into the root window
    uint64_t foreign_window = 0;  // screensaver mode: draw into this X11 window; 0: our own window
    bool muted = false;           // start with the speaker muted
    int quiet_from = -1;          // no chime in the local hours [quiet_from, quiet_to), across
    int quiet_to = -1;            // midnight when from > to; -1: no quiet hours
    bool chimes = true;           // false: the speaker is never opened (screensaver default)
    bool drift = false;           // the picture moves a little every few minutes (core/drift.h)
    // The display to show the window on: "x11" or "wayland"; empty: the host chooses (Wayland
    // first where WAYLAND_DISPLAY is set, then X11, unless SDL_VIDEODRIVER names one).
    const char* display = "";
};

// The choice of display, made once, after start-up, in display_choice.cpp.
#pragma once
#include <cstddef>

#include "host/window/window_internal.h"

// Chooses the display backend and opens the window on it: --display first, then SDL_VIDEODRIVER,
// then Wayland where WAYLAND_DISPLAY is set (the native backend, where built), then what SDL
// finds (X11 first). False after one line on standard error saying why.
bool display_open(window_host* host, const host_options& options);

// window_host.cpp: SDL's video for the driver named (null or empty: SDL's choice). False with the
// reason in why; *driver_chosen is SDL's driver name.
bool sdl_video_open(const char* driver_wanted, const char** driver_chosen, char* why, size_t why_size);
void sdl_video_close();

// The SDL window the X11 backend and the generic SDL backend share: its first size, the frame it
// is fitted to, fullscreen, the icon, its events, and presenting through SDL's renderer where the
// pixels do not go to X11 directly. What differs between the two backends (mapping, taking the
// keyboard) comes in as calls.
#pragma once
#include <SDL.h>

#include "host/window/window_internal.h"

struct sdl_window {
    SDL_Window* window;
    bool foreign;  // screensaver mode: the window is someone else's
    // Started fullscreen: the window size to take when fullscreen is first left (0 once taken).
    int first_windowed_w, first_windowed_h;
    bool mapped_once, focused_once, reported_first_frame, fitted_to_frame;
    int first_factor;  // the factor the first window size was made for; 0 when the user chose it
    int asked_factor;  // the factor the user chose, checked again once the window shows
    Uint64 map_asked_ms;
    int out_w, out_h;  // the drawable, device pixels
    // The backend's ways of showing the window and asking for the keyboard; false: SDL's.
    bool (*ask_to_map)(sdl_window* w, bool* managed);
    bool (*take_focus)(sdl_window* w);
    // X events SDL hands on (SDL_SYSWMEVENT), where the backend asked for them.
    void (*system_event)(window_host* host, sdl_window* w, const SDL_Event& event);
    // After the presenter was fitted to a new size (null: nothing more to do).
    void (*laid_out)(window_host* host, sdl_window* w);
    // Presenting through SDL's renderer: a 640 x 480 streaming texture scaled into picture (the
    // layout for the window) on the way out, from a copy of the screen given to it by rectangles.
    // Unused (renderer null) where the backend presents itself.
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    picture_layout picture;
    uint32_t* texture_pixels;  // 640 x 480, made with the renderer
    bool focus_due;  // shown for the first time: the keyboard is asked for after the first frame
};

// Creates the window (or, with screensaver, takes that one) hidden and sized; true when it is.
// The backend then opens its presenting and calls sdl_window_lay_out and sdl_window_show.
bool sdl_window_open(window_host* host, sdl_window* w, const host_options& options, SDL_Window* screensaver);
void sdl_window_close(sdl_window* w);
// Presenting through SDL's renderer (software where on_x11, else what SDL offers).
bool sdl_window_open_renderer(sdl_window* w, bool on_x11);
void sdl_window_present_renderer(window_host* host, sdl_window* w);
// Fits the picture to the window's device pixels.
void sdl_window_lay_out(window_host* host, sdl_window* w);
// Asks for the window to be shown (again every second until it is).
void sdl_window_show(sdl_window* w);
int sdl_window_ms_to_map_again(const sdl_window* w);
// Before a present: asks again to show when due; false while nothing would show yet.
bool sdl_window_ready(sdl_window* w);
// After a present: the first frame's moment for the measuring tools, once.
void sdl_window_presented(sdl_window* w);
void sdl_window_toggle_fullscreen(window_host* host, sdl_window* w);
void sdl_window_set_title(sdl_window* w, const char* title);
// Takes one SDL event: window events here, input through sdl_input.cpp. Throws host_stop when
// the window is closed.
void sdl_window_take(window_host* host, sdl_window* w, const SDL_Event& event);
// Takes every queued event without pumping; true when any was input.
bool sdl_window_take_queued(window_host* host, sdl_window* w);

// sdl_input.cpp: one SDL input event to the host; true when it was input.
bool sdl_input_take(window_host* host, sdl_window* w, const SDL_Event& event);

// What the window host's own files share: the host's state, owned by sdl_host.cpp and passed to
// every part explicitly, and the functions by which a display backend hands events back. The mains
// see sdl_host.h only. No display system's type appears here.
#pragma once
#include <cstdint>

#include "host/display_backend.h"
#include "host/key_path.h"
#include "host/presenter.h"
#include "host/sdl_host.h"

// The input's state (window_input.cpp).
struct window_input {
    bool ignored;  // screensaver mode: the clock only shows
    // The program reads the buttons' state, not their changes, so a click whose press and
    // release arrive together would pass unseen: a release waits until the press has been there
    // for a few polls.
    uint16_t buttons;  // as they are
    uint16_t buttons_shown;  // as the program is told
    uint16_t release_waiting;
    int polls_since_press;
    // The mute key's answer shows in the window title for a moment.
    char plain_title[128];
    bool title_noted;
    int64_t title_noted_at_ms;
};

struct window_host {
    presenter screen;  // the presenter core: layout, what the window shows, what to send
    const display_backend* backend;
    void* backend_state;  // the backend's own struct, its to make and free
    bool foreign;         // screensaver mode: the window is someone else's, no cursor drawn
    // Nothing of the window can be seen (iconified, unmapped, fully covered): nothing is sent,
    // and the whole window once it shows again.
    bool hidden;
    window_input input;
};

// The backend's events, handed to the host.
void window_key(window_host* host, const key_event& event);
// The pointer at a device pixel of the window (presenter_to_screen maps it).
void window_pointer(window_host* host, int device_x, int device_y);
// button 1 left, 3 right (others ignored).
void window_button(window_host* host, int button, bool down);
// The keyboard went elsewhere: a release outside would never arrive.
void window_focus_lost(window_host* host);
// Visibility: hidden true stops presenting; false makes the next frame whole.
void window_set_hidden(window_host* host, bool hidden);

// For a backend's present: takes what the program changed into the presenter and says whether
// a frame is due; fills *input for presenter_frame. False while hidden.
bool window_present_due(window_host* host, presenter_input* input);

// What the window host's own files share: the host's state, one struct owned by window_host.cpp and
// passed to every part explicitly, and the calls by which a display backend hands its events
// back. The mains see window_host.h only. No display system's type appears here.
#pragma once
#include <cstdint>

#include "host/window/display_backend.h"
#include "host/core/click_hold.h"
#include "host/core/key_path.h"
#include "host/core/pacing.h"
#include "host/core/presenter.h"
#include "host/common/host_options.h"

// The input's state (window_input.cpp).
struct window_input {
    bool ignored;  // screensaver mode: the clock only shows
    click_hold hold;  // a release waits for the program to see its press
    // The mute key's answer shows in the window title for a moment.
    bool title_noted;
    uint64_t title_noted_at_ns;  // host_monotonic_ns
};

struct window_host {
    presenter screen;  // the presenter core: layout, what the window shows, what to send
    const display_backend* backend;
    void* backend_state;  // the backend's own struct, its to make and free
    bool foreign;         // screensaver mode: the window is someone else's, no cursor drawn
    // The pointer has not yet been over the window, so the driver's position is nobody's: no
    // arrow is drawn until it comes (set by a backend that learns of it only then).
    bool pointer_unseen;
    // Nothing of the window can be seen (iconified, unmapped, fully covered): nothing is sent,
    // and the whole window once it shows again.
    bool hidden;
    bool drift;  // --drift: the picture moves with the wall clock (core/drift.h)
    uint32_t palette_seen;
    window_input input;
    pacing_state pacing;  // when the host's waits end
};

// The window's title, and the same with a note after it.
constexpr const char* WINDOW_TITLE = "Orvantilex";

// The backend's events, handed to the host.
void window_key(window_host* host, const key_event& event);
// The pointer at a device pixel of the window (presenter_to_screen maps it).
void window_pointer(window_host* host, int device_x, int device_y);
// button 1 left, 3 right (others ignored).
void window_button(window_host* host, int button, bool down);
// The keyboard went elsewhere: a release outside would never arrive.
void window_focus_lost(window_host* host);
// Visibility: hidden stops presenting; shown again makes the next frame whole.
void window_set_hidden(window_host* host, bool hidden);

// For a backend's present: takes what the program changed into the presenter and says whether a
// frame is due; fills *input for presenter_frame. False while hidden.
bool window_present_due(window_host* host, presenter_input* input);
// Takes what the program changed in display memory or the palette since the last call into the
// presenter. True when there was anything; *palette (when given) says whether the palette was
// among it.
bool window_take_changes(window_host* host, bool* palette = nullptr);
// The cursor as the program's mouse driver has it now (hidden in screensaver mode).
presenter_cursor window_cursor(const window_host* host);

// window_input.cpp: what the options say about input (screensaver mode ignores it).
void window_input_configure(window_host* host, const host_options& options);
// For the host's loop: counts a poll of the program's; true while a release
// waits for the program to see its press.
bool input_counts_poll(window_host* host);
// Puts the plain title back once a note's time is up; the milliseconds until that is due, 0 when
// now, -1 when no note shows.
int input_ms_to_title(window_host* host);
void input_restore_title(window_host* host);

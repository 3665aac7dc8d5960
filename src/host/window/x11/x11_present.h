// What the X11 backend does with X11 directly, beside SDL: an error filter for a message of SDL's
// own, mapping without SDL's wait, taking the keyboard, presenting without a round trip, seeing
// the window hidden or destroyed, and a lost display. x11_present.cpp has it (x11_screensaver.cpp
// the screensaver's window); only the X11 backend's files call it. No X11 or SDL type appears
// here.
#pragma once
#include <cstdint>

#include "host/core/presenter.h"
#include "host/core/recolour_rects.h"

struct SDL_Window;
struct SDL_SysWMmsg;
struct host_options;

// Before SDL_Init: filters the one harmless error when SDL is about to try X11 first (driver:
// the one the command line forces, or null). After it: keeps the filter only when SDL chose X11,
// and puts the previous handler back otherwise. The first says whether SDL is about to try X11
// first.
bool x11_filter_errors_before_init(const char* driver);
void x11_filter_errors_after_init(bool driver_is_x11);

// Maps the window without waiting for the server. False when it is not an X11 window (SDL then
// shows it). Sets *managed when a window manager has taken the window already.
bool x11_ask_to_map(SDL_Window* window, bool* managed);
// Asks for the keyboard: through the window manager when there is one, directly otherwise.
bool x11_take_focus(SDL_Window* window);

// Presenting straight to the window, over a connection of its own: its state (null when the
// window's visual does not take 32-bit pixels 0x00RRGGBB, which x11_put sends as they are).
struct x11_pixels;
x11_pixels* x11_present_open(SDL_Window* window);
void x11_present_close(x11_pixels* pixels);
// Sends w x h pixels (stride in pixels) to the window at x, y. The pixels are copied out before
// the call returns, so the caller may rewrite them at once.
void x11_put(x11_pixels* pixels, const uint32_t* data, int stride, int x, int y, int w, int h);
// Fills rectangles of the window with one colour 0x00RRGGBB.
void x11_fill(x11_pixels* pixels, uint32_t colour, const fill_rect* rects, int count);
// Sends what was put and filled.
void x11_flush(x11_pixels* pixels);
// Waits up to timeout_ms (for ever when negative) for the display connection to have something to
// read, or a signal: 1 when it has (or may have), 0 when the time ran out, -1 when the window is
// not presented through X11 (null: SDL then waits itself).
int x11_wait(x11_pixels* pixels, int timeout_ms);

// Asks for the events the backend needs that SDL does not take (the window's visibility, its
// destruction) and for SDL to hand on X events it does not handle. x11_present_open does it too,
// so this is for a window presented otherwise.
void x11_watch_window(SDL_Window* window);
enum class x11_window_news { nothing, hidden, shown, destroyed };
// What an X event SDL handed on says about the window.
x11_window_news x11_window_event(SDL_Window* window, const SDL_SysWMmsg* message);
// A display that goes away ends the program with one line naming it and status 1, at once, with
// no clean-up that would talk to the display again (and no exit() under running threads).
void x11_catch_lost_display();

// Screensaver mode: the window the options name (the root or a foreign X11 window) as an SDL
// window drawn into; null, with SDL's error set, when it cannot be.
SDL_Window* x11_screensaver_window_open(const host_options& options);

// x11_monitors.cpp: the views of a root window that spans several monitors, one a monitor, into
// areas (at most most); 0 when the window is not a root window or shows one monitor.
int x11_monitor_views(SDL_Window* window, presenter_rect* areas, int most);

// The native Wayland backend's own state and the calls between its files. Only the wayland_*.cpp
// files include this; the rest of the host sees the backend's table (display_backend.h).
#pragma once
#include <cstdint>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "viewporter-client.h"
#include "xdg-decoration-unstable-v1-client.h"
#include "xdg-output-unstable-v1-client.h"
#include "xdg-shell-client.h"
#ifdef ORV_HAVE_FRACTIONAL_SCALE
#include "fractional-scale-v1-client.h"
#endif

#include "host/window/window_internal.h"

struct wayland_state;

struct wl_output_info {
    wayland_state* owner = nullptr;  // for its zxdg_output_v1's events, whose data is this entry
    wl_output* output = nullptr;
    zxdg_output_v1* xdg_output = nullptr;
    uint32_t name = 0;
    int scale = 1;                   // wl_output.scale: a whole number
    int mode_w = 0, mode_h = 0;      // the current mode, device pixels
    int logical_w = 0, logical_h = 0;  // zxdg_output_v1's logical size
    bool entered = false;            // the surface is on it
};

struct wayland_rect {
    int x, y, w, h;  // device pixels of the buffer
};

// One wl_shm buffer with the pixels it holds. held: the compositor has it (attached, not
// released), so it is not written. The damage that went to the other buffer since this one was
// last drawn is copied over from there before it is drawn again.
constexpr int WL_STALE_MAX = 64;
struct wl_shm_frame {
    wayland_state* owner = nullptr;  // for the buffer's events, whose data is this frame
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;
    bool held = false;
    int stale_count = 0;
    bool stale_all = true;
    wayland_rect stale[WL_STALE_MAX];
};

struct wl_key_repeat {
    int rate = 25;     // per second; 0: no repeat
    int delay = 600;   // ms
    uint32_t key = 0;  // the evdev code repeating, 0 when none
    int64_t next_ns = 0;
};

constexpr int WL_MAX_OUTPUTS = 8;
// The desktop file's id: the compositor finds the icon and the name through it.
constexpr const char* WAYLAND_APP_ID = "io.github.orvantilex.Orvantilex";

// The side of the black square stretched around a nested picture. Not one pixel: a compositor
// drawing through pixman (sway 1.7) scales by a 16.16 fixed-point step, and one pixel stretched
// over a thousand device rows falls a few rows short of them; 128 keeps that under a third of a
// row up to 2160 rows.
constexpr int WAYLAND_BLACK_SIDE = 128;

// The connection's state, made at the open (wayland_backend.cpp) and handed to every call of these
// files; every listener of the connection has it as its data (a buffer's and an xdg_output's have
// their own entry, which points back to it).
struct wayland_state {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    uint32_t compositor_version = 0;
    wl_shm* shm = nullptr;
    wl_subcompositor* subcompositor = nullptr;
    xdg_wm_base* wm_base = nullptr;
    wl_seat* seat = nullptr;
    uint32_t seat_version = 0;
    zxdg_decoration_manager_v1* decoration_manager = nullptr;
    wp_viewporter* viewporter = nullptr;
    zxdg_output_manager_v1* output_manager = nullptr;
#ifdef ORV_HAVE_FRACTIONAL_SCALE
    wp_fractional_scale_manager_v1* fractional_manager = nullptr;
    wp_fractional_scale_v1* fractional = nullptr;
#endif
    wl_output_info outputs[WL_MAX_OUTPUTS];
    int output_count = 0;

    // The window.
    wl_surface* surface = nullptr;
    xdg_surface* xdg = nullptr;
    xdg_toplevel* toplevel = nullptr;
    zxdg_toplevel_decoration_v1* decoration = nullptr;
    wp_viewport* viewport = nullptr;
    void* decor_frame = nullptr;  // libdecor's frame when it draws the decorations
    bool decor_configuring = false;  // in libdecor's configure, which it acknowledges after ours
    bool configured = false;      // the first configure came: the window may show
    bool closed = false;          // the compositor asked to close it
    bool fullscreen = false;
    int pending_w = 0, pending_h = 0;  // the last configure's size (logical; 0: ours to choose)
    bool pending_fullscreen = false;
    int logical_w = 640, logical_h = 480;  // the size laid out, in surface units
    // The size of the surface the buffers go to: the size laid out, or smaller where that would
    // need a buffer larger than any picture (wayland_device_size).
    int surface_w = 640, surface_h = 480;
    // Such a window, where the compositor has subsurfaces and viewports: the picture's surface,
    // centred at picture_x, picture_y over the window's, which shows black_buffer stretched.
    wl_surface* picture_surface = nullptr;
    wl_subsurface* picture_sub = nullptr;
    wp_viewport* picture_viewport = nullptr;
    int picture_x = 0, picture_y = 0;
    bool scale_pending = false;  // the window's surface takes its scale with its next frame
    int first_w = 640, first_h = 480;      // the size the window chooses when the compositor leaves it
    int windowed_w = 0, windowed_h = 0;    // the size before fullscreen
    // Scale: device pixels per surface unit, in 120ths (wp_fractional_scale_v1's unit).
    int scale_120 = 120;
    bool scale_from_fractional = false;

    // Buffers, in device pixels.
    int buffer_w = 0, buffer_h = 0, stride = 0;
    int shm_fd = -1;
    wl_shm_pool* pool = nullptr;
    uint8_t* shm_data = nullptr;
    size_t shm_size = 0;
    wl_shm_frame frames[2];
    wl_buffer* black_buffer = nullptr;  // WAYLAND_BLACK_SIDE square of black, after the frames in the pool
    int current = -1;  // the buffer last attached
    bool waiting_for_buffer = false;  // both were found held
    bool buffer_released = false;     // and one came back since

    // Frame callbacks: asked for with a frame now and then, to learn whether the window is seen.
    wl_callback* frame_callback = nullptr;
    int64_t frame_asked_ns = 0;
    int64_t frame_done_ns = INT64_MIN / 2;  // when the last one came
    bool shown_again = false;               // a frame callback ended a time unseen
    bool reported_first_frame = true;

    // Input.
    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr;
    xkb_context* xkb = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* key_state = nullptr;
    wl_key_repeat repeat;
    double pointer_x = 0, pointer_y = 0;  // surface units of pointer_surface
    wl_surface* pointer_surface = nullptr;
    bool input_arrived = false;
    bool interrupted = false;  // the last wait ended on a signal

    window_host* host = nullptr;  // where events go, and whose presenter draws the frames
    bool lost = false;
    // Set in an event handler that cannot go on (no exception may cross libwayland): said and
    // ended once the dispatch has returned.
    char fault[256] = "";
    char display_name[128] = "";
    char title[192] = "Orvantilex";
};

inline wayland_state& wayland_of(void* listener_data) {
    return *static_cast<wayland_state*>(listener_data);
}

// wayland_display.cpp: the connection, the wait, presenting.
bool wayland_open(wayland_state& s, window_host* host, const host_options& options, char* why, size_t why_size);
void wayland_close(wayland_state& s);
bool wayland_wait(wayland_state& s, int timeout_ms);
void wayland_present(wayland_state& s);
int wayland_ms_to_next(wayland_state& s);
int64_t wayland_now_ns();
// Says the display is lost (once) and ends the program with status 1.
[[noreturn]] void wayland_lost(wayland_state& s, const char* what);

// wayland_window.cpp
void wayland_toggle_fullscreen(wayland_state& s);
void wayland_set_title(wayland_state& s, const char* title);

// wayland_window.cpp: the surface, its role, size and scale.
bool wayland_window_open(wayland_state& s, const host_options& options, char* why, int why_size);
void wayland_window_close(wayland_state& s);
// The size of the buffer in device pixels for the size laid out and the scale, bounded; sets
// surface_w and surface_h to the surface's size that shows it.
void wayland_device_size(wayland_state& s, int* w, int* h);
void wayland_scale_changed(wayland_state& s);
// The surface the frames are attached to: the window's, or a nested picture's.
wl_surface* wayland_picture_surface(wayland_state& s);
// Before a frame goes to the window's own surface: the scale it waited for (after a nested picture).
void wayland_apply_scale_pending(wayland_state& s);
// The window's content size in surface units, for its frame.
void wayland_content_size(wayland_state& s, int* w, int* h);
// A configure, from the toplevel or from libdecor: the size in surface units (0: the window's
// own choice) and whether it is fullscreen.
void wayland_configured(wayland_state& s, int w, int h, bool fullscreen);

// wayland_buffers.cpp: two shm buffers of the size laid out.
bool wayland_buffers_fit(wayland_state& s, char* why, int why_size);
void wayland_buffers_close(wayland_state& s);
// The buffer to draw the next frame into, with what the other one got since copied in (unless
// the frame is whole); -1 when both are held by the compositor.
int wayland_buffer_for_drawing(wayland_state& s, bool whole);
// After a frame was drawn into buffer i with these damage rectangles: the other buffer lacks them.
void wayland_buffer_drawn(wayland_state& s, int i, const wayland_rect* damage, int count, bool whole);

// wayland_decor.cpp: libdecor, loaded at run time, for a compositor that draws no frame.
bool wayland_decor_available();
bool wayland_decor_open(wayland_state& s, char* why, int why_size);
void wayland_decor_close(wayland_state& s);
void wayland_decor_set_title(wayland_state& s, const char* title);
void wayland_decor_set_fullscreen(wayland_state& s, bool on);

// wayland_input.cpp: the seat, keyboard and pointer.
void wayland_seat_bind(wayland_state& s, uint32_t name, uint32_t version);
void wayland_input_close(wayland_state& s);
// Milliseconds until the next key repeat, -1 when none.
int wayland_repeat_due_ms(wayland_state& s);
// Sends the repeats that are due; true when it sent any.
bool wayland_repeat_send_due(wayland_state& s);

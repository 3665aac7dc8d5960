// The presenter: from the emulated screen (palette slots, slot colours, dirty tiles) and the
// cursor, what a window of a given size in device pixels must be sent so that it shows the
// picture: the layout (the largest whole factor that fits, centred on black; below 640 x 480
// scaled down in proportion, nearest pixel; never cut), and each frame the boxes of pixels that
// really changed, or rectangles of a palette step's new colour, with the arrow drawn over them.
//
// No display system is known here: every backend (X11, Wayland, the generic one, the browser)
// presents through it, and it is tested on its own. Its state is one struct the host owns; nothing
// is allocated.
#pragma once
#include <cstdint>

#include "host/core/recolour_rects.h"
#include "platform/vga_screen.h"

// A rectangle in device pixels of the window (or buffer).
struct presenter_rect {
    int x, y, w, h;
};

// A window may show several whole pictures, one in each of its views (the monitors a root window
// spans), each laid out in its view as a window of that size would be.
constexpr int PRESENTER_MAX_VIEWS = 8;

// The mouse cursor as the driver has it: the arrow's tip on the screen, in screen pixels.
struct presenter_cursor {
    bool shown;
    int16_t x, y;
};

// What one frame is made from. vga_slots() and friends give it in the window host; tests give
// screens of their own.
struct presenter_input {
    const uint8_t* slots;     // 640 x 480 palette slots (low four bits), row-major
    uint32_t palette_serial;  // changes whenever a slot's colour does
    // Called only when palette_serial differs from the last frame's: the 16 slots' colours, 0-255.
    void (*read_colours)(uint8_t rgb[16][3]);
    presenter_cursor cursor;  // shown false: no arrow (screensaver mode)
};

// Where a frame goes. Either a buffer the size of the window that keeps what was written (a
// Wayland shm buffer, a canvas' pixels, a texture's copy): pixels 0x00RRGGBB (XRGB8888,
// native-endian words) written at their place; or, with buffer null, bands of pixels handed to
// put (from a scratch the presenter owns: copy them out before returning) and one-colour
// rectangles to fill (palette steps, the black around the picture).
struct presenter_target {
    uint32_t* buffer = nullptr;
    int stride_bytes = 0;  // of buffer; a multiple of 4, at least 4 x the device width
    void* context = nullptr;
    void (*put)(void* context, const uint32_t* pixels, int stride_pixels, int x, int y, int w, int h) = nullptr;
    // May be null with put set: then palette steps go as pixels, and the black as pixels too.
    void (*fill)(void* context, uint32_t colour, const fill_rect* rects, int count) = nullptr;
};

// The damage of one frame: what was written, in device pixels, each rectangle inside the window.
struct presenter_damage {
    const presenter_rect* rects;
    int count;
};

// The state. Large (the shown slots, a band scratch, the box lists): one instance, in static
// storage or owned by the host; never on a small stack.
struct presenter {
    // Layout, in device pixels. out_w or out_h 0: nothing to draw into.
    int out_w, out_h;
    picture_layout layout;  // factor 0 when scaled down; the first view's (while a frame is
                            // sent, the view's being sent)

    // The views asked for (none: the whole window) and the offset every picture is moved by from
    // its centred place; the views as laid out, inside the window.
    presenter_rect areas[PRESENTER_MAX_VIEWS];
    int area_count;
    int offset_x, offset_y;
    presenter_rect view_rects[PRESENTER_MAX_VIEWS];
    picture_layout views[PRESENTER_MAX_VIEWS];
    int view_count;

    // ORed into every pixel written: 0xFF000000 for a target that reads the top byte as alpha
    // (a compositor's screenshot of an XRGB buffer does), else 0.
    uint32_t opaque;
    uint32_t colours[16];  // 0x00RRGGBB, with opaque
    uint32_t colours_serial;
    bool colours_valid;
    uint16_t colours_changed;  // slots recoloured since the last frame

    uint8_t pending[VGA_TILES_Y][VGA_TILES_X];  // VGA_TILE_* reasons, 0: unchanged
    uint8_t pending_reasons;                      // the reasons of every tile waiting, ORed
    bool tiles_pending;
    bool whole_pending;  // the next frame sends everything, the black included
    presenter_cursor cursor_drawn;

    uint8_t shown_slots[SCREEN_WIDTH * SCREEN_HEIGHT];  // what the window shows

    static constexpr int MAX_BOXES = VGA_TILES_X * VGA_TILES_Y + 2;
    struct area {
        int x0, y0, x1, y1;  // screen pixels, x1 and y1 excluded
    };
    area boxes[MAX_BOXES];
    bool recoloured_only[MAX_BOXES];
    int box_count;
    uint8_t recoloured[16];
    int recoloured_count;

    static constexpr int MAX_RECTS = 2048;
    fill_rect rects[MAX_RECTS];
    recolour_runs runs;  // recoloured_rects' room

    static constexpr int SCRATCH_PIXELS = 640 * 64;
    uint32_t scratch[SCRATCH_PIXELS];

    static constexpr int MAX_DAMAGE = MAX_BOXES + 4;
    presenter_rect damage[MAX_DAMAGE];
    int damage_count;

    // A palette step of one slot, nothing written and the arrow still, goes as one fill request
    // of that slot's rectangles. Those of the last such frame (step_slot's, -1 for none) are kept
    // with its damage: while nothing is written and the arrow stays, the next step of the same
    // slot covers the same pixels, so it resends them in the new colour without looking again.
    int step_slot;
    int step_rect_count;
    fill_rect step_rects[MAX_RECTS];
    int step_damage_count;
    presenter_rect step_damage[MAX_DAMAGE];
};

// The state as a new window has it: nothing shown, the next frame whole. Layout for 640 x 480.
void presenter_init(presenter* p);

// The layout for a drawable of that size in device pixels (sizes below 1 count as 1).
picture_layout presenter_fit(int device_w, int device_h);
// The same, the picture moved by (dx, dy) from its centred place as far as the black around it
// goes: never cut, never scaled (with no black, in that direction not at all).
picture_layout presenter_place(int device_w, int device_h, int dx, int dy);

// Every pixel written from now on carries opaque in its top byte (see presenter::opaque); the
// next frame is whole.
void presenter_set_opaque(presenter* p, uint32_t opaque);

// The most bytes one buffer of the window may take (4 a pixel): an 8K output's whole screen
// (7680 x 4320) fits, a window the compositor made larger than any screen does not.
constexpr int64_t PRESENTER_MAX_BUFFER_BYTES = (int64_t)128 << 20;

// The device size the window's picture is drawn at when a drawable of device_w x device_h would
// take more than max_bytes: the drawable's own when it fits, else the picture at the largest
// whole factor that fits both the drawable and max_bytes (a scaled-down picture always fits).
// max_bytes below one picture at 1x counts as that. Returns whether it was bounded.
bool presenter_bounded_size(int64_t device_w, int64_t device_h, int64_t max_bytes, int* w, int* h);

// The window's drawable size in device pixels changed (or was first known): lays out again and
// makes the next frame whole. Sizes below 0 count as 0.
void presenter_resize(presenter* p, int device_w, int device_h);

// One whole picture in each of these areas of the window (clipped to it; those outside it are left
// out), laid out in each as in a window of its size; count 0 (or none inside): the whole window.
// The parts of the window outside every area are not drawn. The next frame is whole when the
// layout changed.
void presenter_set_views(presenter* p, const presenter_rect* areas, int count);

// The views for the monitors a display server lists over a window: mirrored monitors once, and a
// monitor that holds another (one defined as part of a larger screen) left out for it; at most
// most of them. 0 when fewer than two are left: one picture for the whole window.
int presenter_monitor_views(const presenter_rect* monitors, int count, presenter_rect* views, int most);

// Every picture moved by (dx, dy) device pixels from its centred place, within the black around
// it (presenter_place). The next frame is whole when a picture moved.
void presenter_set_offset(presenter* p, int dx, int dy);

// The device-pixel size of a length in the compositor's logical units at an output scale given in
// 120ths (wp_fractional_scale_v1's unit: 180 is 1.5), rounded as compositors round it.
int presenter_device_pixels(int logical, int scale_120ths);

// The next frame sends the whole window (after it was shown again, exposed, or its buffer lost).
void presenter_mark_all(presenter* p);

// Adds tiles the adapter reported changed (vga_take_dirty) to those waiting for the next frame.
void presenter_add_tiles(presenter* p, const uint8_t tiles[VGA_TILES_Y][VGA_TILES_X]);

// True when a frame would send anything: tiles waiting, a whole frame asked for, the cursor moved
// or shown or hidden. (A tile may turn out unchanged: the frame then sends nothing.)
bool presenter_wants_frame(const presenter* p, const presenter_cursor& cursor);

// Makes the frame: writes what changed to the target and returns where, in device pixels. With a
// window of no area nothing is written and the damage is empty. The returned list stays valid
// until the next call.
presenter_damage presenter_frame(presenter* p, const presenter_input& input, const presenter_target& target);

// A device pixel of the window to the screen pixel it shows, clamped to the screen (for the
// pointer).
void presenter_to_screen(const presenter* p, int device_x, int device_y, int16_t* x, int16_t* y);
// The same for a layout of presenter_fit's.
void picture_to_screen(const picture_layout& layout, int device_x, int device_y, int16_t* x, int16_t* y);

// The arrow the window draws over the picture: 'X' outline, '.' fill, ' ' see-through; hot spot at
// the top-left.
constexpr int PRESENTER_ARROW_WIDTH = 11;
constexpr int PRESENTER_ARROW_HEIGHT = 17;
extern const char* const PRESENTER_ARROW[PRESENTER_ARROW_HEIGHT];
constexpr uint32_t PRESENTER_ARROW_OUTLINE = 0x000000;
constexpr uint32_t PRESENTER_ARROW_FILL = 0xFFFFFF;

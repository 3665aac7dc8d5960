// The emulated screen through the presenter core into the page's canvas. The frame holds the
// screen's 640 x 480 pixels and the page blows each box up to the layout the presenter chooses for
// its device pixels (web_fit) in the canvas' own device pixels, so the presenter writes at factor
// 1 and only what really changed goes out, as boxes of putImageData.
// The arrow is drawn over the frame, never into display memory, and only while a mouse is over
// the canvas.
#include <emscripten.h>

#include <cstdint>

#include "host/core/presenter.h"
#include "host/web/web_host.h"
#include "platform/device_inputs.h"
#include "platform/vga_present.h"

namespace {

// The screen's state, in one struct.
struct web_screen_state {
    presenter screen_presenter;
    bool presenter_ready;
    bool pointer_over;
    // The canvas' pixels as ImageData holds them: the bytes R, G, B, A, so 0xAABBGGRR words.
    uint32_t frame[SCREEN_WIDTH * SCREEN_HEIGHT];
    // The layout for the page: pic_w, pic_h, origin_x, origin_y in device pixels.
    int32_t fitted[4];
};

web_screen_state the_screen;
web_screen_state* const screen = &the_screen;

void read_colours(uint8_t rgb[16][3]) {
    vga_slot_colours_8bit(rgb);
}

// The presenter's bands (0x00RRGGBB) into the frame; the damage it reports then goes out.
void put_band(void*, const uint32_t* pixels, int stride_pixels, int x, int y, int w, int h) {
    for (int row = 0; row < h; row++) {
        const uint32_t* from = pixels + row * stride_pixels;
        uint32_t* to = screen->frame + (y + row) * SCREEN_WIDTH + x;
        for (int i = 0; i < w; i++) {
            uint32_t c = from[i];
            to[i] = 0xFF000000u | (c & 0x0000FF00u) | (c >> 16 & 0xFFu) | (c & 0xFFu) << 16;
        }
    }
}

presenter* ready_presenter() {
    if (!screen->presenter_ready) {
        presenter_init(&screen->screen_presenter);
        presenter_resize(&screen->screen_presenter, SCREEN_WIDTH, SCREEN_HEIGHT);
        screen->presenter_ready = true;
    }
    return &screen->screen_presenter;
}

presenter_cursor sample_cursor() {
    presenter_cursor cursor = {screen->pointer_over && mouse_cursor_shown(), 0, 0};
    mouse_cursor_position(&cursor.x, &cursor.y);
    return cursor;
}

}  // namespace

EM_JS(int, web_page_hidden, (), { return ORV.hidden() ? 1 : 0; });
EM_JS(void, web_page_put, (const uint32_t* pixels, int x, int y, int w, int h), { ORV.put(pixels, x, y, w, h); });

// The page asks where the picture goes in a stage of that many device pixels.
extern "C" EMSCRIPTEN_KEEPALIVE const int32_t* web_fit(int device_w, int device_h) {
    picture_layout layout = presenter_fit(device_w, device_h);
    screen->fitted[0] = layout.pic_w;
    screen->fitted[1] = layout.pic_h;
    screen->fitted[2] = layout.origin_x;
    screen->fitted[3] = layout.origin_y;
    return screen->fitted;
}

bool web_screen_take_changes(bool* palette) {
    presenter* p = ready_presenter();
    uint8_t tiles[VGA_TILES_Y][VGA_TILES_X];
    bool any = vga_take_dirty(tiles);
    if (any) {
        presenter_add_tiles(p, tiles);
    }
    uint32_t serial = vga_palette_serial();
    *palette = serial != p->colours_serial;
    return any;
}

void web_screen_mark_all() {
    presenter_mark_all(ready_presenter());
}

void web_screen_pointer_over(bool over) {
    screen->pointer_over = over;
}

void web_screen_present() {
    if (web_page_hidden()) {
        return;  // the tiles wait; the page asks for the whole screen when it shows again
    }
    presenter* p = ready_presenter();
    bool palette = false;
    web_screen_take_changes(&palette);
    presenter_input input = {vga_slots(), vga_palette_serial(), read_colours, sample_cursor()};
    if (!presenter_wants_frame(p, input.cursor)) {
        return;
    }
    presenter_target target;
    target.put = put_band;
    presenter_damage damage = presenter_frame(p, input, target);
    for (int i = 0; i < damage.count; i++) {
        const presenter_rect& r = damage.rects[i];
        web_page_put(screen->frame, r.x, r.y, r.w, r.h);
    }
}

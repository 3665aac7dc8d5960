// The emulated screen as RGBA pixels in one frame the size of the screen, which the page's canvas
// takes a box at a time (putImageData with a dirty rectangle). The canvas is 640 x 480; the page
// shows it at a whole factor of device pixels, so nothing here knows the factor. The arrow is
// drawn over the frame, never into display memory, and only while a mouse is over the canvas.
#include <emscripten.h>

#include <cstdint>
#include <cstring>

#include "host/web/web_host.h"
#include "platform/device_inputs.h"
#include "platform/vga_present.h"

namespace {

// 0xAABBGGRR: the bytes R, G, B, A in memory, as ImageData holds them.
uint32_t frame[SCREEN_WIDTH * SCREEN_HEIGHT];
uint32_t colours[16];
uint32_t colours_serial = 0;
bool colours_valid = false;
bool whole = true;
bool pointer_over = false;

uint8_t dirty[VGA_TILES_Y][VGA_TILES_X];    // what goes out in this present
uint8_t pending[VGA_TILES_Y][VGA_TILES_X];  // taken from the adapter, not yet sent
bool any_pending = false;
uint32_t palette_seen = 0;

struct cursor_state {
    bool shown;
    int16_t x, y;
};
cursor_state cursor_drawn = {false, 0, 0};

// The arrow: X outline, . fill, hot spot at the tip (top-left); the window's own.
const char* const ARROW[] = {
    "X",         "XX",          "X.X",      "X..X",     "X...X",     "X....X",
    "X.....X",   "X......X",    "X.......X", "X........X", "X.....XXXXX", "X..X..X",
    "X.X X..X",  "XX  X..X",    "X    X..X", "     X..X",  "      XX",
};
constexpr int ARROW_WIDTH = 11;
constexpr int ARROW_HEIGHT = sizeof ARROW / sizeof ARROW[0];
constexpr uint32_t ARROW_OUTLINE = 0xFF000000u;
constexpr uint32_t ARROW_FILL = 0xFFFFFFFFu;

void mark_area(int x, int y, int w, int h) {
    int tx0 = x / VGA_TILE, ty0 = y / VGA_TILE;
    int tx1 = (x + w - 1) / VGA_TILE, ty1 = (y + h - 1) / VGA_TILE;
    for (int ty = ty0 < 0 ? 0 : ty0; ty <= ty1 && ty < VGA_TILES_Y; ty++) {
        for (int tx = tx0 < 0 ? 0 : tx0; tx <= tx1 && tx < VGA_TILES_X; tx++) {
            dirty[ty][tx] = 1;
        }
    }
}

void read_colours() {
    uint32_t serial = vga_palette_serial();
    if (colours_valid && serial == colours_serial) {
        return;
    }
    uint8_t rgb[16][3];
    vga_slot_colours_8bit(rgb);
    for (int i = 0; i < 16; i++) {
        colours[i] = 0xFF000000u | (uint32_t)rgb[i][2] << 16 | (uint32_t)rgb[i][1] << 8 | rgb[i][0];
    }
    colours_serial = serial;
    colours_valid = true;
}

void convert_tile(const uint8_t* slots, int tx, int ty) {
    for (int y = ty * VGA_TILE; y < (ty + 1) * VGA_TILE; y++) {
        const uint8_t* src = slots + y * SCREEN_WIDTH + tx * VGA_TILE;
        uint32_t* out = frame + y * SCREEN_WIDTH + tx * VGA_TILE;
        for (int x = 0; x < VGA_TILE; x++) {
            out[x] = colours[src[x] & 15];
        }
    }
}

void draw_arrow() {
    for (int row = 0; row < ARROW_HEIGHT; row++) {
        int y = cursor_drawn.y + row;
        if (y >= SCREEN_HEIGHT) {
            break;
        }
        for (int col = 0; ARROW[row][col]; col++) {
            int x = cursor_drawn.x + col;
            char c = ARROW[row][col];
            if (c != ' ' && x < SCREEN_WIDTH) {
                frame[y * SCREEN_WIDTH + x] = c == 'X' ? ARROW_OUTLINE : ARROW_FILL;
            }
        }
    }
}

}  // namespace

EM_JS(int, web_page_hidden, (), { return ORV.hidden() ? 1 : 0; });
EM_JS(void, web_page_put, (const uint32_t* pixels, int x, int y, int w, int h), { ORV.put(pixels, x, y, w, h); });

bool web_screen_take_changes(bool* palette) {
    uint8_t tiles[VGA_TILES_Y][VGA_TILES_X];
    bool any = vga_take_dirty(tiles);
    if (any) {
        for (int ty = 0; ty < VGA_TILES_Y; ty++) {
            for (int tx = 0; tx < VGA_TILES_X; tx++) {
                pending[ty][tx] |= tiles[ty][tx];
            }
        }
        any_pending = true;
    }
    uint32_t serial = vga_palette_serial();
    *palette = serial != palette_seen;
    palette_seen = serial;
    return any;
}

void web_screen_mark_all() {
    whole = true;
}

void web_screen_pointer_over(bool over) {
    pointer_over = over;
}

// Boxes are runs of changed tiles along a row of tiles, each grown downwards while the rows
// below have the same run: the twelve hour marks of a colour step go as twelve small boxes.
void web_screen_present() {
    if (web_page_hidden()) {
        return;  // the tiles wait; the page asks for the whole screen when it shows again
    }
    bool palette = false;
    web_screen_take_changes(&palette);
    bool any = any_pending || whole;
    std::memcpy(dirty, pending, sizeof dirty);
    std::memset(pending, 0, sizeof pending);
    any_pending = false;
    if (whole) {
        std::memset(dirty, 1, sizeof dirty);
    }
    cursor_state cursor = {pointer_over && mouse_cursor_shown(), 0, 0};
    mouse_cursor_position(&cursor.x, &cursor.y);
    bool cursor_moved = cursor.shown != cursor_drawn.shown ||
                        (cursor.shown && (cursor.x != cursor_drawn.x || cursor.y != cursor_drawn.y));
    if (!any && !cursor_moved) {
        return;
    }
    if (cursor_moved || (cursor_drawn.shown && any)) {
        if (cursor_drawn.shown) {
            mark_area(cursor_drawn.x, cursor_drawn.y, ARROW_WIDTH, ARROW_HEIGHT);
        }
        if (cursor.shown) {
            mark_area(cursor.x, cursor.y, ARROW_WIDTH, ARROW_HEIGHT);
        }
    }
    cursor_drawn = cursor;
    whole = false;
    read_colours();
    const uint8_t* slots = vga_slots();
    for (int ty = 0; ty < VGA_TILES_Y; ty++) {
        for (int tx = 0; tx < VGA_TILES_X; tx++) {
            if (dirty[ty][tx]) {
                convert_tile(slots, tx, ty);
            }
        }
    }
    if (cursor_drawn.shown) {
        draw_arrow();
    }
    for (int ty = 0; ty < VGA_TILES_Y; ty++) {
        for (int tx = 0; tx < VGA_TILES_X;) {
            if (dirty[ty][tx] != 1) {
                tx++;
                continue;
            }
            int end = tx;
            while (end < VGA_TILES_X && dirty[ty][end] == 1) {
                end++;
            }
            int rows = 1;
            for (; ty + rows < VGA_TILES_Y; rows++) {
                const uint8_t* below = dirty[ty + rows];
                bool same = (tx == 0 || below[tx - 1] != 1) && (end == VGA_TILES_X || below[end] != 1);
                for (int i = tx; same && i < end; i++) {
                    same = below[i] == 1;
                }
                if (!same) {
                    break;
                }
                for (int i = tx; i < end; i++) {
                    dirty[ty + rows][i] = 2;  // sent with this box
                }
            }
            web_page_put(frame, tx * VGA_TILE, ty * VGA_TILE, (end - tx) * VGA_TILE, rows * VGA_TILE);
            tx = end;
        }
    }
}

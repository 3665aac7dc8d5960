// The window: the 640 x 480 screen at the largest whole factor that fits, in device pixels, centred
// on black; in a window smaller than the screen, scaled down (nearest pixel) to fit. The mouse
// cursor is drawn over the presented picture only, never into display memory.
//
// Presenting sends what changed and nothing more: the bounding box of the pixels in each changed
// tile whose slot or colour differs from what the window shows (a palette step sends only the
// pixels of the slots it changed, on X11 as rectangles of their new colour), the cursor only when
// it or what is under it changes. On X11 the pixels go straight to the window with no
// window-sized buffer and no reply awaited (sdl_x11.cpp); elsewhere (Wayland) through SDL's
// renderer with a 640 x 480 streaming texture scaled on the way out.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host_time.h"
#include "host/recolour_rects.h"
#include "host/sdl_host.h"
#include "host/sdl_icon.h"
#include "host/sdl_x11.h"
#include "platform/compiler.h"
#include "platform/vga_present.h"

namespace {

constexpr Uint64 MAP_AGAIN_MS = 1000;

SDL_Window* window = nullptr;
// Started fullscreen: the window size to take when fullscreen is first left (0 once taken).
int first_windowed_w = 0;
int first_windowed_h = 0;
bool foreign = false;  // screensaver mode: the window is someone else's
bool direct = false;   // presenting through sdl_x11.cpp
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;

// Layout, in the window's device pixels.
int out_w = SCREEN_WIDTH;
int out_h = SCREEN_HEIGHT;
int factor = 1;  // the whole factor, or 0 when the picture is scaled down
int pic_w = SCREEN_WIDTH;
int pic_h = SCREEN_HEIGHT;
int origin_x = 0;
int origin_y = 0;

Uint32 colours[16];  // 0x00RRGGBB
uint32_t colours_serial = 0;
bool colours_valid = false;
uint16_t colours_changed = 0;  // slots whose colour changed since the last present

uint8_t pending[VGA_TILES_Y][VGA_TILES_X];
bool tiles_pending = false;
bool repaint_all = true;
uint32_t palette_seen = 0;
bool mapped_once = false;
bool focused_once = false;
bool reported_first_frame = false;
bool fitted_to_frame = false;
int first_factor = 0;  // the factor the first window size was made for; 0 when the user chose it
int asked_factor = 0;  // the factor the user chose, checked again once the window shows
Uint64 map_asked_ms = 0;

// The slots the window shows, to find which pixels of a changed tile really changed.
uint8_t shown_slots[SCREEN_WIDTH * SCREEN_HEIGHT];

// Pixels are put together here a band at a time; nothing of the window's size is kept.
constexpr int SCRATCH_PIXELS = 640 * 64;
Uint32 scratch[SCRATCH_PIXELS];

struct cursor_state {
    bool shown;
    int16_t x, y;
};
cursor_state cursor_drawn = {false, 0, 0};

cursor_state sample_cursor() {
    cursor_state cursor = {mouse_cursor_shown() && !foreign, 0, 0};
    mouse_cursor_position(&cursor.x, &cursor.y);
    return cursor;
}

bool cursor_differs(const cursor_state& cursor) {
    return cursor.shown != cursor_drawn.shown ||
           (cursor.shown && (cursor.x != cursor_drawn.x || cursor.y != cursor_drawn.y));
}

// The arrow: X outline, . fill, hot spot at the tip (top-left).
const char* const ARROW[] = {
    "X",
    "XX",
    "X.X",
    "X..X",
    "X...X",
    "X....X",
    "X.....X",
    "X......X",
    "X.......X",
    "X........X",
    "X.....XXXXX",
    "X..X..X",
    "X.X X..X",
    "XX  X..X",
    "X    X..X",
    "     X..X",
    "      XX",
};
constexpr int ARROW_WIDTH = 11;
constexpr int ARROW_HEIGHT = sizeof ARROW / sizeof ARROW[0];
constexpr Uint32 ARROW_OUTLINE = 0x000000;
constexpr Uint32 ARROW_FILL = 0xFFFFFF;

struct area {
    int x0, y0, x1, y1;  // screen pixels, x1 and y1 excluded
};

area cursor_area(const cursor_state& cursor) {
    area a = {cursor.x, cursor.y, cursor.x + ARROW_WIDTH, cursor.y + ARROW_HEIGHT};
    a.x1 = a.x1 > SCREEN_WIDTH ? SCREEN_WIDTH : a.x1;
    a.y1 = a.y1 > SCREEN_HEIGHT ? SCREEN_HEIGHT : a.y1;
    return a;
}

void refresh_colours() {
    uint32_t serial = vga_palette_serial();
    if (colours_valid && serial == colours_serial) {
        return;
    }
    uint8_t rgb[16][3];
    vga_slot_colours_8bit(rgb);
    for (int slot = 0; slot < 16; slot++) {
        Uint32 colour = (Uint32)rgb[slot][0] << 16 | (Uint32)rgb[slot][1] << 8 | rgb[slot][2];
        if (!colours_valid || colour != colours[slot]) {
            colours_changed |= (uint16_t)(1u << slot);
        }
        colours[slot] = colour;
    }
    colours_serial = serial;
    colours_valid = true;
}

// Nearest-pixel sampling at pixel centres: output pixel o shows screen pixel
// (2o + 1) * 640 / (2 pic_w), rounded down (for whole factors simply o / factor). out_x(x) is the
// first output pixel that shows screen column x or one after it (see recolour_rects.h).
picture_layout layout() {
    return picture_layout{factor, pic_w, pic_h, origin_x, origin_y};
}

int out_x(int x) {
    return picture_column(layout(), x);
}

int out_y(int y) {
    return picture_row(layout(), y);
}

int source_x(int o) {
    return (2 * o + 1) * SCREEN_WIDTH / (2 * pic_w);
}

int source_y(int o) {
    return (2 * o + 1) * SCREEN_HEIGHT / (2 * pic_h);
}

// Fits the picture to the window's device pixels.
void lay_out() {
    SDL_GetWindowSizeInPixels(window, &out_w, &out_h);
    if (renderer) {
        SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
    }
    out_w = out_w < 1 ? 1 : out_w;
    out_h = out_h < 1 ? 1 : out_h;
    int fit_x = out_w / SCREEN_WIDTH;
    int fit_y = out_h / SCREEN_HEIGHT;
    factor = fit_x < fit_y ? fit_x : fit_y;
    if (factor >= 1) {
        pic_w = SCREEN_WIDTH * factor;
        pic_h = SCREEN_HEIGHT * factor;
    } else {
        // As large as fits with the screen's proportions.
        pic_w = out_w;
        pic_h = out_w * SCREEN_HEIGHT / SCREEN_WIDTH;
        if (pic_h > out_h) {
            pic_h = out_h;
            pic_w = out_h * SCREEN_WIDTH / SCREEN_HEIGHT;
        }
        pic_w = pic_w < 1 ? 1 : pic_w;
        pic_h = pic_h < 1 ? 1 : pic_h;
    }
    origin_x = (out_w - pic_w) / 2;
    origin_y = (out_h - pic_h) / 2;
    repaint_all = true;
}

// Whole-factor rows: each screen pixel spread over f output pixels, specialised for the factors
// windows mostly have.
template <int F>
void spread_row(const uint8_t* src, int width, Uint32* out) {
    for (int x = 0; x < width; x++) {
        Uint32 colour = colours[src[x] & 15];
        for (int k = 0; k < F; k++) {
            out[x * F + k] = colour;
        }
    }
}

void spread_row_any(const uint8_t* src, int width, int f, Uint32* out) {
    for (int x = 0; x < width; x++) {
        Uint32 colour = colours[src[x] & 15];
        for (int k = 0; k < f; k++) {
            *out++ = colour;
        }
    }
}

// Puts screen area a (already clipped to the screen) into buf, laid out as the output pixels it
// covers (out_x(a.x0) .. out_x(a.x1) by out_y(a.y0) .. out_y(a.y1)), cursor included.
void compose(const area& a, const uint8_t* slots, Uint32* buf, int stride, int f) {
    int w = a.x1 - a.x0;
    if (f >= 1) {
        for (int y = a.y0; y < a.y1; y++) {
            const uint8_t* src = slots + y * SCREEN_WIDTH + a.x0;
            Uint32* row = buf + (y - a.y0) * f * stride;
            switch (f) {
            case 1: spread_row<1>(src, w, row); break;
            case 2: spread_row<2>(src, w, row); break;
            case 3: spread_row<3>(src, w, row); break;
            case 4: spread_row<4>(src, w, row); break;
            default: spread_row_any(src, w, f, row); break;
            }
            for (int k = 1; k < f; k++) {
                std::memcpy(row + k * stride, row, (size_t)(w * f) * 4);
            }
        }
    } else {
        int ox0 = out_x(a.x0), ox1 = out_x(a.x1), oy0 = out_y(a.y0), oy1 = out_y(a.y1);
        for (int oy = oy0; oy < oy1; oy++) {
            const uint8_t* src = slots + source_y(oy) * SCREEN_WIDTH;
            Uint32* row = buf + (oy - oy0) * stride;
            for (int ox = ox0; ox < ox1; ox++) {
                row[ox - ox0] = colours[src[source_x(ox)] & 15];
            }
        }
    }
    if (!cursor_drawn.shown) {
        return;
    }
    // The arrow's pixels that fall in the area, each as the block of output pixels it covers.
    int base_x = f >= 1 ? a.x0 * f : out_x(a.x0);
    int base_y = f >= 1 ? a.y0 * f : out_y(a.y0);
    for (int row = 0; row < ARROW_HEIGHT; row++) {
        int y = cursor_drawn.y + row;
        if (y < a.y0 || y >= a.y1) {
            continue;
        }
        for (int col = 0; ARROW[row][col]; col++) {
            int x = cursor_drawn.x + col;
            char c = ARROW[row][col];
            if (c == ' ' || x < a.x0 || x >= a.x1) {
                continue;
            }
            Uint32 colour = c == 'X' ? ARROW_OUTLINE : ARROW_FILL;
            int bx0 = (f >= 1 ? x * f : out_x(x)) - base_x, bx1 = (f >= 1 ? (x + 1) * f : out_x(x + 1)) - base_x;
            int by0 = (f >= 1 ? y * f : out_y(y)) - base_y, by1 = (f >= 1 ? (y + 1) * f : out_y(y + 1)) - base_y;
            for (int by = by0; by < by1; by++) {
                for (int bx = bx0; bx < bx1; bx++) {
                    buf[by * stride + bx] = colour;
                }
            }
        }
    }
}

// Sends screen area a to the window.
void send(const area& a, const uint8_t* slots) {
    if (a.x0 >= a.x1 || a.y0 >= a.y1) {
        return;
    }
    if (!direct) {
        // The texture holds the screen at 1:1; it is scaled when the frame is drawn.
        int w = a.x1 - a.x0;
        int rows = SCRATCH_PIXELS / w;
        for (int y = a.y0; y < a.y1; y += rows) {
            area band = {a.x0, y, a.x1, y + rows < a.y1 ? y + rows : a.y1};
            compose(band, slots, scratch, w, 1);
            SDL_Rect rect = {band.x0, band.y0, w, band.y1 - band.y0};
            SDL_UpdateTexture(texture, &rect, scratch, w * 4);
        }
        return;
    }
    // Bands of whole screen rows (and, at very large factors, of columns) that fit the scratch.
    int f = factor;
    int cell = f >= 1 ? f * f : 1;
    int cols = a.x1 - a.x0;
    if (cols * cell > SCRATCH_PIXELS) {
        cols = SCRATCH_PIXELS / cell;
    }
    for (int x = a.x0; x < a.x1; x += cols) {
        int x1 = x + cols < a.x1 ? x + cols : a.x1;
        int stride = out_x(x1) - out_x(x);
        int rows = f >= 1 ? SCRATCH_PIXELS / ((x1 - x) * cell) : SCRATCH_PIXELS / (stride > 0 ? stride : 1);
        rows = rows < 1 ? 1 : rows;
        for (int y = a.y0; y < a.y1; y += rows) {
            area band = {x, y, x1, y + rows < a.y1 ? y + rows : a.y1};
            int oy0 = out_y(band.y0), oy1 = out_y(band.y1);
            if (stride <= 0 || oy1 <= oy0) {
                continue;
            }
            compose(band, slots, scratch, stride, f);
            x11_put(scratch, stride, origin_x + out_x(band.x0), origin_y + oy0, stride, oy1 - oy0);
        }
    }
}

constexpr uint64_t BYTES_LOW7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr uint64_t BYTES_HIGH = 0x8080808080808080ULL;
constexpr uint64_t BYTES_ONE = 0x0101010101010101ULL;
constexpr uint64_t BYTES_SLOT = 0x0F0F0F0F0F0F0F0FULL;

// 0x80 in each byte of x that is not zero, 0 in the others.
uint64_t nonzero_bytes(uint64_t x) {
    return (((x & BYTES_LOW7) + BYTES_LOW7) | x) & BYTES_HIGH;
}

// The slots whose colour changed since the last present, listed for the tile scan.
uint8_t recoloured[16];
int recoloured_count = 0;

// 0x80 in each byte of eight pixels that moved to another slot or whose slot was recoloured.
uint64_t changed_bytes(uint64_t now, uint64_t shown, uint64_t* moved) {
    uint64_t changed = nonzero_bytes(now ^ shown);
    *moved |= changed;
    uint64_t slots = now & BYTES_SLOT;
    for (int i = 0; i < recoloured_count; i++) {
        changed |= ~nonzero_bytes(slots ^ (recoloured[i] * BYTES_ONE)) & BYTES_HIGH;
    }
    return changed;
}

// The bounding box of the pixels of tile (tx, ty) whose slot or colour differs from what the
// window shows, eight pixels at a time; the window's copy is brought up to date on the way.
// *slots_differ says whether any pixel changed its slot (not only its colour).
static_assert(VGA_TILE == 16, "a tile row is two words");
bool changed_in_tile(int tx, int ty, const uint8_t* slots, area* box, bool* slots_differ) {
    int x0 = tx * VGA_TILE, y0 = ty * VGA_TILE;
    int min_x = VGA_TILE, max_x = -1, min_y = VGA_TILE, max_y = -1;
    uint64_t moved = 0;
    for (int y = 0; y < VGA_TILE; y++) {
        int offset = (y0 + y) * SCREEN_WIDTH + x0;
        const uint8_t* now = slots + offset;
        uint8_t* shown = shown_slots + offset;
        uint64_t left = changed_bytes(load_little_endian_64(now), load_little_endian_64(shown), &moved);
        uint64_t right = changed_bytes(load_little_endian_64(now + 8), load_little_endian_64(shown + 8), &moved);
        if (left | right) {
            int first = left ? lowest_bit(left) / 8 : 8 + lowest_bit(right) / 8;
            int last = right ? 8 + highest_bit(right) / 8 : highest_bit(left) / 8;
            min_x = first < min_x ? first : min_x;
            max_x = last > max_x ? last : max_x;
            min_y = y < min_y ? y : min_y;
            max_y = y;
            std::memcpy(shown, now, VGA_TILE);
        }
    }
    if (max_x < 0) {
        return false;
    }
    *box = area{x0 + min_x, y0 + min_y, x0 + max_x + 1, y0 + max_y + 1};
    *slots_differ = moved != 0;
    return true;
}

// The boxes of one present. A box split by a tile edge, or a cursor over a changed tile, would go
// as two requests; boxes that touch or overlap are joined where that adds little area, since each
// request costs the display server more than a few pixels do.
constexpr int MAX_BOXES = VGA_TILES_X * VGA_TILES_Y + 2;
constexpr int MERGE_UP_TO = 64;     // boxes; beyond, joining would cost more than it saves
constexpr int MERGE_SLACK = 64;     // screen pixels a join may add
area boxes[MAX_BOXES];
bool recoloured_only[MAX_BOXES];  // no pixel of the box changed its slot, only slots their colour
int count = 0;

void add_box(const area& a, bool recoloured) {
    recoloured_only[count] = recoloured;
    boxes[count++] = a;
}

area joined(const area& a, const area& b) {
    return area{a.x0 < b.x0 ? a.x0 : b.x0, a.y0 < b.y0 ? a.y0 : b.y0, a.x1 > b.x1 ? a.x1 : b.x1,
                a.y1 > b.y1 ? a.y1 : b.y1};
}

int size_of(const area& a) {
    return (a.x1 - a.x0) * (a.y1 - a.y0);
}

void merge_boxes() {
    if (count > MERGE_UP_TO) {
        return;
    }
    for (bool again = true; again;) {
        again = false;
        for (int i = 0; i < count; i++) {
            for (int j = i + 1; j < count; j++) {
                area u = joined(boxes[i], boxes[j]);
                bool touch = boxes[i].x0 <= boxes[j].x1 && boxes[j].x0 <= boxes[i].x1 && boxes[i].y0 <= boxes[j].y1 &&
                             boxes[j].y0 <= boxes[i].y1;
                if (touch && size_of(u) <= size_of(boxes[i]) + size_of(boxes[j]) + MERGE_SLACK) {
                    boxes[i] = u;
                    recoloured_only[i] = recoloured_only[i] && recoloured_only[j];
                    --count;
                    recoloured_only[j] = recoloured_only[count];
                    boxes[j--] = boxes[count];
                    again = true;
                }
            }
        }
    }
}

// A palette step's recoloured pixels go to X11 as rectangles of their new colour, unless they
// would take more rectangles than a picture of the area is worth.
constexpr int MAX_RECTS = 2048;
fill_rect rects[MAX_RECTS];

bool fill_recoloured(const area& a, const uint8_t* slots) {
    int budget = size_of(a) / 8 + 16;
    int first[17];
    if (!recoloured_rects(slots, a.x0, a.y0, a.x1, a.y1, colours_changed, layout(), rects,
                          budget < MAX_RECTS ? budget : MAX_RECTS, first)) {
        return false;
    }
    for (int slot = 0; slot < 16; slot++) {
        x11_fill(colours[slot], rects + first[slot], first[slot + 1] - first[slot]);
    }
    return true;
}

bool overlaps(const area& a, const area& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

void present_to_window() {
    if (direct) {
        x11_flush();
        return;
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_Rect dst = {origin_x, origin_y, pic_w, pic_h};
    SDL_RenderCopy(renderer, texture, nullptr, &dst);
    SDL_RenderPresent(renderer);
}

// Sends the changed tiles and, when the cursor moved, its old place without it and its new one
// with it (or, for a whole repaint, everything).
void present(bool whole, bool cursor_moved, bool was_shown, const area& old_cursor) {
    const uint8_t* slots = vga_slots();
    if (whole) {
        if (direct) {
            x11_fill_black(0, 0, out_w, origin_y);
            x11_fill_black(0, origin_y + pic_h, out_w, out_h - origin_y - pic_h);
            x11_fill_black(0, origin_y, origin_x, pic_h);
            x11_fill_black(origin_x + pic_w, origin_y, out_w - origin_x - pic_w, pic_h);
        }
        std::memcpy(shown_slots, slots, sizeof shown_slots);
        std::memset(pending, 0, sizeof pending);
        send(area{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, slots);
    } else {
        count = 0;
        recoloured_count = 0;
        for (int slot = 0; slot < 16; slot++) {
            if (colours_changed >> slot & 1) {
                recoloured[recoloured_count++] = (uint8_t)slot;
            }
        }
        for (int ty = 0; ty < VGA_TILES_Y; ty++) {
            // Neighbouring changed tiles of a row go as one box.
            bool open = false;
            bool run_recoloured = false;
            area run = {};
            for (int tx = 0; tx < VGA_TILES_X; tx++) {
                area box;
                bool slots_differ = false;
                bool changed = pending[ty][tx] && changed_in_tile(tx, ty, slots, &box, &slots_differ);
                pending[ty][tx] = 0;
                if (changed && open && run.x1 == tx * VGA_TILE && box.x0 == tx * VGA_TILE) {
                    run = joined(run, box);
                    run_recoloured = run_recoloured && !slots_differ;
                    continue;
                }
                if (open) {
                    add_box(run, run_recoloured);
                }
                open = changed;
                run = box;
                run_recoloured = !slots_differ;
            }
            if (open) {
                add_box(run, run_recoloured);
            }
        }
        if (cursor_moved) {
            if (was_shown) {
                add_box(old_cursor, false);
            }
            if (cursor_drawn.shown) {
                add_box(cursor_area(cursor_drawn), false);
            }
        }
        merge_boxes();
        area arrow = cursor_area(cursor_drawn);
        for (int i = 0; i < count; i++) {
            // Rectangles of colour would paint over the arrow; a picture of the box has it.
            bool under_arrow = cursor_drawn.shown && overlaps(boxes[i], arrow);
            if (!(direct && recoloured_only[i] && !under_arrow && fill_recoloured(boxes[i], slots))) {
                send(boxes[i], slots);
            }
        }
    }
    colours_changed = 0;
    present_to_window();
}

void ask_to_map() {
    map_asked_ms = SDL_GetTicks64();
    bool managed = false;
    if (x11_ask_to_map(window, &managed)) {
        mapped_once |= managed;
        return;
    }
    SDL_ShowWindow(window);
}

void set_icon() {
    static Uint32 pixels[64 * 64];
    if (ICON_SIZE > 64) {
        return;
    }
    for (int y = 0; y < ICON_SIZE; y++) {
        for (int x = 0; x < ICON_SIZE; x++) {
            char c = ICON_ROWS[y][x];
            pixels[y * ICON_SIZE + x] = c == ' ' ? 0 : 0xFF000000u | (c == '#' ? ICON_DISC_RGB : ICON_EMBLEM_RGB);
        }
    }
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels, ICON_SIZE, ICON_SIZE, 32, ICON_SIZE * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
    if (icon) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
}

// The window size for factor f, in the window's own units (points where the desktop scales).
void size_for_factor(int f, double pixels_per_point, int* w, int* h) {
    *w = (int)(SCREEN_WIDTH * f / pixels_per_point + 0.5);
    *h = (int)(SCREEN_HEIGHT * f / pixels_per_point + 0.5);
}

double pixels_per_point() {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowSizeInPixels(window, &pw, &ph);
    return w > 0 && pw > 0 ? (double)pw / w : 1.0;
}

// The largest whole factor whose window, frame included, fits the display's usable area.
int fitting_factor(int frame_w, int frame_h, double ppp) {
    SDL_Rect usable = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    int display = SDL_GetWindowDisplayIndex(window);
    SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable);
    int f = 1;
    for (;;) {
        int w, h;
        size_for_factor(f + 1, ppp, &w, &h);
        if (w + frame_w > usable.w || h + frame_h > usable.h) {
            return f;
        }
        f++;
    }
}

// A desktop that scales its output tells the window its scale only once the window shows there:
// the factor the user chose is then made good in device pixels.
void keep_asked_factor() {
    if (!asked_factor) {
        return;
    }
    int w, h, now_w, now_h;
    size_for_factor(asked_factor, pixels_per_point(), &w, &h);
    asked_factor = 0;
    SDL_GetWindowSize(window, &now_w, &now_h);
    if (w != now_w || h != now_h) {
        SDL_SetWindowSize(window, w, h);
    }
}

// Once the window manager has framed the window, the frame's real size is known: a first window
// that does not fit with it is made a factor smaller.
void fit_to_frame() {
    if (fitted_to_frame || !first_factor) {
        return;
    }
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0 || top + left + bottom + right == 0) {
        return;  // no frame (yet)
    }
    fitted_to_frame = true;
    if (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) {
        return;
    }
    double ppp = pixels_per_point();
    int f = fitting_factor(left + right, top + bottom, ppp);
    if (f < first_factor) {
        int w, h;
        size_for_factor(f, ppp, &w, &h);
        SDL_SetWindowSize(window, w, h);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
}

bool open_presenter(bool x11_driver) {
    if (x11_driver && x11_present_open(window)) {
        direct = true;
        return true;
    }
    // On X11 without a usable visual: SDL's software renderer over its window surface, never GL.
    renderer = SDL_CreateRenderer(window, -1, x11_driver ? SDL_RENDERER_SOFTWARE : 0);
    if (!renderer) {
        return false;
    }
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, SCREEN_WIDTH,
                                SCREEN_HEIGHT);
    if (!texture) {
        return false;
    }
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    return true;
}

}  // namespace

bool window_open(const sdl_host_options& options) {
    const char* driver = SDL_GetCurrentVideoDriver();
    bool x11_driver = driver && std::strcmp(driver, "x11") == 0;
    if (options.root_window || options.foreign_window) {
        // Screensaver mode: a window its owner maps, sizes and shows; no cursor over the clock.
        window = screensaver_window_open(options);
        if (!window) {
            return false;
        }
        foreign = true;
        mapped_once = true;
        focused_once = true;
        reported_first_frame = true;
        if (!open_presenter(x11_driver)) {
            return false;
        }
        lay_out();
        return true;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window = SDL_CreateWindow("Orvantilex", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, SCREEN_WIDTH,
                              SCREEN_HEIGHT, flags);
    if (!window) {
        return false;
    }
    // The first size: the factor asked for, or the largest that fits with the frame the window
    // manager says it adds (asked again once the window is framed: see fit_to_frame).
    double ppp = pixels_per_point();
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);
    int f = options.scale > 0 ? options.scale : fitting_factor(left + right, top + bottom, ppp);
    first_factor = options.scale > 0 ? 0 : f;
    asked_factor = options.scale > 0 && !options.fullscreen ? options.scale : 0;
    int w, h;
    size_for_factor(f, ppp, &w, &h);
    if (options.fullscreen) {
        // The window manager has no windowed size to give back when fullscreen is left.
        first_windowed_w = w;
        first_windowed_h = h;
    } else {
        SDL_SetWindowSize(window, w, h);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    SDL_SetWindowMinimumSize(window, SCREEN_WIDTH < w ? SCREEN_WIDTH : w, SCREEN_HEIGHT < h ? SCREEN_HEIGHT : h);
    set_icon();
    SDL_ShowCursor(SDL_DISABLE);
    if (!open_presenter(x11_driver)) {
        return false;
    }
    mapped_once = false;
    reported_first_frame = !std::getenv("ORVANTILEX_REPORT_FIRST_FRAME");
    ask_to_map();
    lay_out();
    return true;
}

void window_close() {
    x11_present_close();
    direct = false;
    if (texture) {
        SDL_DestroyTexture(texture);
        texture = nullptr;
    }
    if (renderer) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    if (window) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
}

void window_changed(uint8_t window_event_id) {
    switch (window_event_id) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        lay_out();
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        repaint_all = true;
        fit_to_frame();
        break;
    case SDL_WINDOWEVENT_SHOWN:
        mapped_once = true;  // from now on a hidden window is the desktop's doing (minimized)
        if (!focused_once) {
            focused_once = true;
            if (!x11_take_focus(window)) {
                SDL_RaiseWindow(window);
            }
        }
        keep_asked_factor();
        fit_to_frame();
        break;
    default:
        break;
    }
}

void window_toggle_fullscreen() {
    if (foreign) {
        return;  // the window's owner decides its size
    }
    bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (full && first_windowed_w > 0) {
        SDL_SetWindowSize(window, first_windowed_w, first_windowed_h);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        first_windowed_w = first_windowed_h = 0;
    }
    lay_out();
}

void window_to_screen(int window_x, int window_y, int16_t* x, int16_t* y) {
    // Events come in the window's units; the layout is in device pixels.
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    int px = w > 0 ? (int)((int64_t)window_x * out_w / w) : window_x;
    int py = h > 0 ? (int)((int64_t)window_y * out_h / h) : window_y;
    int sx = px - origin_x;
    int sy = py - origin_y;
    sx = sx < 0 ? 0 : source_x(sx);
    sy = sy < 0 ? 0 : source_y(sy);
    *x = (int16_t)(sx > SCREEN_WIDTH - 1 ? SCREEN_WIDTH - 1 : sx);
    *y = (int16_t)(sy > SCREEN_HEIGHT - 1 ? SCREEN_HEIGHT - 1 : sy);
}

bool window_take_changes(bool* palette) {
    uint8_t dirty[VGA_TILES_Y][VGA_TILES_X];
    bool changed = vga_take_dirty(dirty);
    if (changed) {
        for (int ty = 0; ty < VGA_TILES_Y; ty++) {
            for (int tx = 0; tx < VGA_TILES_X; tx++) {
                pending[ty][tx] |= dirty[ty][tx];
            }
        }
        tiles_pending = true;
    }
    bool palette_changed = vga_palette_serial() != palette_seen;
    if (palette_changed) {
        palette_seen = vga_palette_serial();
        changed = true;
    }
    if (palette) {
        *palette = palette_changed;
    }
    return changed;
}

bool window_needs_present() {
    return window && (tiles_pending || repaint_all || cursor_differs(sample_cursor()));
}


int window_ms_to_map_again() {
    if (!window || mapped_once) {
        return -1;
    }
    Uint64 since = SDL_GetTicks64() - map_asked_ms;
    return since >= MAP_AGAIN_MS ? 0 : (int)(MAP_AGAIN_MS - since);
}

void window_present_if_due() {
    if (!mapped_once && SDL_GetTicks64() - map_asked_ms >= MAP_AGAIN_MS) {
        ask_to_map();
    }
    window_take_changes(nullptr);
    if (!mapped_once) {
        // Nothing shows before the window is mapped: the first picture waits for the map (the
        // host pumps for it before it presents), and goes once, complete.
        return;
    }
    if (!window_needs_present()) {
        return;
    }
    refresh_colours();
    // The cursor is sampled now, so it shows what the driver's counter says at this moment.
    cursor_state cursor = sample_cursor();
    area old_area = cursor_area(cursor_drawn);
    bool cursor_moved = cursor_differs(cursor);
    bool was_shown = cursor_drawn.shown;
    cursor_drawn = cursor;
    present(repaint_all, cursor_moved, was_shown, old_area);
    if (mapped_once && !reported_first_frame) {
        // For tools/measure_idle.sh: the wall-clock moment the first frame went to the window on
        // the screen (frames presented before it was mapped showed nowhere).
        reported_first_frame = true;
        int64_t t = host_wall_us();
        std::fprintf(stderr, "orvantilex: first frame at %lld.%06lld000\n", (long long)(t / 1000000),
                     (long long)(t % 1000000));
    }
    repaint_all = false;
    tiles_pending = false;
}

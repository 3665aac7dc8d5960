// Presenting sends what changed and nothing more: the bounding box of the pixels in each changed
// tile whose slot or colour differs from what the window shows (a palette step sends only the
// pixels of the slots it changed, or rectangles of their new colour where the target fills), the
// cursor only when it or what is under it changes.
#include "host/core/presenter.h"

#include <algorithm>
#include <cstring>

#include "platform/compiler.h"
#include "platform/vga_present.h"

using area = presenter::area;

const char* const PRESENTER_ARROW[PRESENTER_ARROW_HEIGHT] = {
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

namespace {

// Boxes that touch or overlap are joined where that adds little area, since each request costs
// the display server more than a few pixels do.
constexpr int MERGE_UP_TO = 64;  // boxes; beyond, joining would cost more than it saves
constexpr int MERGE_SLACK = 64;  // screen pixels a join may add

bool cursor_differs(const presenter* p, const presenter_cursor& cursor) {
    const presenter_cursor& drawn = p->cursor_drawn;
    return cursor.shown != drawn.shown || (cursor.shown && (cursor.x != drawn.x || cursor.y != drawn.y));
}

area cursor_area(const presenter_cursor& cursor) {
    area a = {cursor.x, cursor.y, cursor.x + PRESENTER_ARROW_WIDTH, cursor.y + PRESENTER_ARROW_HEIGHT};
    a.x0 = a.x0 < 0 ? 0 : a.x0;
    a.y0 = a.y0 < 0 ? 0 : a.y0;
    a.x1 = a.x1 > SCREEN_WIDTH ? SCREEN_WIDTH : a.x1;
    a.y1 = a.y1 > SCREEN_HEIGHT ? SCREEN_HEIGHT : a.y1;
    return a;
}

void refresh_colours(presenter* p, const presenter_input& input) {
    if (p->colours_valid && input.palette_serial == p->colours_serial) {
        return;
    }
    uint8_t rgb[16][3];
    input.read_colours(rgb);
    for (int slot = 0; slot < 16; slot++) {
        uint32_t colour = p->opaque | (uint32_t)rgb[slot][0] << 16 | (uint32_t)rgb[slot][1] << 8 | rgb[slot][2];
        if (!p->colours_valid || colour != p->colours[slot]) {
            p->colours_changed |= (uint16_t)(1u << slot);
        }
        p->colours[slot] = colour;
    }
    p->colours_serial = input.palette_serial;
    p->colours_valid = true;
}

// Nearest-pixel sampling at pixel centres: output pixel o shows screen pixel
// (2o + 1) * 640 / (2 pic_w), rounded down (for whole factors simply o / factor). out_x(x) is the
// first output pixel that shows screen column x or one after it (see recolour_rects.h).
int out_x(const presenter* p, int x) {
    return picture_column(p->layout, x);
}

int out_y(const presenter* p, int y) {
    return picture_row(p->layout, y);
}

int source_x(const presenter* p, int o) {
    return (2 * o + 1) * SCREEN_WIDTH / (2 * p->layout.pic_w);
}

int source_y(const presenter* p, int o) {
    return (2 * o + 1) * SCREEN_HEIGHT / (2 * p->layout.pic_h);
}

// Whole-factor rows: each screen pixel spread over f output pixels, specialised for the factors
// windows mostly have.
template <int F>
void spread_row(const uint32_t* colours, const uint8_t* src, int width, uint32_t* out) {
    for (int x = 0; x < width; x++) {
        uint32_t colour = colours[src[x] & 15];
        for (int k = 0; k < F; k++) {
            out[x * F + k] = colour;
        }
    }
}

void spread_row_any(const uint32_t* colours, const uint8_t* src, int width, int f, uint32_t* out) {
    for (int x = 0; x < width; x++) {
        uint32_t colour = colours[src[x] & 15];
        for (int k = 0; k < f; k++) {
            *out++ = colour;
        }
    }
}

// Puts screen area a (clipped to the screen) into buf, laid out as the output pixels it covers
// (out_x(a.x0) .. out_x(a.x1) by out_y(a.y0) .. out_y(a.y1)), cursor included.
void compose(const presenter* p, const area& a, const uint8_t* slots, uint32_t* buf, int stride) {
    const int f = p->layout.factor;
    const uint32_t* colours = p->colours;
    int w = a.x1 - a.x0;
    if (f >= 1) {
        for (int y = a.y0; y < a.y1; y++) {
            const uint8_t* src = slots + y * SCREEN_WIDTH + a.x0;
            uint32_t* row = buf + (size_t)(y - a.y0) * f * stride;
            switch (f) {
            case 1: spread_row<1>(colours, src, w, row); break;
            case 2: spread_row<2>(colours, src, w, row); break;
            case 3: spread_row<3>(colours, src, w, row); break;
            case 4: spread_row<4>(colours, src, w, row); break;
            default: spread_row_any(colours, src, w, f, row); break;
            }
            for (int k = 1; k < f; k++) {
                std::memcpy(row + (size_t)k * stride, row, (size_t)(w * f) * 4);
            }
        }
    } else {
        int ox0 = out_x(p, a.x0), ox1 = out_x(p, a.x1), oy0 = out_y(p, a.y0), oy1 = out_y(p, a.y1);
        for (int oy = oy0; oy < oy1; oy++) {
            const uint8_t* src = slots + source_y(p, oy) * SCREEN_WIDTH;
            uint32_t* row = buf + (size_t)(oy - oy0) * stride;
            for (int ox = ox0; ox < ox1; ox++) {
                row[ox - ox0] = colours[src[source_x(p, ox)] & 15];
            }
        }
    }
    const presenter_cursor& cursor = p->cursor_drawn;
    if (!cursor.shown) {
        return;
    }
    // The arrow's pixels that fall in the area, each as the block of output pixels it covers.
    int base_x = out_x(p, a.x0);
    int base_y = out_y(p, a.y0);
    for (int row = 0; row < PRESENTER_ARROW_HEIGHT; row++) {
        int y = cursor.y + row;
        if (y < a.y0 || y >= a.y1) {
            continue;
        }
        for (int col = 0; PRESENTER_ARROW[row][col]; col++) {
            int x = cursor.x + col;
            char c = PRESENTER_ARROW[row][col];
            if (c == ' ' || x < a.x0 || x >= a.x1) {
                continue;
            }
            uint32_t colour = p->opaque | (c == 'X' ? PRESENTER_ARROW_OUTLINE : PRESENTER_ARROW_FILL);
            int bx0 = out_x(p, x) - base_x, bx1 = out_x(p, x + 1) - base_x;
            int by0 = out_y(p, y) - base_y, by1 = out_y(p, y + 1) - base_y;
            for (int by = by0; by < by1; by++) {
                for (int bx = bx0; bx < bx1; bx++) {
                    buf[(size_t)by * stride + bx] = colour;
                }
            }
        }
    }
}

void add_damage(presenter* p, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) {
        return;
    }
    if (p->damage_count < presenter::MAX_DAMAGE) {
        p->damage[p->damage_count++] = presenter_rect{x, y, w, h};
    } else {
        // Boxes sent to several views can outnumber the list: the whole window covers them all.
        p->damage[0] = presenter_rect{0, 0, p->out_w, p->out_h};
        p->damage_count = 1;
    }
}

// The device rectangle screen area a covers.
presenter_rect device_rect(const presenter* p, const area& a) {
    int x0 = out_x(p, a.x0), x1 = out_x(p, a.x1), y0 = out_y(p, a.y0), y1 = out_y(p, a.y1);
    return presenter_rect{p->layout.origin_x + x0, p->layout.origin_y + y0, x1 - x0, y1 - y0};
}

// Sends screen area a to the target.
void send(presenter* p, const area& a, const uint8_t* slots, const presenter_target& target) {
    if (a.x0 >= a.x1 || a.y0 >= a.y1) {
        return;
    }
    presenter_rect r = device_rect(p, a);
    if (r.w <= 0 || r.h <= 0) {
        return;  // scaled down: an area that shows nowhere
    }
    if (target.buffer) {
        int stride = target.stride_bytes / 4;
        compose(p, a, slots, target.buffer + (size_t)r.y * stride + r.x, stride);
        add_damage(p, r.x, r.y, r.w, r.h);
        return;
    }
    // Bands of whole screen rows (and, at very large factors, of columns) that fit the scratch.
    int f = p->layout.factor;
    int cell = f >= 1 ? f * f : 1;
    int cols = a.x1 - a.x0;
    if (cols * cell > presenter::SCRATCH_PIXELS) {
        cols = presenter::SCRATCH_PIXELS / cell;
    }
    for (int x = a.x0; x < a.x1; x += cols) {
        int x1 = x + cols < a.x1 ? x + cols : a.x1;
        int stride = out_x(p, x1) - out_x(p, x);
        int rows = f >= 1 ? presenter::SCRATCH_PIXELS / ((x1 - x) * cell)
                          : presenter::SCRATCH_PIXELS / (stride > 0 ? stride : 1);
        rows = rows < 1 ? 1 : rows;
        for (int y = a.y0; y < a.y1; y += rows) {
            area band = {x, y, x1, y + rows < a.y1 ? y + rows : a.y1};
            int oy0 = out_y(p, band.y0), oy1 = out_y(p, band.y1);
            if (stride <= 0 || oy1 <= oy0) {
                continue;
            }
            compose(p, band, slots, p->scratch, stride);
            target.put(target.context, p->scratch, stride, p->layout.origin_x + out_x(p, band.x0),
                       p->layout.origin_y + oy0, stride, oy1 - oy0);
        }
    }
    add_damage(p, r.x, r.y, r.w, r.h);
}

constexpr uint64_t BYTES_LOW7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr uint64_t BYTES_HIGH = 0x8080808080808080ULL;
constexpr uint64_t BYTES_ONE = 0x0101010101010101ULL;
constexpr uint64_t BYTES_SLOT = 0x0F0F0F0F0F0F0F0FULL;

// 0x80 in each byte of x that is not zero, 0 in the others.
uint64_t nonzero_bytes(uint64_t x) {
    return (((x & BYTES_LOW7) + BYTES_LOW7) | x) & BYTES_HIGH;
}

// 0x80 in each byte of eight pixels that moved to another slot or whose slot was recoloured.
uint64_t changed_bytes(const presenter* p, uint64_t now, uint64_t shown, uint64_t* moved) {
    uint64_t changed = nonzero_bytes(now ^ shown);
    *moved |= changed;
    uint64_t slots = now & BYTES_SLOT;
    for (int i = 0; i < p->recoloured_count; i++) {
        changed |= ~nonzero_bytes(slots ^ (p->recoloured[i] * BYTES_ONE)) & BYTES_HIGH;
    }
    return changed;
}

// The bounding box of the pixels of tile (tx, ty) whose slot or colour differs from what the
// window shows, eight pixels at a time; the window's copy is brought up to date on the way.
// *slots_differ says whether any pixel changed its slot (not only its colour).
static_assert(VGA_TILE == 16, "a tile row is two words");
bool changed_in_tile(presenter* p, int tx, int ty, const uint8_t* slots, area* box, bool* slots_differ) {
    int x0 = tx * VGA_TILE, y0 = ty * VGA_TILE;
    int min_x = VGA_TILE, max_x = -1, min_y = VGA_TILE, max_y = -1;
    uint64_t moved = 0;
    for (int y = 0; y < VGA_TILE; y++) {
        int offset = (y0 + y) * SCREEN_WIDTH + x0;
        const uint8_t* now = slots + offset;
        uint8_t* shown = p->shown_slots + offset;
        uint64_t left = changed_bytes(p, load_little_endian_64(now), load_little_endian_64(shown), &moved);
        uint64_t right = changed_bytes(p, load_little_endian_64(now + 8), load_little_endian_64(shown + 8), &moved);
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

void add_box(presenter* p, const area& a, bool recoloured) {
    if (a.x0 >= a.x1 || a.y0 >= a.y1 || p->box_count == presenter::MAX_BOXES) {
        return;
    }
    p->recoloured_only[p->box_count] = recoloured;
    p->boxes[p->box_count++] = a;
}

area joined(const area& a, const area& b) {
    return area{a.x0 < b.x0 ? a.x0 : b.x0, a.y0 < b.y0 ? a.y0 : b.y0, a.x1 > b.x1 ? a.x1 : b.x1,
                a.y1 > b.y1 ? a.y1 : b.y1};
}

int size_of(const area& a) {
    return (a.x1 - a.x0) * (a.y1 - a.y0);
}

// A box split by a tile edge, or a cursor over a changed tile, would go as two requests.
void merge_boxes(presenter* p) {
    area* boxes = p->boxes;
    bool* recoloured_only = p->recoloured_only;
    int& count = p->box_count;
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

// A palette step's recoloured pixels go as rectangles of their new colour, unless they would take
// more rectangles than a picture of the area is worth. With one slot recoloured the rectangles
// are gathered in step_rects, to go as one request when the frame's boxes are done; with more,
// each slot's go at once.
bool fill_recoloured(presenter* p, const area& a, const uint8_t* slots, const presenter_target& target,
                     int one_slot) {
    int budget = size_of(a) / 8 + 16;
    int first[17];
    fill_rect* out = one_slot >= 0 ? p->step_rects + p->step_rect_count : p->rects;
    int room = one_slot >= 0 ? presenter::MAX_RECTS - p->step_rect_count : presenter::MAX_RECTS;
    if (!recoloured_rects(slots, a.x0, a.y0, a.x1, a.y1, p->colours_changed, p->layout, out,
                          budget < room ? budget : room, first, &p->runs)) {
        return false;
    }
    if (one_slot >= 0) {
        p->step_rect_count += first[16];
    } else {
        for (int slot = 0; slot < 16; slot++) {
            if (first[slot + 1] > first[slot]) {
                target.fill(target.context, p->colours[slot], out + first[slot], first[slot + 1] - first[slot]);
            }
        }
    }
    presenter_rect r = device_rect(p, a);
    add_damage(p, r.x, r.y, r.w, r.h);
    return true;
}

bool overlaps(const area& a, const area& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

void fill_black(presenter* p, const presenter_target& target, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) {
        return;
    }
    const uint32_t black = p->opaque;
    if (target.buffer) {
        int stride = target.stride_bytes / 4;
        for (int row = y; row < y + h; row++) {
            uint32_t* line = target.buffer + (size_t)row * stride + x;
            if (black == 0) {
                std::memset(line, 0, (size_t)w * 4);
            } else {
                std::fill(line, line + w, black);
            }
        }
    } else if (target.fill) {
        fill_rect rect = {(int16_t)x, (int16_t)y, (uint16_t)w, (uint16_t)h};
        target.fill(target.context, black, &rect, 1);
    } else {
        // Black bands through put, as much of the scratch at a time as the area takes.
        int cols = w < presenter::SCRATCH_PIXELS ? w : presenter::SCRATCH_PIXELS;
        int rows = presenter::SCRATCH_PIXELS / cols;
        std::fill(p->scratch, p->scratch + presenter::SCRATCH_PIXELS, black);
        for (int col = x; col < x + w; col += cols) {
            int c = x + w - col < cols ? x + w - col : cols;
            for (int row = y; row < y + h; row += rows) {
                target.put(target.context, p->scratch, c, col, row, c, y + h - row < rows ? y + h - row : rows);
            }
        }
    }
}

// The black of a view around its picture.
void fill_view_black(presenter* p, const presenter_target& target, const presenter_rect& r, const picture_layout& l) {
    int right = l.origin_x + l.pic_w, bottom = l.origin_y + l.pic_h;
    fill_black(p, target, r.x, r.y, r.w, l.origin_y - r.y);
    fill_black(p, target, r.x, bottom, r.w, r.y + r.h - bottom);
    fill_black(p, target, r.x, l.origin_y, l.origin_x - r.x, l.pic_h);
    fill_black(p, target, right, l.origin_y, r.x + r.w - right, l.pic_h);
}

// How far an origin centred in spare pixels of black moves for an offset, staying within them.
int moved(int centred, int offset, int spare) {
    if (spare <= 0) {
        return centred;
    }
    int origin = centred + offset;
    return origin < 0 ? 0 : origin > spare ? spare : origin;
}

bool rect_inside(const presenter_rect& a, const presenter_rect& b) {
    return a.x >= b.x && a.y >= b.y && a.x + a.w <= b.x + b.w && a.y + a.h <= b.y + b.h;
}

bool same_layout(const picture_layout& a, const picture_layout& b) {
    return a.factor == b.factor && a.pic_w == b.pic_w && a.pic_h == b.pic_h && a.origin_x == b.origin_x &&
           a.origin_y == b.origin_y;
}

// The views from the areas asked for, the window's size and the offset; true when any picture
// or view changed.
bool lay_out(presenter* p) {
    presenter_rect rects[PRESENTER_MAX_VIEWS];
    int count = 0;
    for (int i = 0; i < p->area_count; i++) {
        const presenter_rect& a = p->areas[i];
        int x0 = a.x < 0 ? 0 : a.x, y0 = a.y < 0 ? 0 : a.y;
        int x1 = a.x + a.w > p->out_w ? p->out_w : a.x + a.w;
        int y1 = a.y + a.h > p->out_h ? p->out_h : a.y + a.h;
        if (x1 > x0 && y1 > y0) {
            rects[count++] = presenter_rect{x0, y0, x1 - x0, y1 - y0};
        }
    }
    if (count == 0) {
        rects[count++] = presenter_rect{0, 0, p->out_w, p->out_h};
    }
    bool changed = count != p->view_count;
    for (int i = 0; i < count; i++) {
        const presenter_rect& r = rects[i];
        picture_layout l = presenter_place(r.w, r.h, p->offset_x, p->offset_y);
        l.origin_x += r.x;
        l.origin_y += r.y;
        const presenter_rect& was = p->view_rects[i];
        changed |= i >= p->view_count || !same_layout(l, p->views[i]) || was.x != r.x || was.y != r.y ||
                   was.w != r.w || was.h != r.h;
        p->view_rects[i] = r;
        p->views[i] = l;
    }
    p->view_count = count;
    p->layout = p->views[0];
    return changed;
}

}  // namespace

void presenter_init(presenter* p) {
    std::memset(p, 0, sizeof *p);
    p->step_slot = -1;
    presenter_resize(p, SCREEN_WIDTH, SCREEN_HEIGHT);
}

int presenter_device_pixels(int logical, int scale_120ths) {
    if (logical <= 0 || scale_120ths <= 0) {
        return 0;
    }
    return (int)(((int64_t)logical * scale_120ths + 60) / 120);
}

picture_layout presenter_fit(int device_w, int device_h) {
    int w = device_w < 1 ? 1 : device_w;
    int h = device_h < 1 ? 1 : device_h;
    int fit_x = w / SCREEN_WIDTH;
    int fit_y = h / SCREEN_HEIGHT;
    int factor = fit_x < fit_y ? fit_x : fit_y;
    int pic_w, pic_h;
    if (factor >= 1) {
        pic_w = SCREEN_WIDTH * factor;
        pic_h = SCREEN_HEIGHT * factor;
    } else {
        // As large as fits with the screen's proportions.
        pic_w = w;
        pic_h = (int)((int64_t)w * SCREEN_HEIGHT / SCREEN_WIDTH);
        if (pic_h > h) {
            pic_h = h;
            pic_w = (int)((int64_t)h * SCREEN_WIDTH / SCREEN_HEIGHT);
        }
        pic_w = pic_w < 1 ? 1 : pic_w;
        pic_h = pic_h < 1 ? 1 : pic_h;
        factor = 0;
    }
    return picture_layout{factor, pic_w, pic_h, (w - pic_w) / 2, (h - pic_h) / 2};
}

picture_layout presenter_place(int device_w, int device_h, int dx, int dy) {
    picture_layout l = presenter_fit(device_w, device_h);
    l.origin_x = moved(l.origin_x, dx, device_w - l.pic_w);
    l.origin_y = moved(l.origin_y, dy, device_h - l.pic_h);
    return l;
}

bool presenter_bounded_size(int64_t device_w, int64_t device_h, int64_t max_bytes, int* w, int* h) {
    device_w = device_w < 1 ? 1 : device_w;
    device_h = device_h < 1 ? 1 : device_h;
    if (device_w <= max_bytes / 4 / device_h) {
        *w = (int)device_w;
        *h = (int)device_h;
        return false;
    }
    // Too large for the bound, so far larger than 640 x 480: the factor is counted, not fitted,
    // since such sizes need not fit an int.
    int64_t fit_x = device_w / SCREEN_WIDTH, fit_y = device_h / SCREEN_HEIGHT;
    int64_t factor = fit_x < fit_y ? fit_x : fit_y;
    int64_t most = 0;
    while ((most + 1) * (most + 1) <= max_bytes / 4 / ((int64_t)SCREEN_WIDTH * SCREEN_HEIGHT)) {
        most++;
    }
    most = most < 1 ? 1 : most;  // max_bytes below a picture at 1x: 1x all the same
    factor = factor < most ? factor : most;
    if (factor >= 1) {
        *w = (int)(SCREEN_WIDTH * factor);
        *h = (int)(SCREEN_HEIGHT * factor);
    } else {
        // A long thin drawable: its scaled-down picture, in a buffer a picture of that height fits
        // (its width rounded up: rounded down, the picture laid out there would lose a row).
        int clamped_w = device_w > INT32_MAX ? INT32_MAX : (int)device_w;
        int clamped_h = device_h > INT32_MAX ? INT32_MAX : (int)device_h;
        picture_layout l = presenter_fit(clamped_w, clamped_h);
        *w = l.pic_w;
        *h = l.pic_h;
        if (l.pic_h == clamped_h) {
            int64_t wide = ((int64_t)l.pic_h * SCREEN_WIDTH + SCREEN_HEIGHT - 1) / SCREEN_HEIGHT;
            *w = (int)(wide < clamped_w ? wide : clamped_w);
        }
    }
    return true;
}

void presenter_resize(presenter* p, int device_w, int device_h) {
    p->out_w = device_w < 0 ? 0 : device_w;
    p->out_h = device_h < 0 ? 0 : device_h;
    lay_out(p);
    p->whole_pending = true;
}

void presenter_set_views(presenter* p, const presenter_rect* areas, int count) {
    count = count < 0 ? 0 : count > PRESENTER_MAX_VIEWS ? PRESENTER_MAX_VIEWS : count;
    for (int i = 0; i < count; i++) {
        p->areas[i] = areas[i];
    }
    p->area_count = count;
    if (lay_out(p)) {
        p->whole_pending = true;
    }
}

int presenter_monitor_views(const presenter_rect* monitors, int count, presenter_rect* views, int most) {
    int kept = 0;
    for (int i = 0; i < count; i++) {
        const presenter_rect& m = monitors[i];
        bool left_out = m.w <= 0 || m.h <= 0;
        for (int j = 0; j < count && !left_out; j++) {
            const presenter_rect& other = monitors[j];
            if (j == i || other.w <= 0 || other.h <= 0) {
                continue;
            }
            bool same = rect_inside(m, other) && rect_inside(other, m);
            left_out = same ? j < i : rect_inside(other, m);
        }
        if (!left_out && kept < most) {
            views[kept++] = m;
        }
    }
    return kept < 2 ? 0 : kept;
}

void presenter_set_offset(presenter* p, int dx, int dy) {
    if (dx == p->offset_x && dy == p->offset_y) {
        return;
    }
    p->offset_x = dx;
    p->offset_y = dy;
    if (lay_out(p)) {
        p->whole_pending = true;  // the black over where the pictures were, and them where they are
    }
}

void presenter_set_opaque(presenter* p, uint32_t opaque) {
    p->opaque = opaque;
    p->colours_valid = false;  // read again, with the new top byte
    p->whole_pending = true;
}

void presenter_mark_all(presenter* p) {
    p->whole_pending = true;
}

static_assert(VGA_TILES_X * VGA_TILES_Y % 8 == 0 && VGA_TILES_X % 8 == 0, "the tile marks go as words");

void presenter_add_tiles(presenter* p, const uint8_t tiles[VGA_TILES_Y][VGA_TILES_X]) {
    // Every frame comes here: eight marks at a time, with no branch.
    uint8_t* pending = &p->pending[0][0];
    const uint8_t* added = &tiles[0][0];
    uint64_t any = 0;
    for (int i = 0; i < VGA_TILES_X * VGA_TILES_Y; i += 8) {
        uint64_t mark, was;
        std::memcpy(&mark, added + i, 8);
        std::memcpy(&was, pending + i, 8);
        was |= mark;
        any |= mark;
        std::memcpy(pending + i, &was, 8);
    }
    any |= any >> 32;
    any |= any >> 16;
    any |= any >> 8;
    uint8_t reasons = (uint8_t)any;
    p->pending_reasons = (uint8_t)(p->pending_reasons | reasons);
    p->tiles_pending = p->tiles_pending || reasons != 0;
}

bool presenter_wants_frame(const presenter* p, const presenter_cursor& cursor) {
    return p->tiles_pending || p->whole_pending || cursor_differs(p, cursor);
}

presenter_damage presenter_frame(presenter* p, const presenter_input& input, const presenter_target& target) {
    p->damage_count = 0;
    refresh_colours(p, input);
    // The cursor is sampled by the caller at this moment, so it shows what the driver says now.
    area old_cursor = cursor_area(p->cursor_drawn);
    bool cursor_moved = cursor_differs(p, input.cursor);
    bool was_shown = p->cursor_drawn.shown;
    p->cursor_drawn = input.cursor;
    const uint8_t* slots = input.slots;
    uint8_t reasons = p->pending_reasons;
    p->pending_reasons = 0;
    bool can_fill = !target.buffer && target.fill;
    // The pixels of each slot stay where they were while nothing is written (the arrow is drawn
    // over the picture, not into it).
    if ((reasons & VGA_TILE_WRITTEN) || cursor_moved || p->whole_pending || p->out_w <= 0 || p->out_h <= 0) {
        p->step_slot = -1;
    }
    uint16_t changed_slots = p->colours_changed;
    int one_slot = changed_slots && !(changed_slots & (changed_slots - 1)) ? lowest_bit(changed_slots) : -1;
    if (one_slot >= 0 && one_slot == p->step_slot && can_fill) {
        target.fill(target.context, p->colours[one_slot], p->step_rects, p->step_rect_count);
        std::memcpy(p->damage, p->step_damage, sizeof p->damage[0] * (size_t)p->step_damage_count);
        p->damage_count = p->step_damage_count;
        std::memset(p->pending, 0, sizeof p->pending);
        p->colours_changed = 0;
        p->tiles_pending = false;
        return presenter_damage{p->damage, p->damage_count};
    }
    if (p->out_w <= 0 || p->out_h <= 0) {
        // Nothing to draw into; what the window will show is sent whole once it has a size.
        std::memset(p->pending, 0, sizeof p->pending);
        p->tiles_pending = false;
        p->whole_pending = true;
        p->colours_changed = 0;
        return presenter_damage{p->damage, 0};
    }
    if (p->whole_pending) {
        for (int v = 0; v < p->view_count; v++) {
            fill_view_black(p, target, p->view_rects[v], p->views[v]);
        }
        std::memcpy(p->shown_slots, slots, sizeof p->shown_slots);
        std::memset(p->pending, 0, sizeof p->pending);
        for (int v = 0; v < p->view_count; v++) {
            p->layout = p->views[v];
            send(p, area{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, slots, target);
        }
        p->layout = p->views[0];
        p->damage_count = 0;
        add_damage(p, 0, 0, p->out_w, p->out_h);
    } else {
        p->box_count = 0;
        p->recoloured_count = 0;
        for (int slot = 0; slot < 16; slot++) {
            if (p->colours_changed >> slot & 1) {
                p->recoloured[p->recoloured_count++] = (uint8_t)slot;
            }
        }
        for (int ty = 0; ty < VGA_TILES_Y; ty++) {
            // Most rows of a frame have no tile to look at.
            uint64_t row_marks = 0;
            for (int tx = 0; tx < VGA_TILES_X; tx += 8) {
                uint64_t marks;
                std::memcpy(&marks, &p->pending[ty][tx], 8);
                row_marks |= marks;
            }
            if (row_marks == 0) {
                continue;
            }
            // Neighbouring changed tiles of a row go as one box.
            bool open = false;
            bool run_recoloured = false;
            area run = {};
            for (int tx = 0; tx < VGA_TILES_X; tx++) {
                area box;
                bool slots_differ = false;
                bool changed = p->pending[ty][tx] && changed_in_tile(p, tx, ty, slots, &box, &slots_differ);
                p->pending[ty][tx] = 0;
                if (changed && open && run.x1 == tx * VGA_TILE && box.x0 == tx * VGA_TILE) {
                    run = joined(run, box);
                    run_recoloured = run_recoloured && !slots_differ;
                    continue;
                }
                if (open) {
                    add_box(p, run, run_recoloured);
                }
                open = changed;
                run = box;
                run_recoloured = !slots_differ;
            }
            if (open) {
                add_box(p, run, run_recoloured);
            }
        }
        if (cursor_moved) {
            if (was_shown) {
                add_box(p, old_cursor, false);
            }
            if (p->cursor_drawn.shown) {
                add_box(p, cursor_area(p->cursor_drawn), false);
            }
        }
        merge_boxes(p);
        area arrow = cursor_area(p->cursor_drawn);
        p->step_rect_count = 0;
        bool all_filled = true;
        for (int v = 0; v < p->view_count; v++) {
            p->layout = p->views[v];
            for (int i = 0; i < p->box_count; i++) {
                // Rectangles of colour would paint over the arrow; a picture of the box has it.
                bool under_arrow = p->cursor_drawn.shown && overlaps(p->boxes[i], arrow);
                if (!(can_fill && p->recoloured_only[i] && !under_arrow &&
                      fill_recoloured(p, p->boxes[i], slots, target, one_slot))) {
                    send(p, p->boxes[i], slots, target);
                    all_filled = false;
                }
            }
        }
        p->layout = p->views[0];
        if (one_slot >= 0 && p->step_rect_count > 0) {
            target.fill(target.context, p->colours[one_slot], p->step_rects, p->step_rect_count);
        }
        // Kept for the slot's next step when this one was its rectangles alone.
        bool keep = one_slot >= 0 && all_filled && !(reasons & VGA_TILE_WRITTEN) && !cursor_moved;
        p->step_slot = keep ? one_slot : -1;
        if (keep) {
            std::memcpy(p->step_damage, p->damage, sizeof p->damage[0] * (size_t)p->damage_count);
            p->step_damage_count = p->damage_count;
        }
    }
    p->colours_changed = 0;
    p->whole_pending = false;
    p->tiles_pending = false;
    return presenter_damage{p->damage, p->damage_count};
}

void picture_to_screen(const picture_layout& layout, int device_x, int device_y, int16_t* x, int16_t* y) {
    int sx = device_x - layout.origin_x;
    int sy = device_y - layout.origin_y;
    sx = sx < 0 ? 0 : (int)((2 * (int64_t)sx + 1) * SCREEN_WIDTH / (2 * layout.pic_w));
    sy = sy < 0 ? 0 : (int)((2 * (int64_t)sy + 1) * SCREEN_HEIGHT / (2 * layout.pic_h));
    *x = (int16_t)(sx > SCREEN_WIDTH - 1 ? SCREEN_WIDTH - 1 : sx);
    *y = (int16_t)(sy > SCREEN_HEIGHT - 1 ? SCREEN_HEIGHT - 1 : sy);
}

void presenter_to_screen(const presenter* p, int device_x, int device_y, int16_t* x, int16_t* y) {
    picture_to_screen(p->layout, device_x, device_y, x, y);
}

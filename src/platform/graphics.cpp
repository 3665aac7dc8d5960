// The graphics kernel on the emulated adapter. It draws pixel by pixel and span by span straight
// into the planes and never touches a register, so the glyph writer's register settings and the
// kernel's drawing cannot disturb each other.
#include "platform/graphics.h"

#include <cmath>
#include <cstring>

#include "platform/machine_inspect.h"
#include "platform/vga.h"
#include "platform/vga_pixels.h"

namespace {

bool active;
uint8_t draw_colour = 15;
uint8_t fill_colour = 15;
bool fill_empty;
uint16_t line_pattern = 0xFFFF;
int16_t write_mode = COPY_PUT;

// XOR figures toggle each pixel once however many of their segments pass through it. A figure
// marks the pixels it has toggled; the next figure clears the marks, through the list of those
// set when it is short enough (a figure is a few lines), wholly otherwise. A bit a pixel keeps
// this out of the resident memory that a word a pixel would take.
uint8_t figure_marks[SCREEN_WIDTH * SCREEN_HEIGHT / 8];
constexpr int LISTED_MARKS = 4096;
uint32_t marked[LISTED_MARKS];
int marked_count;  // LISTED_MARKS + 1 once the list has overflowed

// Half-widths of each row of a filled ellipse, below or above its centre; scratch that each
// ellipse sets before use, so it is never cleared and its pages are touched only as far as the
// radii reach.
int32_t row_half_width[32768 + 1];

void begin_figure() {
    if (marked_count > LISTED_MARKS) {
        std::memset(figure_marks, 0, sizeof figure_marks);
    } else {
        for (int i = 0; i < marked_count; i++) {
            figure_marks[marked[i] >> 3] = 0;
        }
    }
    marked_count = 0;
}

void figure_pixel(int x, int y) {
    if (x < 0 || x >= SCREEN_WIDTH || y < 0 || y >= SCREEN_HEIGHT) {
        return;
    }
    if (write_mode == XOR_PUT) {
        uint32_t index = (uint32_t)(y * SCREEN_WIDTH + x);
        uint8_t bit = (uint8_t)(1u << (index & 7));
        uint8_t& byte = figure_marks[index >> 3];
        if (!(byte & bit)) {
            byte |= bit;
            if (marked_count < LISTED_MARKS) {
                marked[marked_count++] = index;
            } else {
                marked_count = LISTED_MARKS + 1;
            }
            vga_xor_pixel(x, y, draw_colour);
        }
    } else {
        vga_put_pixel(x, y, draw_colour);
    }
}

int clamp_int(int64_t v, int lo, int hi) {
    return (int)(v < lo ? lo : v > hi ? hi : v);
}

// One segment of the current figure. The pixels are always worked out from the left end (the
// top end of a vertical line), so a line is the same whichever end it is given from, and the
// line pattern runs from that end: bit 15 at its first pixel. Along the longer axis step i puts
// the other coordinate at round(i * minor / major) from the start, halves rounding away from the
// start. Only the steps that can reach the screen are walked.
void segment(int x1, int y1, int x2, int y2) {
    if (x1 > x2 || (x1 == x2 && y1 > y2)) {
        int t = x1; x1 = x2; x2 = t;
        t = y1; y1 = y2; y2 = t;
    }
    int64_t dx = x2 - x1;
    int64_t dy = y2 > y1 ? y2 - y1 : y1 - y2;
    int sy = y2 >= y1 ? 1 : -1;
    bool x_major = dx >= dy;
    int64_t major = x_major ? dx : dy;
    int64_t minor = x_major ? dy : dx;
    int64_t first, last;
    if (x_major) {
        first = clamp_int(-(int64_t)x1, 0, (int)major);
        last = clamp_int(SCREEN_WIDTH - 1 - (int64_t)x1, -1, (int)major);
    } else {
        // Steps run along y in direction sy.
        int64_t lo = sy > 0 ? -(int64_t)y1 : y1 - (int64_t)(SCREEN_HEIGHT - 1);
        int64_t hi = sy > 0 ? SCREEN_HEIGHT - 1 - (int64_t)y1 : (int64_t)y1;
        first = clamp_int(lo, 0, (int)major);
        last = clamp_int(hi, -1, (int)major);
    }
    if (first > last) {
        return;
    }
    // A solid level line in copy mode is one span: the same pixels without one call per pixel.
    if (dy == 0 && line_pattern == 0xFFFF && write_mode != XOR_PUT) {
        vga_fill_span(y1, (int)(x1 + first), (int)(x1 + last), draw_colour);
        return;
    }
    // Offset of the minor coordinate at step i: (2 * i * minor + major) / (2 * major), kept as a
    // quotient and remainder while stepping.
    int64_t denominator = 2 * major;
    int64_t offset = 0, remainder = 0;
    if (major > 0) {
        int64_t numerator = 2 * first * minor + major;
        offset = numerator / denominator;
        remainder = numerator % denominator;
    }
    for (int64_t i = first; i <= last; i++) {
        if (line_pattern & (0x8000u >> (i & 15))) {
            if (x_major) {
                figure_pixel((int)(x1 + i), (int)(y1 + sy * offset));
            } else {
                figure_pixel((int)(x1 + offset), (int)(y1 + sy * i));
            }
        }
        remainder += 2 * minor;
        if (remainder >= denominator) {
            remainder -= denominator;
            offset++;
        }
    }
}

// The first octant of a midpoint circle, (a, b) with 0 <= a <= b, b from r down.
template <typename Visit>
void circle_octant(int r, Visit visit) {
    int a = 0, b = r, d = 1 - r;
    while (a <= b) {
        visit(a, b);
        a++;
        if (d < 0) {
            d += 2 * a + 1;
        } else {
            b--;
            d += 2 * (a - b) + 1;
        }
    }
}

// Circles and arcs leave the screen alone when even their bounding box misses it.
bool box_misses_screen(int x, int y, int rx, int ry) {
    return x + rx < 0 || x - rx >= SCREEN_WIDTH || y + ry < 0 || y - ry >= SCREEN_HEIGHT;
}

int normalised_degrees(int angle) {
    int a = angle % 360;
    return a < 0 ? a + 360 : a;
}

// Whether the pixel at (dx, dy) from the centre lies counter-clockwise from start within sweep
// degrees; a small tolerance keeps pixels exactly on an end angle inside.
bool in_sweep(int dx, int dy, double start, double sweep) {
    constexpr double TOLERANCE = 1e-7;
    double angle = std::atan2(-(double)dy, (double)dx) * (180.0 / 3.14159265358979323846);
    double d = std::fmod(angle - start + 720.0, 360.0);
    if (d > 360.0 - TOLERANCE) {
        d = 0.0;
    }
    return d <= sweep + TOLERANCE;
}

void record_half_width(int row, int half_width) {
    if (half_width > row_half_width[row]) {
        row_half_width[row] = half_width;
    }
}

}  // namespace

int16_t registerbgidriver(int16_t driver) {
    return driver == EGAVGA_DRIVER ? driver : (int16_t)-4;
}

void initgraph(int16_t* driver, int16_t* mode, const char* /*path*/) {
    if (driver) {
        *driver = VGA_DRIVER;
    }
    if (mode) {
        *mode = VGAHI_MODE;
    }
    vga_reset();
    draw_colour = 15;
    fill_colour = 15;
    fill_empty = false;
    line_pattern = 0xFFFF;
    write_mode = COPY_PUT;
    active = true;
}

void graphics_power_on() {
    active = false;
    draw_colour = 15;
    fill_colour = 15;
    fill_empty = false;
    line_pattern = 0xFFFF;
    write_mode = COPY_PUT;
    std::memset(figure_marks, 0, sizeof figure_marks);
    marked_count = 0;
}

void closegraph() {
    active = false;
}

bool graphics_active() {
    return active;
}

void setcolor(int16_t colour) {
    draw_colour = (uint8_t)(colour & 15);
}

void setfillstyle(int16_t pattern, int16_t colour) {
    fill_colour = (uint8_t)(colour & 15);
    fill_empty = pattern == EMPTY_FILL;
}

void setlinestyle(int16_t style, uint16_t pattern, int16_t /*thickness*/) {
    if (style == SOLID_LINE) {
        line_pattern = 0xFFFF;
    } else if (style == USERBIT_LINE) {
        line_pattern = pattern;
    }
}

void setwritemode(int16_t mode) {
    if (mode == COPY_PUT || mode == XOR_PUT) {
        write_mode = mode;
    }
}

int16_t getcolor() {
    return draw_colour;
}

void bar(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    int y0 = top < bottom ? top : bottom;
    int y1 = top < bottom ? bottom : top;
    y0 = y0 < 0 ? 0 : y0;
    y1 = y1 >= SCREEN_HEIGHT ? SCREEN_HEIGHT - 1 : y1;
    uint8_t colour = fill_empty ? 0 : fill_colour;
    for (int y = y0; y <= y1; y++) {
        vga_fill_span(y, left, right, colour);
    }
}

void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    begin_figure();
    segment(x1, y1, x2, y2);
}

void rectangle(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    begin_figure();
    segment(left, top, right, top);
    segment(right, top, right, bottom);
    segment(left, bottom, right, bottom);
    segment(left, top, left, bottom);
}

void drawpoly(int16_t num_points, const int16_t* points) {
    if (!points || num_points < 2) {
        return;
    }
    begin_figure();
    for (int i = 0; i + 1 < num_points; i++) {
        segment(points[2 * i], points[2 * i + 1], points[2 * i + 2], points[2 * i + 3]);
    }
}

// Circles always copy, whatever the write mode.
void circle(int16_t x, int16_t y, int16_t radius) {
    if (radius < 0 || box_misses_screen(x, y, radius, radius)) {
        return;
    }
    uint8_t c = draw_colour;
    circle_octant(radius, [&](int a, int b) {
        vga_put_pixel(x + a, y + b, c);
        vga_put_pixel(x - a, y + b, c);
        vga_put_pixel(x + a, y - b, c);
        vga_put_pixel(x - a, y - b, c);
        vga_put_pixel(x + b, y + a, c);
        vga_put_pixel(x - b, y + a, c);
        vga_put_pixel(x + b, y - a, c);
        vga_put_pixel(x - b, y - a, c);
    });
}

// The pixels of circle(x, y, radius) whose angle lies in the sweep. Equal angles give the one
// direction; a sweep that is a whole number of turns (0 to 360) gives the whole circle.
void arc(int16_t x, int16_t y, int16_t start_angle, int16_t end_angle, int16_t radius) {
    if (radius < 0 || box_misses_screen(x, y, radius, radius)) {
        return;
    }
    double start = normalised_degrees(start_angle);
    double sweep = normalised_degrees(end_angle - start_angle);
    if (sweep == 0 && end_angle != start_angle) {
        sweep = 360;
    }
    uint8_t c = draw_colour;
    auto plot = [&](int dx, int dy) {
        int px = x + dx, py = y + dy;
        if (px >= 0 && px < SCREEN_WIDTH && py >= 0 && py < SCREEN_HEIGHT && in_sweep(dx, dy, start, sweep)) {
            vga_put_pixel(px, py, c);
        }
    };
    circle_octant(radius, [&](int a, int b) {
        plot(a, b); plot(-a, b); plot(a, -b); plot(-a, -b);
        plot(b, a); plot(-b, a); plot(b, -a); plot(-b, -a);
    });
}

// Equal radii give circle()'s outline; otherwise the outline samples the ellipse along both
// axes, round(rx * sqrt(1 - (dy / ry)^2)) in each row and the same in each column, so neither
// the flat nor the steep parts have gaps. The inside is filled row by row first, then the
// outline is drawn over it. Both always copy.
void fillellipse(int16_t x, int16_t y, int16_t x_radius, int16_t y_radius) {
    int rx = x_radius, ry = y_radius;
    if (rx < 0 || ry < 0 || box_misses_screen(x, y, rx, ry)) {
        return;
    }
    for (int dy = 0; dy <= ry; dy++) {
        row_half_width[dy] = -1;
    }
    auto row_width = [&](int dy) {
        double t = ry ? (double)dy / ry : 0.0;
        return (int)std::lround(rx * std::sqrt(1.0 - t * t));
    };
    auto column_height = [&](int dx) {
        double t = rx ? (double)dx / rx : 0.0;
        return (int)std::lround(ry * std::sqrt(1.0 - t * t));
    };
    if (rx == ry) {
        circle_octant(rx, [&](int a, int b) {
            record_half_width(b, a);
            record_half_width(a, b);
        });
    } else {
        for (int dy = 0; dy <= ry; dy++) {
            record_half_width(dy, row_width(dy));
        }
        for (int dx = 0; dx <= rx; dx++) {
            record_half_width(column_height(dx), dx);
        }
    }
    uint8_t inside = fill_empty ? 0 : fill_colour;
    for (int dy = 0; dy <= ry; dy++) {
        if (row_half_width[dy] >= 0) {
            vga_fill_span(y + dy, x - row_half_width[dy], x + row_half_width[dy], inside);
            vga_fill_span(y - dy, x - row_half_width[dy], x + row_half_width[dy], inside);
        }
    }
    uint8_t c = draw_colour;
    auto plot4 = [&](int dx, int dy) {
        vga_put_pixel(x + dx, y + dy, c);
        vga_put_pixel(x - dx, y + dy, c);
        vga_put_pixel(x + dx, y - dy, c);
        vga_put_pixel(x - dx, y - dy, c);
    };
    if (rx == ry) {
        circle_octant(rx, [&](int a, int b) {
            plot4(a, b);
            plot4(b, a);
        });
    } else {
        for (int dy = 0; dy <= ry; dy++) {
            plot4(row_width(dy), dy);
        }
        for (int dx = 0; dx <= rx; dx++) {
            plot4(dx, column_height(dx));
        }
    }
}

void getpalette(palette_record* palette) {
    palette->size = 16;
    for (int slot = 0; slot < 16; slot++) {
        palette->colors[slot] = (int8_t)vga_palette_register((uint8_t)slot);
    }
}

void setrgbpalette(int16_t colour, int16_t red, int16_t green, int16_t blue) {
    if (colour < 0 || colour > 255) {
        return;
    }
    vga_set_dac((uint8_t)colour, (uint8_t)(red & 0x3F), (uint8_t)(green & 0x3F), (uint8_t)(blue & 0x3F));
}

// Image blocks: width - 1 and height - 1 as little-endian 16-bit numbers, then one palette slot
// per pixel, row by row.
uint32_t imagesize(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    uint32_t width = (uint32_t)(right > left ? right - left : left - right) + 1;
    uint32_t height = (uint32_t)(bottom > top ? bottom - top : top - bottom) + 1;
    return 4 + width * height;
}

void getimage(int16_t left, int16_t top, int16_t right, int16_t bottom, void* buffer) {
    int x0 = left < right ? left : right, x1 = left < right ? right : left;
    int y0 = top < bottom ? top : bottom, y1 = top < bottom ? bottom : top;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    int w = x1 - x0, h = y1 - y0;
    out[0] = (uint8_t)w;
    out[1] = (uint8_t)(w >> 8);
    out[2] = (uint8_t)h;
    out[3] = (uint8_t)(h >> 8);
    out += 4;
    const uint8_t* screen = vga_slots();
    for (int y = y0; y <= y1; y++) {
        bool row_on = y >= 0 && y < SCREEN_HEIGHT;
        for (int x = x0; x <= x1; x++) {
            *out++ = row_on && x >= 0 && x < SCREEN_WIDTH ? screen[y * SCREEN_WIDTH + x] : 0;
        }
    }
}

void putimage(int16_t left, int16_t top, const void* buffer, int16_t op) {
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    int width = (in[0] | in[1] << 8) + 1;
    int height = (in[2] | in[3] << 8) + 1;
    in += 4;
    const uint8_t* screen = vga_slots();
    int y_first = top < 0 ? -top : 0;
    int y_end = SCREEN_HEIGHT - top < height ? SCREEN_HEIGHT - top : height;
    int x_first = left < 0 ? -left : 0;
    int x_end = SCREEN_WIDTH - left < width ? SCREEN_WIDTH - left : width;
    for (int row = y_first; row < y_end; row++) {
        int y = top + row;
        const uint8_t* source = in + (size_t)row * width;
        for (int col = x_first; col < x_end; col++) {
            int x = left + col;
            uint8_t value = source[col] & 15;
            uint8_t old = screen[y * SCREEN_WIDTH + x];
            switch (op) {
            case XOR_PUT: value ^= old; break;
            case OR_PUT: value |= old; break;
            case AND_PUT: value &= old; break;
            case NOT_PUT: value = (uint8_t)(~value & 15); break;
            default: break;
            }
            vga_put_pixel(x, y, value);
        }
    }
}

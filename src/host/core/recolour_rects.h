// A palette step recolours pixels whose slots stay as they are. A window that takes rectangles of
// one colour is sent those instead of the pixels: a small part of the bytes, and far less work
// for the display server. Nothing here knows SDL or X11.
#pragma once
#include <cstdint>

// Where the picture's pixels come from and go: the 640 x 480 screen shown pic_w x pic_h at
// (origin_x, origin_y) of the window, enlarged by a whole factor or, with factor 0, scaled down
// (nearest pixel, sampled at output pixel centres).
struct picture_layout {
    int factor;
    int pic_w, pic_h;
    int origin_x, origin_y;
};

// The first output column (of the picture) that shows screen column x or one after it, for x in
// 0..640; screen columns x0..x1 - 1 cover output columns picture_column(x0)..picture_column(x1) - 1.
int picture_column(const picture_layout& layout, int x);
int picture_row(const picture_layout& layout, int y);

struct fill_rect {
    int16_t x, y;  // window pixels
    uint16_t width, height;
};

// Rectangles ending at the row above and at this one, left to right: the caller's room for them,
// so that no call allocates.
struct recolour_runs {
    int16_t above[640 / 2 + 1];
    int16_t here[640 / 2 + 1];
};

// The rectangles, in window pixels, that cover exactly the output pixels of the screen pixels in
// x0..x1 - 1 by y0..y1 - 1 whose slot (slots[y * 640 + x] & 15) has its bit set in recoloured:
// those of slot s are rects[first[s]] .. rects[first[s + 1] - 1]. A run of a row that covers the
// same output columns as a run of the row above lengthens that rectangle. False, and nothing
// usable, when more than budget rectangles would be needed.
bool recoloured_rects(const uint8_t* slots, int x0, int y0, int x1, int y1, uint16_t recoloured,
                      const picture_layout& layout, fill_rect* rects, int budget, int first[17],
                      recolour_runs* runs);

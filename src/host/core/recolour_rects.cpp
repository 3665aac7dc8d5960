#include "host/core/recolour_rects.h"

#include <cstring>

namespace {

constexpr int SCREEN_W = 640;
constexpr int SCREEN_H = 480;

// Output pixel o shows screen pixel (2o + 1) * screen / (2 picture), rounded down; the first
// output pixel showing screen pixel i or one after it is the least o with (2o + 1) * screen >=
// 2 i picture.
int edge(int i, int screen, int picture, int factor) {
    return factor ? i * factor : (2 * picture * i - screen + 2 * screen - 1) / (2 * screen);
}

}  // namespace

int picture_column(const picture_layout& layout, int x) {
    return edge(x, SCREEN_W, layout.pic_w, layout.factor);
}

int picture_row(const picture_layout& layout, int y) {
    return edge(y, SCREEN_H, layout.pic_h, layout.factor);
}

bool recoloured_rects(const uint8_t* slots, int x0, int y0, int x1, int y1, uint16_t recoloured,
                      const picture_layout& layout, fill_rect* rects, int budget, int first[17]) {
    // Rectangles ending at the row above and at this one, left to right.
    int16_t runs_above[SCREEN_W / 2 + 1];
    int16_t runs_here[SCREEN_W / 2 + 1];
    int n = 0;
    for (int slot = 0; slot < 16; slot++) {
        first[slot] = n;
        if (!(recoloured >> slot & 1)) {
            continue;
        }
        int above = 0;
        for (int y = y0; y < y1; y++) {
            int oy0 = layout.origin_y + picture_row(layout, y), oy1 = layout.origin_y + picture_row(layout, y + 1);
            if (oy1 <= oy0) {
                continue;  // scaled down: a row that shows nowhere
            }
            const uint8_t* row = slots + y * SCREEN_W;
            int here = 0;
            int k = 0;
            for (int x = x0; x < x1; x++) {
                if ((row[x] & 15) != slot) {
                    continue;
                }
                int end = x + 1;
                while (end < x1 && (row[end] & 15) == slot) {
                    end++;
                }
                int ox0 = layout.origin_x + picture_column(layout, x);
                int ox1 = layout.origin_x + picture_column(layout, end);
                x = end;  // row[end] is another slot, or the area ends there
                if (ox1 <= ox0) {
                    continue;
                }
                while (k < above && rects[runs_above[k]].x < ox0) {
                    k++;
                }
                fill_rect* r = k < above ? &rects[runs_above[k]] : nullptr;
                if (r && r->x == ox0 && r->width == ox1 - ox0 && r->y + r->height == oy0) {
                    r->height = (uint16_t)(r->height + oy1 - oy0);
                    runs_here[here++] = runs_above[k++];
                    continue;
                }
                if (n == budget) {
                    return false;
                }
                rects[n] = fill_rect{(int16_t)ox0, (int16_t)oy0, (uint16_t)(ox1 - ox0), (uint16_t)(oy1 - oy0)};
                runs_here[here++] = (int16_t)n++;
            }
            std::memcpy(runs_above, runs_here, sizeof runs_here[0] * (size_t)here);
            above = here;
        }
    }
    first[16] = n;
    return true;
}

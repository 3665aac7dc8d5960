// The rectangles a palette step is sent as must cover exactly the window pixels that show the
// recoloured slots, each once, at every whole factor and when the picture is scaled down, so
// that a window presented with them equals one presented with pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "host/core/recolour_rects.h"

namespace {

// The screen's size in pixels. Whole-factor pictures in the tables below are multiples of it: at
// factor 3, 640 x 480 becomes 1920 x 1440.
constexpr int W = 640;
constexpr int H = 480;

// A screen of runs of random slots and lengths, with a solid block of slot 2 and scattered
// single pixels of slot 7.
std::vector<uint8_t> busy_slots() {
    std::vector<uint8_t> slots(W * H);
    // The fixed seed gives the same runs of slots on each call, so a failure can be repeated.
    std::mt19937 random(12);
    for (int i = 0; i < W * H;) {
        uint8_t slot = (uint8_t)(random() % 16);
        int length = 1 + (int)(random() % 12);
        // Runs are laid in row order and may wrap from the end of one row into the next. The
        // second condition cuts the last run off at the end of the screen.
        for (; length-- && i < W * H; i++) {
            slots[i] = slot;
        }
    }
    // The 9 x 9 block goes in after the runs, or they would overwrite it. The scattered pixels
    // come later still and may land in it.
    for (int y = 200; y < 209; y++) {
        for (int x = 300; x < 309; x++) {
            slots[y * W + x] = 2;
        }
    }
    for (int i = 0; i < 400; i++) {
        slots[(random() % H) * W + random() % W] = 7;
    }
    return slots;
}

// The screen pixel an output pixel shows, by the definition of the sampling.
int source(int o, int screen, int picture, int factor) {
    // At factor 3, output pixels 3, 4 and 5 show screen pixel 1. At factor 0 the pixel's centre is
    // scaled, with both sides doubled to stay in integers: 640 columns shown in 320 give o = 0 the
    // column 1 * 640 / 640 = 1, and o = 319 column 639.
    return factor ? o / factor : (2 * o + 1) * screen / (2 * picture);
}

struct layout_case {
    const char* what;
    // Filled in the order factor, picture width, picture height, origin x, origin y. Factor 0
    // stands for a scaled-down picture.
    picture_layout layout;
};

const layout_case LAYOUTS[] = {
    {"1x", {1, 640, 480, 0, 0}},
    {"2x, centred", {2, 1280, 960, 7, 3}},
    {"3x", {3, 1920, 1440, 0, 20}},
    {"scaled down to half", {0, 320, 240, 0, 0}},
    {"scaled down, odd", {0, 501, 375, 4, 0}},
    {"scaled down a pixel", {0, 639, 479, 0, 0}},
    {"scaled down to a stamp", {0, 64, 48, 1, 1}},
};

struct area_case {
    // Screen pixels, with x1 and y1 excluded: {13, 401, 14, 479} is one column, 78 rows high.
    int x0, y0, x1, y1;
};

const area_case AREAS[] = {{0, 0, W, H}, {288, 192, 320, 224}, {13, 401, 14, 479}, {600, 0, 640, 17}};

}  // namespace

TEST(RecolouredRects, CoverExactlyThePixelsOfTheRecolouredSlots) {
    std::vector<uint8_t> slots = busy_slots();
    static fill_rect rects[W * H];
    recolour_runs runs;
    for (const layout_case& c : LAYOUTS) {
        const picture_layout& l = c.layout;
        int out_w = l.origin_x + l.pic_w + 2, out_h = l.origin_y + l.pic_h + 2;
        for (const area_case& a : AREAS) {
            for (uint16_t recoloured : {(uint16_t)(1u << 2), (uint16_t)(1u << 2 | 1u << 7 | 1u << 15)}) {
                int first[17];
                ASSERT_TRUE(recoloured_rects(slots.data(), a.x0, a.y0, a.x1, a.y1, recoloured, l, rects, W * H, first,
                                             &runs))
                    << c.what;
                // Each window pixel: how many rectangles cover it, and of which slot.
                std::vector<uint8_t> covers((size_t)out_w * out_h, 0), slot_of((size_t)out_w * out_h, 0xFF);
                for (int slot = 0; slot < 16; slot++) {
                    for (int i = first[slot]; i < first[slot + 1]; i++) {
                        const fill_rect& r = rects[i];
                        ASSERT_GE(r.x, 0);
                        ASSERT_GE(r.y, 0);
                        ASSERT_LE(r.x + r.width, out_w);
                        ASSERT_LE(r.y + r.height, out_h);
                        for (int y = r.y; y < r.y + r.height; y++) {
                            for (int x = r.x; x < r.x + r.width; x++) {
                                covers[(size_t)y * out_w + x]++;
                                slot_of[(size_t)y * out_w + x] = (uint8_t)slot;
                            }
                        }
                    }
                }
                int wrong = 0;
                for (int y = 0; y < out_h; y++) {
                    for (int x = 0; x < out_w; x++) {
                        int px = x - l.origin_x, py = y - l.origin_y;
                        bool in_picture = px >= 0 && px < l.pic_w && py >= 0 && py < l.pic_h;
                        int sx = in_picture ? source(px, W, l.pic_w, l.factor) : -1;
                        int sy = in_picture ? source(py, H, l.pic_h, l.factor) : -1;
                        bool in_area = in_picture && sx >= a.x0 && sx < a.x1 && sy >= a.y0 && sy < a.y1;
                        int slot = in_area ? slots[sy * W + sx] & 15 : -1;
                        bool wanted = in_area && (recoloured >> slot & 1);
                        size_t i = (size_t)y * out_w + x;
                        wrong += wanted ? covers[i] != 1 || slot_of[i] != slot : covers[i] != 0;
                    }
                }
                EXPECT_EQ(wrong, 0) << c.what << ", area " << a.x0 << "," << a.y0 << " to " << a.x1 << "," << a.y1
                                    << ", slots " << recoloured;
            }
        }
    }
}

TEST(RecolouredRects, ABlockGoesAsOneRectangleAndTheBudgetHolds) {
    std::vector<uint8_t> slots(W * H, 0);
    for (int y = 200; y < 209; y++) {
        for (int x = 300; x < 309; x++) {
            slots[y * W + x] = 2;
        }
    }
    slots[100 * W + 50] = 2;
    fill_rect rects[4];
    recolour_runs runs;
    int first[17];
    picture_layout twice = {2, 1280, 960, 10, 0};
    ASSERT_TRUE(recoloured_rects(slots.data(), 0, 0, W, H, 1u << 2, twice, rects, 4, first, &runs));
    ASSERT_EQ(first[3] - first[2], 2) << "the block and the lone pixel";
    EXPECT_EQ(rects[first[2]].x, 110);
    EXPECT_EQ(rects[first[2]].y, 200);
    EXPECT_EQ(rects[first[2]].width, 2);
    EXPECT_EQ(rects[first[2] + 1].x, 610);
    EXPECT_EQ(rects[first[2] + 1].y, 400);
    EXPECT_EQ(rects[first[2] + 1].width, 18);
    EXPECT_EQ(rects[first[2] + 1].height, 18);
    EXPECT_FALSE(recoloured_rects(slots.data(), 0, 0, W, H, 1u << 2, twice, rects, 1, first, &runs))
        << "two rectangles do not fit a budget of one";
    ASSERT_TRUE(recoloured_rects(slots.data(), 0, 0, W, H, 1u << 5, twice, rects, 1, first, &runs));
    EXPECT_EQ(first[16], 0) << "a slot no pixel shows needs no rectangle";
}

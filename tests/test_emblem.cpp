// The emblem's measures for its two callers, and the figure it leaves on the emulated screen.
#include <gtest/gtest.h>

#include <vector>

#include "platform/graphics.h"
#include "platform/vga_inspect.h"
#include "render/emblem.h"
#include "screen_image.h"

namespace {

// One rectangle the emblem is drawn in, with its colour and the measures expected for it. The same
// rows drive both kinds of test: measure_emblem is compared with want field by field, and
// draw_emblem is judged by the pixels it changes on the emulated screen.
struct caller_case {
    const char* name;
    int16_t x1, y1, x2, y2, colour;
    emblem_measures want;  // w, h, u, q, mx, L, R, r, cy
};

// Corners are inclusive, so the clock face is 349 - 289 + 1 = 61 wide and 148 - 80 + 1 = 69 high.
// Its mx is 289 + 30 = 319, and its cy is 80 plus 69 times 0.382 cut to 26, which is 106.
const caller_case CALLERS[] = {
    {"clock face", 289, 80, 349, 148, 15, {61, 69, 7, 15, 319, 55, 10, 3, 106}},
    {"about box", 226, 173, 271, 223, 0, {46, 51, 5, 11, 249, 41, 7, 2, 192}},
};

TEST(EmblemMeasures, BothCallersRectangles) {
    for (const caller_case& c : CALLERS) {
        emblem_measures m;
        measure_emblem(c.x1, c.y1, c.x2, c.y2, &m);
        EXPECT_EQ(m.w, c.want.w) << c.name;
        EXPECT_EQ(m.h, c.want.h) << c.name;
        EXPECT_EQ(m.u, c.want.u) << c.name;
        EXPECT_EQ(m.q, c.want.q) << c.name;
        EXPECT_EQ(m.mx, c.want.mx) << c.name;
        EXPECT_EQ(m.side_length, c.want.side_length) << c.name;
        EXPECT_EQ(m.ring_radius, c.want.ring_radius) << c.name;
        EXPECT_EQ(m.dot_radius, c.want.dot_radius) << c.name;
        EXPECT_EQ(m.cy, c.want.cy) << c.name;
    }
}

// The ring row's factor is single precision, a little below 0.382: for h = 500 the product is
// 190.99999..., which truncates to 190 (with the double 0.382 it would be 191).
TEST(EmblemMeasures, RingRowUsesTheSinglePrecisionFactor) {
    emblem_measures m;
    // Rows 0 to 499 give h = 500, and a top of 0 leaves cy equal to the truncated product alone.
    measure_emblem(0, 0, 39, 499, &m);
    EXPECT_EQ(m.cy, 190);
}

// --- Drawn on the emulated screen.

class EmblemDrawing : public ::testing::Test {
protected:
    // Tests that loop over the callers also call this by hand, because the framework runs it only
    // once per test and the second caller needs a fresh screen and drawing state.
    void SetUp() override {
        vga_reset();
        int16_t driver = DETECT, mode = 0;
        initgraph(&driver, &mode, "");
        setwritemode(COPY_PUT);
    }
    // A screen of varied colours none of which is the emblem's.
    static void fill_background(int16_t colour) {
        for (int y = 0; y < SCREEN_HEIGHT; y++) {
            for (int x = 0; x < SCREEN_WIDTH; x++) {
                // The pattern yields 0 to 14, and values from the emblem's colour upwards move up
                // by one to skip it. Colour 0 leaves 1 to 15, colour 15 leaves 0 to 14. Each pixel
                // the emblem paints is therefore a visible change.
                uint8_t c = (uint8_t)((x * 5 + y * 3) % 15);
                vga_put_pixel(x, y, c >= colour ? c + 1 : c);
            }
        }
    }
};

TEST_F(EmblemDrawing, StaysInsideItsRectangleAndRedrawsToTheSamePicture) {
    for (const caller_case& c : CALLERS) {
        SetUp();
        fill_background(c.colour);
        std::vector<uint8_t> before = screen_slots();
        draw_emblem(c.x1, c.y1, c.x2, c.y2, c.colour);
        std::vector<uint8_t> once = screen_slots();
        int outside = 0, drawn = 0, other = 0;
        for (int y = 0; y < SCREEN_HEIGHT; y++) {
            for (int x = 0; x < SCREEN_WIDTH; x++) {
                size_t i = (size_t)y * SCREEN_WIDTH + x;
                // Equal slots were not touched by the emblem, since the background holds none of
                // its colour.
                if (once[i] == before[i]) continue;
                bool inside = x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2;
                if (!inside) outside++;
                if (once[i] == c.colour) drawn++; else other++;
            }
        }
        EXPECT_EQ(outside, 0) << c.name << ": pixels changed outside the rectangle";
        EXPECT_EQ(other, 0) << c.name << ": pixels changed to another colour";
        EXPECT_GT(drawn, 0) << c.name;
        draw_emblem(c.x1, c.y1, c.x2, c.y2, c.colour);
        EXPECT_TRUE(screen_slots() == once) << c.name << ": a second drawing changed the picture";
    }
}

// The clock face's figure at the points its measures fix: u 7, L 55, rings of radius 10 around
// (304, 106) and (334, 106) with dots of radius 3.
TEST_F(EmblemDrawing, ClockFaceFigureHasItsLinesRingsAndDots) {
    fill_background(15);
    draw_emblem(289, 80, 349, 148, 15);
    // The background was filled without colour 15, so a lit pixel can only come from the emblem.
    auto lit = [](int x, int y) { return vga_get_pixel(x, y) == 15; };
    // The sides run from y1 over L: 80 + 55 = 135. The middle line is measured up from the bottom
    // instead, 148 - 55 = 93.
    for (int y = 80; y <= 135; y++) {
        EXPECT_TRUE(lit(289, y)) << "left side, y " << y;
        EXPECT_TRUE(lit(349, y)) << "right side, y " << y;
    }
    EXPECT_FALSE(lit(289, 137)) << "the left side ends one pixel below the bottom edge's start";
    for (int y = 93; y <= 148; y++) EXPECT_TRUE(lit(319, y)) << "middle line, y " << y;
    EXPECT_FALSE(lit(319, 91)) << "the middle line starts just above the notch";
    // The edges lie u inside the rectangle: rows 80 + 7 = 87 and 148 - 7 = 141, starting at x 289
    // + 7 = 296. They stop u short of the middle line, at 312, and the right half is the same span
    // moved by 30.
    for (int x = 296; x <= 312; x++) {
        EXPECT_TRUE(lit(x, 87)) << "top edge, x " << x;
        EXPECT_TRUE(lit(x + 30, 87)) << "top edge, x " << x + 30;
        EXPECT_TRUE(lit(x, 141)) << "bottom edge, x " << x;
        EXPECT_TRUE(lit(x + 30, 141)) << "bottom edge, x " << x + 30;
    }
    EXPECT_TRUE(lit(319, 94)) << "the inner quarter circles meet at the notch";
    EXPECT_TRUE(lit(319, 148)) << "bottom point";
    // The ring centres lie q = 15 to either side of the middle line at 319.
    for (int cx : {304, 334}) {
        EXPECT_TRUE(lit(cx, 106)) << "dot centre " << cx;
        EXPECT_TRUE(lit(cx + 3, 106) && lit(cx - 3, 106)) << "dot edge " << cx;
        // Distance 6 falls between the dot's radius 3 and the ring's 10, so all four points must
        // be dark.
        EXPECT_FALSE(lit(cx + 6, 106) || lit(cx - 6, 106) || lit(cx, 100) || lit(cx, 112))
            << "between ring and dot " << cx;
        EXPECT_TRUE(lit(cx + 10, 106) && lit(cx - 10, 106) && lit(cx, 96) && lit(cx, 116))
            << "ring " << cx;
        EXPECT_FALSE(lit(cx + 11, 106) || lit(cx, 95)) << "outside the ring " << cx;
    }
}

TEST_F(EmblemDrawing, LeavesSolidLineSolidFillAndItsColour) {
    for (const caller_case& c : CALLERS) {
        SetUp();
        fill_background(c.colour);
        // Line style, fill colour and drawing colour are all set to something the emblem must not
        // leave behind. XOR with a nonzero number always gives a different colour: 10 and 6 for
        // colour 15, 5 and 9 for colour 0.
        setlinestyle(USERBIT_LINE, 0xAAAA, NORM_WIDTH);
        setfillstyle(SOLID_FILL, (int16_t)(c.colour ^ 5));
        setcolor((int16_t)(c.colour ^ 9));
        draw_emblem(c.x1, c.y1, c.x2, c.y2, c.colour);
        EXPECT_EQ(getcolor(), c.colour) << c.name;
        // These two shapes make the leftover state visible. A line still patterned would skip
        // pixels, a bar would show the old fill colour, and since the background lacks the
        // emblem's colour each such pixel counts as wrong.
        line(0, 0, 31, 0);
        bar(0, 2, 9, 6);
        int wrong = 0;
        for (int x = 0; x < 32; x++) wrong += vga_get_pixel(x, 0) != c.colour;
        for (int y = 2; y <= 6; y++) {
            for (int x = 0; x < 10; x++) wrong += vga_get_pixel(x, y) != c.colour;
        }
        EXPECT_EQ(wrong, 0) << c.name << ": the line or the bar afterwards is not solid "
                            << (int)c.colour;
    }
}

}  // namespace

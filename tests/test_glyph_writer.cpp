// The glyph writer against a plain per-pixel model of what a cell does to the screen, the register
// state it leaves behind, and the graphics kernel's figures drawn after it.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/graphics.h"
#include "platform/vga_inspect.h"
#include "render/glyph_writer.h"
#include "screen_image.h"

namespace {

void fill_random(std::mt19937& rng) {
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            vga_put_pixel(x, y, (uint8_t)(rng() & 15));
        }
    }
}

// What a set cell bit does to the old pixel value, plane by plane.
uint8_t combine(uint8_t old, uint8_t colour, int16_t mode) {
    switch (mode) {
    case GLYPH_REPLACE: return colour;
    case GLYPH_XOR: return old ^ colour;
    case GLYPH_OR: return old | colour;
    default: return old & colour;
    }
}

// The model: every set bit of the cell combines its pixel once; nothing else on screen changes.
std::vector<uint8_t> model(std::vector<uint8_t> before, int x, int y, const uint8_t* cell,
                           uint8_t colour, int16_t mode) {
    for (int r = 0; r < 12; r++) {
        for (int c = 0; c < 16; c++) {
            if (cell[2 * r + c / 8] & (0x80 >> (c % 8))) {
                uint8_t& p = before[(y + r) * SCREEN_WIDTH + x + c];
                p = combine(p, colour, mode);
            }
        }
    }
    return before;
}

void expect_defaults_restored(uint8_t colour) {
    EXPECT_EQ(vga_graphics_register(8), 0xFF) << "bit mask";
    EXPECT_EQ(vga_graphics_register(1), 0x00) << "enable set/reset";
    EXPECT_EQ(vga_graphics_register(3), 0x00) << "data rotate";
    // Left as the writer set them, without effect on later drawing.
    EXPECT_EQ(vga_graphics_register(0), colour) << "set/reset";
    EXPECT_EQ(vga_sequencer_register(2), 0x0F) << "map mask";
    EXPECT_EQ(vga_graphics_index(), 3);
}

class GlyphWriter : public ::testing::Test {
protected:
    void SetUp() override { vga_reset(); }
};

const int16_t MODES[] = {GLYPH_REPLACE, GLYPH_XOR, GLYPH_OR, GLYPH_AND};

// Every pixel column phase and every mode, with random cells over a random background; the
// positions include the screen's left and right edges and its top and bottom cell rows.
TEST_F(GlyphWriter, EveryPhaseAndModeMatchesThePixelModel) {
    std::mt19937 rng(20240615);
    fill_random(rng);
    const int16_t bases[][2] = {{0, 0}, {200, 133}, {616, 468}};
    for (const auto& base : bases) {
        for (int m = 0; m < 8; m++) {
            int16_t x = (int16_t)(base[0] + m);
            for (int16_t mode : MODES) {
                uint8_t cell[24];
                for (uint8_t& b : cell) {
                    b = (uint8_t)rng();
                }
                uint8_t colour = (uint8_t)(rng() & 15);
                std::vector<uint8_t> before = screen_slots();
                write_glyph(x, base[1], cell, colour, mode);
                std::vector<uint8_t> expected = model(before, x, base[1], cell, colour, mode);
                ASSERT_EQ(slot_differences(screen_slots(), expected), 0)
                    << "x " << x << " y " << base[1] << " mode " << mode << " colour " << +colour;
                expect_defaults_restored(colour);
            }
        }
    }
}

// A cell with every bit set shows the three bytes per row: on a byte boundary the third byte is
// touched with an empty mask and keeps its pixels.
TEST_F(GlyphWriter, FullCellCoversExactlySixteenColumns) {
    std::mt19937 rng(7);
    fill_random(rng);
    uint8_t cell[24];
    memset(cell, 0xFF, sizeof cell);
    for (int16_t x : {64, 67, 71}) {
        std::vector<uint8_t> before = screen_slots();
        write_glyph(x, 40, cell, 9, GLYPH_REPLACE);
        std::vector<uint8_t> after = screen_slots();
        for (int r = -1; r <= 12; r++) {
            for (int c = -8; c < 24; c++) {
                size_t i = (size_t)((40 + r) * SCREEN_WIDTH + x + c);
                bool inside = r >= 0 && r < 12 && c >= 0 && c < 16;
                EXPECT_EQ(after[i], inside ? 9 : before[i]) << "x " << x << " at " << c << "," << r;
            }
        }
    }
}

TEST_F(GlyphWriter, XorTwiceRestoresAndEmptyCellChangesNothing) {
    std::mt19937 rng(99);
    fill_random(rng);
    std::vector<uint8_t> before = screen_slots();
    uint8_t cell[24];
    for (uint8_t& b : cell) {
        b = (uint8_t)rng();
    }
    for (int16_t x : {300, 301, 307}) {
        write_glyph(x, 200, cell, 13, GLYPH_XOR);
        EXPECT_GT(slot_differences(screen_slots(), before), 0);
        write_glyph(x, 200, cell, 13, GLYPH_XOR);
        EXPECT_EQ(slot_differences(screen_slots(), before), 0) << "x " << x;
    }
    const uint8_t empty[24] = {};
    for (int16_t mode : MODES) {
        write_glyph(123, 321, empty, 15, mode);
        EXPECT_EQ(slot_differences(screen_slots(), before), 0) << "mode " << mode;
    }
}

// A mode the writer does not know draws nothing and leaves the registers as they were.
TEST_F(GlyphWriter, UnknownModeIsIgnored) {
    std::mt19937 rng(5);
    fill_random(rng);
    std::vector<uint8_t> before = screen_slots();
    uint8_t cell[24];
    memset(cell, 0xFF, sizeof cell);
    for (int16_t mode : {-1, 4, 1000}) {
        write_glyph(100, 100, cell, 7, mode);
        EXPECT_EQ(slot_differences(screen_slots(), before), 0) << "mode " << mode;
        EXPECT_EQ(vga_graphics_register(8), 0xFF);
        EXPECT_EQ(vga_graphics_register(1), 0x00);
        EXPECT_EQ(vga_graphics_register(3), 0x00);
    }
}

// Lines, bars and circles, plain and in the XOR write mode, over a picture: drawn after a call of
// the writer in each mode they give the same screen as drawn without any call. The empty cell
// leaves the screen itself as it was, so only the register state could make a difference.
void draw_figures() {
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    setwritemode(COPY_PUT);
    setcolor(14);
    line(10, 10, 630, 470);
    line(5, 300, 600, 20);
    setfillstyle(SOLID_FILL, 6);
    bar(90, 95, 260, 180);
    circle(320, 240, 100);
    setwritemode(XOR_PUT);
    setcolor(11);
    line(0, 239, 639, 239);
    rectangle(95, 90, 180, 200);
    circle(100, 100, 40);
}

TEST_F(GlyphWriter, GraphicsKernelDrawsAsIfTheWriterHadNeverRun) {
    int16_t driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    std::mt19937 rng(31);
    fill_random(rng);
    std::vector<uint8_t> background = screen_slots();
    draw_figures();
    std::vector<uint8_t> plain = screen_slots();

    const uint8_t empty[24] = {};
    for (int16_t glyph_mode : MODES) {
        initgraph(&driver, &mode, "");
        for (int y = 0; y < SCREEN_HEIGHT; y++) {
            for (int x = 0; x < SCREEN_WIDTH; x++) {
                vga_put_pixel(x, y, background[(size_t)(y * SCREEN_WIDTH + x)]);
            }
        }
        write_glyph(100, 100, empty, 15, glyph_mode);
        draw_figures();
        EXPECT_EQ(slot_differences(screen_slots(), plain), 0) << "after mode " << glyph_mode;
    }
}

}  // namespace

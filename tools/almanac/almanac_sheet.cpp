// almanac_sheet OUT.png: the almanac's glyphs and labels on the emulated screen, at four times
// their size. Row 1: the new glyphs on 8 x 12 boxes (dark grey), in the order of their index.
// Below: the festival and term names at the labels' real spacing, in their colours, then white;
// then the header's 12 x 12 stems, branches and animals on their boxes, and a header's two years.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "calendar/almanac.h"
#include "clock/palette.h"
#include "host/common/shot_png.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "platform/vga.h"
#include "platform/vga_pixels.h"
#include "platform/vga_present.h"
#include "render/lunar_almanac_font.h"
#include "render/screen.h"
#include "render/text_font.h"
#include "render/texts.h"

namespace {

constexpr int SCALE = 4;
constexpr int SHEET_WIDTH = 220;
constexpr uint8_t BOX = 8;

int draw_sheet() {
    devices_power_on();
    int16_t driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    set_view_palette(1);
    int y = 4;
    int count = (int)std::strlen(lunar_almanac_index) / 2;
    for (int k = 0; k < count; k++) {
        int x = 4 + 12 * (k % 18), row = y + 16 * (k / 18);
        for (int r = 0; r < 12; r++) vga_fill_span(row + r, x, x + 7, BOX);
        char text[3] = {lunar_almanac_index[2 * k], lunar_almanac_index[2 * k + 1], 0};
        draw_almanac_text((int16_t)x, (int16_t)row, text, 15);
    }
    y += 16 * ((count + 17) / 18) + 6;
    for (int pass = 0; pass < 2; pass++) {
        for (int16_t f = 0; f < ALMANAC_FESTIVALS; f++) {
            draw_almanac_text((int16_t)(4 + 21 * f), (int16_t)y, almanac_festival_name(f),
                              pass ? 15 : ALMANAC_COLOUR_FESTIVAL);
        }
        y += 16;
        for (int16_t t = 0; t < ALMANAC_TERMS; t++) {
            draw_almanac_text((int16_t)(4 + 21 * (t % 10)), (int16_t)(y + 16 * (t / 10)),
                              almanac_term_name(t), pass ? 15 : ALMANAC_COLOUR_TERM);
        }
        y += 16 * 3 + 6;
    }
    for (const char* set : {STEM_CHARS, BRANCH_CHARS, ZODIAC_CHARS}) {
        for (int k = 0; set[2 * k] != 0; k++) {
            int x = 4 + 16 * k;
            for (int r = 0; r < 12; r++) vga_fill_span(y + r, x, x + 11, BOX);
            char text[3] = {set[2 * k], set[2 * k + 1], 0};
            draw_text((int16_t)x, (int16_t)y, text, 15, 0);
        }
        y += 16;
    }
    // 癸卯兔 and 甲辰龙, as the header of 2024 has them.
    const char before[] = {STEM_CHARS[18], STEM_CHARS[19], BRANCH_CHARS[6], BRANCH_CHARS[7], ZODIAC_CHARS[6], ZODIAC_CHARS[7], 0};
    const char after[] = {STEM_CHARS[0], STEM_CHARS[1], BRANCH_CHARS[8], BRANCH_CHARS[9], ZODIAC_CHARS[8], ZODIAC_CHARS[9], 0};
    draw_text(4, (int16_t)(y + 2), before, 7, 0);
    draw_text(46, (int16_t)(y + 2), after, 15, 0);
    y += 20;
    return y;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: almanac_sheet OUT.png\n");
        return 2;
    }
    int height = draw_sheet();
    std::vector<uint8_t> sheet((size_t)SHEET_WIDTH * height);
    const uint8_t* slots = vga_slots();
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < SHEET_WIDTH; x++) {
            // Source rows are SCREEN_WIDTH apart and sheet rows SHEET_WIDTH, so this keeps only
            // the left 220 columns.
            sheet[(size_t)y * SHEET_WIDTH + x] = slots[y * SCREEN_WIDTH + x];
        }
    }
    uint8_t dac[16][3], rgb[16][3];
    // The sheet holds slot numbers, not colours, so the palette is read from the state draw_sheet
    // left.
    vga_slot_colours(dac);
    shot_palette(dac, rgb);
    std::string error;
    if (!write_shot_png(argv[1], sheet.data(), SHEET_WIDTH, height, rgb, SCALE, &error)) {
        std::fprintf(stderr, "almanac_sheet: cannot write %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}

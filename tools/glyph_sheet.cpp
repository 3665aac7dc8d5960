// glyph_sheet OUT.png: every glyph of the two fonts, and the system's texts and labels as the
// program draws them, on the emulated screen, written out at four times their size.
//   Row 1-3: the 51 double-byte glyphs, each on its 12 x 12 box (dark grey).
//   Row 4-5: the ASCII glyphs on their 6 x 12 boxes. Row 6: the 20 lunar glyphs on 8 x 12 boxes.
//   Below: the fixed texts, a time and date line, and lunar labels at their real spacing.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "calendar/menu_bar.h"
#include "gb2312_text.h"
#include "platform/vga.h"
#include "platform/vga_pixels.h"
#include "platform/vga_present.h"
#include "render/lunar_font.h"
#include "render/text_font.h"
#include "render/texts.h"

namespace {

constexpr int SCALE = 4;
constexpr int SHEET_WIDTH = 360;
constexpr int SHEET_HEIGHT = 300;
constexpr uint8_t BOX = 8;
constexpr uint8_t INK = 15;

void box(int x, int y, int w, int h, uint8_t colour) {
    for (int r = 0; r < h; r++) {
        vga_fill_span(y + r, x, x + w - 1, colour);
    }
}

// One character as a string of its own bytes.
void draw_one(int x, int y, const char* at, size_t width) {
    char text[3] = {};
    memcpy(text, at, width);
    draw_text((int16_t)x, (int16_t)y, text, INK, 0);
}

int draw_sheet() {
    vga_reset();
    size_t index_length = strlen(text_font_index);
    size_t doubles = 0;
    while (doubles < index_length && (uint8_t)text_font_index[doubles] >= 0x80) {
        doubles++;
    }
    // The almanac header's stems, branches and animals follow the fixed texts' characters; they
    // are on the almanac's own sheet (tools/almanac/almanac_sheet.cpp).
    size_t fixed_doubles = 0;
    while (fixed_doubles < doubles && std::memcmp(text_font_index + fixed_doubles, STEM_CHARS, 2) != 0) {
        fixed_doubles += 2;
    }
    int y = 4;
    for (size_t f = 0; f < fixed_doubles; f += 2) {
        int k = (int)f / 2;
        int x = 4 + 20 * (k % 17), row = y + 16 * (k / 17);
        box(x, row, 12, 12, BOX);
        draw_one(x, row, text_font_index + f, 2);
    }
    y += 16 * (int)((fixed_doubles / 2 + 16) / 17) + 4;
    for (size_t f = doubles; f < index_length; f++) {
        int k = (int)(f - doubles);
        int x = 4 + 12 * (k % 29), row = y + 16 * (k / 29);
        box(x, row, 6, 12, BOX);
        draw_one(x, row, text_font_index + f, 1);
    }
    y += 16 * (int)((index_length - doubles + 28) / 29) + 4;
    for (int k = 0; k < 20; k++) {
        int x = 4 + 14 * k;
        box(x, y, 8, 12, BOX);
        char text[3] = {lunar_font_index[2 * k], lunar_font_index[2 * k + 1], 0};
        draw_lunar_text((int16_t)x, (int16_t)y, text, INK);
    }
    y += 24;

    const char* texts[] = {STUDIO_TEXT, TITLE_TEXT,  AUTHOR_TEXT, RIGHTS_TEXT,
                           NOTICE_TEXT, EMAIL_TEXT,  PHONE_TEXT,  YEAR_PROMPT_TEXT};
    for (const char* text : texts) {
        draw_text(4, (int16_t)y, text, INK, 0);
        y += 14;
    }
    draw_text(4, (int16_t)y, gb2312("2024年06月15日 星期六   23:59:59").c_str(), INK, 0);
    y += 14;
    for (int i = 0; i < MENU_ITEMS; i++) {
        draw_text((int16_t)(4 + 36 * i), (int16_t)y, MENU_LABELS + 5 * i, INK, 0);
    }
    draw_text(220, (int16_t)y, WEEKDAY_CHARS, INK, 0);
    y += 18;
    // Lunar labels as they stand under the day numbers: 21 pixels apart.
    const char* labels[] = {"正月", "初二", "初十", "十一", "十九", "二十", "廿一", "廿九", "三十",
                            "闰二", "闰冬", "冬月", "腊月", "九月", "初四", "初八"};
    for (size_t i = 0; i < sizeof labels / sizeof labels[0]; i++) {
        draw_lunar_text((int16_t)(4 + 21 * (int)(i % 8)), (int16_t)(y + 16 * (int)(i / 8)),
                        gb2312(labels[i]).c_str(), INK);
    }
    return y + 32;
}

bool write_png(const char* path, int height) {
    FILE* file = fopen(path, "wb");
    if (!file) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, SHEET_WIDTH * SCALE, height * SCALE, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    uint8_t rgb[16][3];
    vga_slot_colours_8bit(rgb);
    png_color palette[16];
    for (int i = 0; i < 16; i++) {
        palette[i] = {rgb[i][0], rgb[i][1], rgb[i][2]};
    }
    png_set_PLTE(png, info, palette, 16);
    png_write_info(png, info);
    std::vector<png_byte> row(SHEET_WIDTH * SCALE);
    const uint8_t* slots = vga_slots();
    for (int y = 0; y < height * SCALE; y++) {
        for (int x = 0; x < SHEET_WIDTH * SCALE; x++) {
            row[x] = slots[(y / SCALE) * SCREEN_WIDTH + x / SCALE];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: glyph_sheet OUT.png\n");
        return 2;
    }
    int height = draw_sheet();
    if (height > SHEET_HEIGHT) {
        height = SHEET_HEIGHT;
    }
    if (!write_png(argv[1], height)) {
        fprintf(stderr, "glyph_sheet: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

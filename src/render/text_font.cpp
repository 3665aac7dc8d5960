// draw_text: mixed GB2312 and ASCII strings in the 12-pixel font, one glyph cell per character.
#include "render/text_font.h"

#include <cstring>

#include "render/glyph_writer.h"
#include "render/screen.h"

// Working cells. The ASCII cell's odd bytes stay 0: an ASCII glyph is one byte per row.
static uint8_t text_cell[24];
static uint8_t ascii_cell[24];

// Offset of the double-byte character (first, second) in the index, searched in steps of two so
// that only whole characters can match; -1 when the font does not have it.
static int find_double_byte(uint8_t first, uint8_t second) {
    for (int j = 0; text_font_index[j] != 0 && text_font_index[j + 1] != 0; j += 2) {
        if ((uint8_t)text_font_index[j] == first && (uint8_t)text_font_index[j + 1] == second) {
            return j;
        }
    }
    return -1;
}

void draw_text(int16_t x, int16_t y, const char* text, int16_t colour, int16_t xor_flag) {
    int16_t mode = xor_flag ? GLYPH_XOR : GLYPH_REPLACE;
    size_t length = strlen(text);
    mouse_hide();
    for (size_t i = 0; i < length;) {
        uint8_t byte = (uint8_t)text[i];
        int16_t pen = (int16_t)(x + 6 * i);
        if (byte >= 0x80) {
            // A first byte with nothing after it is half a character: there is nothing to draw.
            if (i + 1 >= length) {
                break;
            }
            int j = find_double_byte(byte, (uint8_t)text[i + 1]);
            if (j >= 0) {
                memcpy(text_cell, text_font + 12 * j, sizeof text_cell);
                write_glyph(pen, y, text_cell, colour, mode);
            }
            i += 2;
        } else {
            const char* found = strchr(text_font_index, byte);
            if (found != nullptr) {
                const uint8_t* rows = text_font + 12 * (found - text_font_index);
                for (int r = 0; r < 12; r++) {
                    ascii_cell[2 * r] = rows[r];
                }
                write_glyph(pen, y, ascii_cell, colour, mode);
            }
            i += 1;
        }
    }
    mouse_show();
}

void text_font_power_on() {
    memset(text_cell, 0, sizeof text_cell);
    memset(ascii_cell, 0, sizeof ascii_cell);
}

// draw_lunar_text: the two-character lunar labels in the 8-pixel-wide font.
#include "render/lunar_font.h"

#include <cstring>

#include "render/glyph_writer.h"

// Working storage: the cell's odd bytes stay 0, and the search key is one character.
static uint8_t lunar_cell[24];
static char lunar_key[3];

// Called with the cursor already hidden by the year page; it never hides it itself.
void draw_lunar_text(int16_t x, int16_t y, const char* text, int16_t colour) {
    // Whole characters only: a last lone byte is not read as half of one.
    for (size_t i = 0; text[i] != 0 && text[i + 1] != 0; i += 2) {
        lunar_key[0] = text[i];
        lunar_key[1] = text[i + 1];
        const char* found = strstr(lunar_font_index, lunar_key);
        // No two neighbours of the index form another character across their boundary, so every
        // match is at an even offset; a character the font lacks is skipped.
        if (found == nullptr || (found - lunar_font_index) % 2 != 0) {
            continue;
        }
        const uint8_t* rows = lunar_font + 6 * (found - lunar_font_index);
        for (int r = 0; r < 12; r++) {
            lunar_cell[2 * r] = rows[r];
        }
        write_glyph((int16_t)(x + 4 * i), y, lunar_cell, colour, GLYPH_REPLACE);
    }
}

void lunar_font_power_on() {
    memset(lunar_cell, 0, sizeof lunar_cell);
    memset(lunar_key, 0, sizeof lunar_key);
}

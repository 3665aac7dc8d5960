// The 12-pixel text font: 12 x 12 GB2312 characters and 6 x 12 ASCII characters.
#pragma once
#include <cstdint>

extern const char text_font_index[];
extern const uint8_t text_font[];

// The character at byte offset i of text is drawn at (x + 6i, y); xor_flag selects GLYPH_XOR.
void draw_text(int16_t x, int16_t y, const char* text, int16_t colour, int16_t xor_flag);
// Empty working cells, as the program starts.
void text_font_power_on();

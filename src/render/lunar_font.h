// The 8 x 12 lunar-label font of 20 characters.
#pragma once
#include <cstdint>

extern const char lunar_font_index[];
extern const uint8_t lunar_font[];

// Whole double-byte characters from lunar_font_index; the pen advances 8 pixels a character.
void draw_lunar_text(int16_t x, int16_t y, const char* text, int16_t colour);
// Empty working cell and key, as the program starts.
void lunar_font_power_on();

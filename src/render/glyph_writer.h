// Writes one 16 x 12 glyph cell straight into the planes through the graphics controller.
#pragma once
#include <cstdint>

constexpr int16_t GLYPH_REPLACE = 0;
constexpr int16_t GLYPH_XOR = 1;
constexpr int16_t GLYPH_OR = 2;
constexpr int16_t GLYPH_AND = 3;

// cell: 12 rows of 2 bytes, most significant bit leftmost. 0 <= x <= 624, 0 <= y <= 468.
void write_glyph(int16_t x, int16_t y, const uint8_t* cell, int16_t colour, int16_t mode);
// The row counter and shift as the program starts.
void glyph_writer_power_on();

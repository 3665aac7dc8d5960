// The almanac page's extra 8 x 12 glyphs: the characters of the festival and solar-term names
// that lunar_font lacks. The index is GB2312, searched two bytes at a time.
#pragma once
#include <cstdint>

extern const char lunar_almanac_index[];
extern const uint8_t lunar_almanac_font[];

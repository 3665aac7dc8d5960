// The screen as a PNG: 8-bit indexed, each pixel its palette slot 0-15, the PLTE the 16 colours
// the slots show. The cursor is not part of it.
#pragma once
#include <cstdint>
#include <string>

// DAC components 0-63 to 0-255, rounded to nearest.
void shot_palette(const uint8_t dac_rgb[16][3], uint8_t rgb[16][3]);

// slots: width x height bytes, row-major, each 0-15. On failure error says why.
bool write_shot_png(const char* path, const uint8_t* slots, int width, int height,
                    const uint8_t rgb[16][3], std::string* error);

// The emulated screen as it is now.
bool write_screen_shot(const char* path, std::string* error);

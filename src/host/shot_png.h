// The screen as a PNG: 8-bit indexed, each pixel its palette slot 0-15, the PLTE the 16 colours
// the slots show. The cursor is not part of it.
#pragma once
#include <cstdint>
#include <string>

constexpr int SHOT_MAX_SCALE = 8;

// DAC components 0-63 to 0-255, rounded to nearest.
void shot_palette(const uint8_t dac_rgb[16][3], uint8_t rgb[16][3]);

// slots: width x height bytes, row-major, each 0-15. Each becomes a scale x scale block (1 to
// SHOT_MAX_SCALE). The picture is written to a temporary file in path's folder and renamed to
// path once it is whole, so path holds the old file or the whole new one, never a part; on
// failure the temporary is removed and error says why.
bool write_shot_png(const char* path, const uint8_t* slots, int width, int height, const uint8_t rgb[16][3],
                    int scale, std::string* error);

// The emulated screen as it is now.
bool write_screen_shot(const char* path, int scale, std::string* error);

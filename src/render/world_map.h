// The clock view's background: the world's land in colour 8 over rows 19 to 455.
#pragma once
#include <cstdint>

extern const uint8_t world_map_rle[];
extern const uint32_t world_map_rle_size;  // bytes, two per (value, count) pair

void draw_world_map();

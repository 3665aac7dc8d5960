// The studio emblem, scaled into a rectangle.
#pragma once
#include <cstdint>

void draw_emblem(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);

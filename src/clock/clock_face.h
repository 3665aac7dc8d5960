#pragma once
#include <cstdint>

// Clears the screen and paints the clock view's static picture.
void draw_clock_face();

// Centre of the dial mark at angle degrees (0 at three o'clock, counter-clockwise).
void mark_centre(int16_t angle, int16_t* x, int16_t* y);

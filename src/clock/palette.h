// The system's colours and the pulse of slot 2.
#pragma once
#include <cstdint>

void set_palette_rgb(int16_t slot, int16_t red, int16_t green, int16_t blue);
void set_view_palette(int16_t mode);
void pulse_colour();

// test hook: the pulse state as the program starts (the program itself never resets it).
void pulse_restart();

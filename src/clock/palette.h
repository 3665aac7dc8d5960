// The system's colours and the pulse of slot 2.
#pragma once
#include <cstdint>

void set_palette_rgb(int16_t slot, int16_t red, int16_t green, int16_t blue);
void set_view_palette(int16_t mode);
void pulse_colour();
// The pulse state as the program starts; nothing else resets it.
void palette_power_on();

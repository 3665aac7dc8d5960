// The system's colours and the pulse of slot 2.
#pragma once
#include <cstdint>

void set_view_palette(int16_t mode);
void pulse_colour();
// The pulse state as the program starts; nothing else resets it.
void palette_power_on();

#pragma once
#include <cstdint>

// Modal; returns the year typed, or year when cancelled. Leaves its box on the screen.
int16_t ask_year(int16_t year);
void blink_cursor(int16_t x, int16_t y);

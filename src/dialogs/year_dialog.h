#pragma once
#include <cstdint>

constexpr int16_t YEAR_MAX_DIGITS = 4;

// Modal; returns the year typed, or year when cancelled. Leaves its box on the screen.
int16_t ask_year(int16_t year);
// Draws the cursor at (x, y) in its next colour when more than a tenth of a second has passed.
void blink_cursor(int16_t x, int16_t y);
// The blink state the program starts with (the first cursor drawn is white), an empty field.
void year_dialog_power_on();

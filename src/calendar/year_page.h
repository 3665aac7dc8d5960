// The calendar view: one Gregorian year on one page.
#pragma once
#include <cstdint>

constexpr int16_t BLOCK_WIDTH = 160;
constexpr int16_t BLOCK_HEIGHT = 154;
constexpr int16_t GRID_TOP = 21;
constexpr int16_t BLOCK_INSET = 9;
constexpr int16_t DAY_COLUMN_PITCH = 21;
constexpr int16_t DAY_ROW_PITCH = 22;

// The origin of month m's block (1 to 12).
int16_t block_x(int16_t month);
int16_t block_y(int16_t month);

// full non-zero: clear and draw the whole page; 0: redraw only what changes with the year.
void draw_year_page(int16_t year, int16_t full);
// Empty working buffers (the label too), as the program starts.
void year_page_power_on();

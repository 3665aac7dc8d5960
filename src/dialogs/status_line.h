#pragma once
#include <cstdint>

// The line's area, cleared before each step: its texts begin at its left edge.
constexpr int16_t STATUS_LINE_LEFT = 10;
constexpr int16_t STATUS_LINE_TOP = 0;
constexpr int16_t STATUS_LINE_RIGHT = 220;
constexpr int16_t STATUS_LINE_BOTTOM = 11;

// Advances the calendar view's top-left line when a new ten-second step has begun.
void rotate_status_line();
// The state the program starts with: no step seen yet.
void status_line_power_on();

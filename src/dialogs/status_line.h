#pragma once

// Advances the calendar view's top-left line when a new ten-second step has begun.
void rotate_status_line();
// The state the program starts with: no step seen yet.
void status_line_power_on();

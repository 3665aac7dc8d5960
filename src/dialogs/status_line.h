#pragma once

// Advances the calendar view's top-left line when a new ten-second step has begun.
void rotate_status_line();

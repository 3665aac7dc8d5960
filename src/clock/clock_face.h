#pragma once

// Clears the screen and paints the clock view's static picture.
void draw_clock_face();

// The services every view draws through: the mouse driver's wrappers (the cursor is hidden around
// every drawing), the filled rectangle every view clears its areas with, and one palette slot's
// colour.
#pragma once
#include <cstdint>

bool mouse_reset();
void mouse_show();
void mouse_hide();
int16_t mouse_left_pressed();
int16_t mouse_right_pressed();
void mouse_position(int16_t* x, int16_t* y);

void fill_box(int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t colour);

void set_palette_rgb(int16_t slot, int16_t red, int16_t green, int16_t blue);

// The emulated adapter as the graphics kernel uses it: pixels and spans straight into the planes,
// no register involved, and the palette registers and DAC.
#pragma once
#include <cstdint>

#include "platform/vga_screen.h"

// Off-screen coordinates are ignored (writes) or read as 0.
uint8_t vga_get_pixel(int x, int y);
void vga_put_pixel(int x, int y, uint8_t colour);
void vga_xor_pixel(int x, int y, uint8_t colour);
// A horizontal run x0..x1 (inclusive, any order), clipped to the screen.
void vga_fill_span(int y, int x0, int x1, uint8_t colour);

// Palette: slot -> palette register -> DAC entry -> 6-bit red, green, blue.
uint8_t vga_palette_register(uint8_t slot);
// Palette registers hold six bits, so dac_index is taken modulo 64.
void vga_set_palette_register(uint8_t slot, uint8_t dac_index);
void vga_get_dac(uint8_t index, uint8_t* red, uint8_t* green, uint8_t* blue);
void vga_set_dac(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);

// The shown picture as palette slots, for getimage (see vga_present.h).
const uint8_t* vga_slots();

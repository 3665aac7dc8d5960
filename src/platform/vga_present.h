// The emulated adapter as a host reads it: the picture as palette slots, the colours they show,
// and which tiles changed since the host last looked.
#pragma once
#include <cstdint>

#include "platform/vga_screen.h"

// One byte per pixel, row-major, each the pixel's palette slot 0-15. It is brought up to date
// from the planes when asked for, so the pointer shows the screen as it was at the call: ask
// again after drawing.
const uint8_t* vga_slots();

// The colours the 16 slots show now, 0-63 per component.
void vga_slot_colours(uint8_t rgb[16][3]);
// The same widened to 0-255 by vga_widen_dac: what a window, a shot or an icon shows.
void vga_slot_colours_8bit(uint8_t rgb[16][3]);
// Changes whenever a palette register or DAC entry that a slot shows changes.
uint32_t vga_palette_serial();

// A 6-bit DAC component as 8 bits, rounded to the nearest of v * 255 / 63, so 0, 21, 42, 63 give
// 0, 85, 170, 255. The one widening every host, shot and tool uses; bits above the sixth are
// ignored, as the DAC ignores them.
constexpr uint8_t vga_widen_dac(uint8_t v) {
    return (uint8_t)(((v & 63u) * 255u + 31u) / 63u);
}

// Dirty tracking in tiles of 16 x 16 pixels (VGA_TILE, vga_screen.h). Every write marks its tile
// VGA_TILE_WRITTEN; a palette change marks every tile that holds a pixel of a slot whose colour
// changed VGA_TILE_RECOLOURED (a tile may be both). vga_take_dirty copies the marks into tiles
// (0 = unchanged), clears them and says whether any was set. A tile only recoloured shows the
// same slots as before, so a host may repaint it from what it knows of its slots.
constexpr uint8_t VGA_TILE_WRITTEN = 1;
constexpr uint8_t VGA_TILE_RECOLOURED = 2;
bool vga_take_dirty(uint8_t tiles[VGA_TILES_Y][VGA_TILES_X]);
void vga_mark_all_dirty();

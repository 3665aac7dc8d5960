// Emulated VGA adapter, 640 x 480 in 16 colours: four planes of display memory at segment A000h,
// the graphics controller and sequencer registers that planar writes go through, the attribute
// controller's palette registers and the DAC. Hosts read the picture through the presenting calls.
#pragma once
#include <cstdint>

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;
constexpr int SCREEN_BYTES_PER_ROW = 80;

// Ports the program writes to.
constexpr uint16_t VGA_SEQUENCER_INDEX = 0x3C4;
constexpr uint16_t VGA_SEQUENCER_DATA = 0x3C5;
constexpr uint16_t VGA_GRAPHICS_INDEX = 0x3CE;
constexpr uint16_t VGA_GRAPHICS_DATA = 0x3CF;

// Power-on state: memory cleared to 0, registers at their defaults, palette registers 0-5, 14h, 7,
// 38h-3Fh and the DAC at the standard colours.
void vga_reset();

void outportb(uint16_t port, uint8_t value);
uint8_t inportb(uint16_t port);

// CPU access to A000:offset. A read loads the four latches; a write goes through the write mode 0
// logic (set/reset, rotate, function, bit mask, map mask). The offset is 16 bits, so no access can
// leave the 64 KiB segment.
uint8_t vga_read(uint16_t offset);
void vga_write(uint16_t offset, uint8_t value);

// Register state, for the glyph writer's tests and for checking the defaults are restored.
uint8_t vga_graphics_register(uint8_t index);
uint8_t vga_sequencer_register(uint8_t index);
uint8_t vga_graphics_index();

// Pixel access for the graphics kernel: no register is involved. Off-screen coordinates are ignored
// (writes) or read as 0.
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

// Presenting. vga_slots is one byte per pixel, row-major, each the pixel's palette slot 0-15, kept
// in step with the planes on every write.
const uint8_t* vga_slots();
// The colours the 16 slots show now, 0-63 per component.
void vga_slot_colours(uint8_t rgb[16][3]);
// Changes whenever a palette register or DAC entry that a slot shows changes.
uint32_t vga_palette_serial();
// The whole screen as 640 x 480 pixels of 32 bits, bytes red, green, blue, 255 in memory order,
// each 6-bit component widened so that 63 is 255; one lookup per pixel in a 16-entry cache.
void vga_to_rgba(uint32_t* frame);

// Dirty tracking in tiles of 16 x 16 pixels. Every write marks its tile; a palette change marks
// every tile that holds a pixel of a slot whose colour changed. vga_take_dirty copies the marks
// into tiles (1 = changed), clears them and says whether any was set.
constexpr int VGA_TILE = 16;
constexpr int VGA_TILES_X = SCREEN_WIDTH / VGA_TILE;
constexpr int VGA_TILES_Y = SCREEN_HEIGHT / VGA_TILE;
bool vga_take_dirty(uint8_t tiles[VGA_TILES_Y][VGA_TILES_X]);
void vga_mark_all_dirty();

// The emulated adapter's state, private to it: the parts of the adapter (vga_registers.cpp,
// vga_palette.cpp, vga_memory.cpp, vga.cpp) and the inline fast paths of vga.h share it; nothing
// else touches vga_detail (tools/check_layers.sh makes sure).
#pragma once
#include <cstdint>

#include "platform/vga_screen.h"

namespace vga_detail {

// ---- Registers (vga_registers.cpp) ----------------------------------------------------------
// Each part of the state is its own object: the compiler then knows a store to one (the
// byte-wide marks above all) leaves the others as they were, and keeps registers, latches and
// masks in machine registers across a glyph row instead of loading them again after every store.
extern uint32_t latches;
extern uint8_t graphics_index;
extern uint8_t graphics[9];
extern uint8_t sequencer_index;
extern uint8_t sequencer[5];
// Derived from the registers: a plane's byte is FFh where the register's bit for it is set.
extern uint32_t bit_mask_word, set_reset_word, compare_word, dont_care_word;
extern uint32_t enable_word, map_mask_word;
extern int rotate_count, logic_function, write_mode;
// The glyph writer's setting, write mode 0 with Set/Reset enabled and the map mask open on every
// plane, makes a write depend on the latches and the colour only, not on the CPU byte: the
// function's result is then colour_term ^ (latches & latch_term), both worked out when a register
// they depend on changes (replace: c, 0; AND: 0, c; OR: c, ~c; XOR: c, ~0). In any other setting
// colour_writes is 0 and writes go out of line.
extern uint8_t colour_writes;
extern uint32_t colour_term, latch_term;
extern uint8_t read_compare;  // read mode 1
extern uint8_t read_shift;    // 8 x Read Map Select

// Out of line: any port but the graphics controller's, any register but the Bit Mask, and
// writes in any register setting.
void outportb_other(uint16_t port, uint8_t value);
void write_any(uint16_t offset, uint8_t value);
void registers_power_on();

// Four bits spread over the planes: bit p set gives FFh in byte p.
constexpr uint32_t plane_word(unsigned bits) {
    return ((bits & 1) ? 0xFFu : 0) | ((bits & 2) ? 0xFF00u : 0) | ((bits & 4) ? 0xFF0000u : 0) |
           ((bits & 8) ? 0xFF000000u : 0);
}
constexpr uint32_t PLANE_WORDS[16] = {
    plane_word(0), plane_word(1), plane_word(2),  plane_word(3),  plane_word(4),  plane_word(5),
    plane_word(6), plane_word(7), plane_word(8),  plane_word(9),  plane_word(10), plane_word(11),
    plane_word(12), plane_word(13), plane_word(14), plane_word(15)};

// ---- Memory and dirty tracking (vga_memory.cpp) -----------------------------------------------
// Drawing marks 16-pixel pieces of rows (a tile's width), one store each; a second mark per 512
// pieces lets the passes over the marks skip what was not drawn in. A mark has two bits: the
// piece's tile is to be repainted, and the piece's chunky copy is behind its planes. CPU writes
// past the shown part mark pieces too, which saves them a test, but nothing looks at those.
constexpr int PIECES_PER_ROW = SCREEN_WIDTH / VGA_TILE;
constexpr int PIECES = PIECES_PER_ROW * SCREEN_HEIGHT;
constexpr int ALL_PIECES = 65536 / 2;
constexpr int CHUNK_SHIFT = 9;
constexpr int SHOWN_CHUNKS = (PIECES + (1 << CHUNK_SHIFT) - 1) >> CHUNK_SHIFT;
static_assert(PIECES % 8 == 0, "the passes take the marks eight at a time");
constexpr uint8_t MARK_REPAINT = 1;
constexpr uint8_t MARK_BEHIND = 2;
constexpr int TILE_COUNT = VGA_TILES_X * VGA_TILES_Y;

// Display memory: one word per byte address, byte p holding plane p.
extern uint32_t planes[65536];
// The chunky copy of the shown part, one palette slot per pixel; CPU writes leave it behind and
// it catches up piece by piece when it is read.
extern uint8_t slots[SCREEN_WIDTH * SCREEN_HEIGHT];
extern uint8_t written[ALL_PIECES];
extern uint8_t written_chunks[ALL_PIECES >> CHUNK_SHIFT];

// A single pixel's write sets its chunky pixel itself but marks the piece as a CPU write does:
// plain stores, where adding to the mark would make each pixel of a line wait for the last.
inline void mark_pixel(unsigned piece) {
    written[piece] = MARK_REPAINT | MARK_BEHIND;
    written_chunks[piece >> CHUNK_SHIFT] = MARK_REPAINT | MARK_BEHIND;
}

// Every CPU write marks its piece (byte address a lies in piece a / 2), whether or not a pixel
// changes: a test for it would cost more, a branch the glyph rows make hard to predict. The
// chunky copy is left behind: a glyph row writes the same byte twice and neighbouring cells share
// pieces, so spreading once when the copy is read costs a fraction of spreading every write.
inline void store_planes(uint16_t offset, uint32_t w) {
    planes[offset] = w;
    written[offset >> 1] = MARK_REPAINT | MARK_BEHIND;
    written_chunks[offset >> (CHUNK_SHIFT + 1)] = MARK_REPAINT | MARK_BEHIND;
}

// The palette changed the colour of the slots whose bits are set: the tiles showing any of them
// are marked for repainting.
void repaint_slots(uint16_t changed);
void memory_power_on();

// ---- Palette (vga_palette.cpp) ----------------------------------------------------------------
extern uint8_t palette_registers[16];
extern uint8_t dac[256][3];
extern uint8_t shown[16][3];  // what each slot shows now
extern uint32_t palette_serial;
void palette_power_on();

}  // namespace vga_detail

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

// Defined inline at the end of this header.
inline void outportb(uint16_t port, uint8_t value);
uint8_t inportb(uint16_t port);

// CPU access to A000:offset. A read loads the four latches; a write goes through the write mode 0
// logic (set/reset, rotate, function, bit mask, map mask). The offset is 16 bits, so no access can
// leave the 64 KiB segment. Both are defined inline at the end of this header.
inline uint8_t vga_read(uint16_t offset);
inline void vga_write(uint16_t offset, uint8_t value);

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

// Presenting. vga_slots is one byte per pixel, row-major, each the pixel's palette slot 0-15. It
// is brought up to date from the planes when asked for, so the pointer shows the screen as it was
// at the call: ask again after drawing.
const uint8_t* vga_slots();
// The colours the 16 slots show now, 0-63 per component.
void vga_slot_colours(uint8_t rgb[16][3]);
// The same widened to 0-255 by vga_widen_dac, as a host shows them.
void vga_slot_colours_8bit(uint8_t rgb[16][3]);
// Changes whenever a palette register or DAC entry that a slot shows changes.
uint32_t vga_palette_serial();

// A 6-bit DAC component as 8 bits, rounded to the nearest of v * 255 / 63, so 0, 21, 42, 63 give
// 0, 85, 170, 255. The one widening every host, shot and tool uses; bits above the sixth are
// ignored, as the DAC ignores them.
constexpr uint8_t vga_widen_dac(uint8_t v) {
    return (uint8_t)(((v & 63u) * 255u + 31u) / 63u);
}

// Dirty tracking in tiles of 16 x 16 pixels. Every write marks its tile; a palette change marks
// every tile that holds a pixel of a slot whose colour changed. vga_take_dirty copies the marks
// into tiles (1 = changed), clears them and says whether any was set.
constexpr int VGA_TILE = 16;
constexpr int VGA_TILES_X = SCREEN_WIDTH / VGA_TILE;
constexpr int VGA_TILES_Y = SCREEN_HEIGHT / VGA_TILE;
bool vga_take_dirty(uint8_t tiles[VGA_TILES_Y][VGA_TILES_X]);
void vga_mark_all_dirty();

// ---- Inside the adapter ------------------------------------------------------------------------
// A glyph cell is some 160 port writes, reads and writes; as calls into vga.cpp they cost more
// than the work they do, so the common cases are inline here over the adapter's state, and only
// the rarer ones (other registers, write modes other than the glyph writer's) go out of line.
// Nothing outside vga.h and vga.cpp touches vga_detail.
namespace vga_detail {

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

// The adapter's state, each part its own object: the compiler then knows a store to one (the
// byte-wide marks above all) leaves the others as they were, and keeps registers, latches and
// masks in machine registers across a glyph row instead of loading them again after every store.
extern uint32_t latches;
// Derived from the registers: a plane's byte is FFh where the register's bit for it is set.
extern uint32_t bit_mask_word, set_reset_word, compare_word, dont_care_word;
// The glyph writer's setting, write mode 0 with Set/Reset enabled and the map mask open on every
// plane, makes a write depend on the latches and the colour only, not on the CPU byte: the
// function's result is then colour_term ^ (latches & latch_term), both worked out when a register
// they depend on changes (replace: c, 0; AND: 0, c; OR: c, ~c; XOR: c, ~0). In any other setting
// colour_writes is 0 and writes go out of line.
extern uint8_t colour_writes;
extern uint32_t colour_term, latch_term;
extern uint8_t read_compare;  // read mode 1
extern uint8_t read_shift;    // 8 x Read Map Select
extern uint8_t graphics_index;
extern uint8_t graphics[9];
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

// Out of line in vga.cpp: any port but the graphics controller's, any register but the Bit
// Mask, and writes in any register setting.
void outportb_other(uint16_t port, uint8_t value);
void write_any(uint16_t offset, uint8_t value);

}  // namespace vga_detail

// The glyph writer sends a Bit Mask before every byte it writes, so that case comes first.
inline void outportb(uint16_t port, uint8_t value) {
    using namespace vga_detail;
    if (port == VGA_GRAPHICS_DATA && graphics_index == 8) {
        graphics[8] = value;
        bit_mask_word = value * 0x01010101u;
    } else if (port == VGA_GRAPHICS_INDEX) {
        graphics_index = value & 0x0F;
    } else {
        outportb_other(port, value);
    }
}

// Read mode 0: the byte of the plane Read Map Select picks. Read mode 1, colour compare: a bit is
// 1 where every plane that counts matches the compare colour.
inline uint8_t vga_read(uint16_t offset) {
    using namespace vga_detail;
    uint32_t w = planes[offset];
    latches = w;
    if (!read_compare) {
        return (uint8_t)(w >> read_shift);
    }
    uint32_t differ = (w ^ compare_word) & dont_care_word;
    differ |= differ >> 16;
    differ |= differ >> 8;
    return (uint8_t)~differ;
}

// The bit mask picks, bit by bit, the function's result or the latch.
inline void vga_write(uint16_t offset, uint8_t value) {
    using namespace vga_detail;
    if (!colour_writes) {
        write_any(offset, value);
        return;
    }
    uint32_t result = colour_term ^ (latches & latch_term);
    store_planes(offset, latches ^ ((result ^ latches) & bit_mask_word));
}

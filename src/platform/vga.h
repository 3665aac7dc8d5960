// Emulated VGA adapter, 640 x 480 in 16 colours, as the program sees it: the ports of the graphics
// controller and sequencer that planar writes go through, and display memory at segment A000h.
// The graphics kernel draws through vga_pixels.h, hosts read the picture through vga_present.h,
// tests look at registers through vga_inspect.h.
#pragma once
#include <cstdint>

#include "platform/vga_screen.h"

// Ports the program writes to.
constexpr uint16_t VGA_SEQUENCER_INDEX = 0x3C4;
constexpr uint16_t VGA_SEQUENCER_DATA = 0x3C5;
constexpr uint16_t VGA_GRAPHICS_INDEX = 0x3CE;
constexpr uint16_t VGA_GRAPHICS_DATA = 0x3CF;

// Graphics controller registers, by index at VGA_GRAPHICS_INDEX.
constexpr uint8_t GC_SET_RESET = 0;
constexpr uint8_t GC_ENABLE_SET_RESET = 1;
constexpr uint8_t GC_COLOUR_COMPARE = 2;
constexpr uint8_t GC_DATA_ROTATE = 3;  // rotate count in bits 0-2, function select in bits 3-4
constexpr uint8_t GC_READ_MAP_SELECT = 4;
constexpr uint8_t GC_MODE = 5;  // write mode in bits 0-1, read mode in bit 3
constexpr uint8_t GC_MISCELLANEOUS = 6;
constexpr uint8_t GC_COLOUR_DONT_CARE = 7;
constexpr uint8_t GC_BIT_MASK = 8;
constexpr uint8_t GC_REGISTERS = 9;

// Sequencer registers, by index at VGA_SEQUENCER_INDEX.
constexpr uint8_t SEQ_RESET = 0;
constexpr uint8_t SEQ_CLOCKING_MODE = 1;
constexpr uint8_t SEQ_MAP_MASK = 2;
constexpr uint8_t SEQ_CHARACTER_MAP = 3;
constexpr uint8_t SEQ_MEMORY_MODE = 4;
constexpr uint8_t SEQ_REGISTERS = 5;

// Power-on state: memory cleared to 0, registers at their defaults, palette registers 0-5, 14h, 7,
// 38h-3Fh and the DAC at the standard colours; every tile to be repainted.
void vga_power_on();
// The same, under the name the callers from before power-on had.
inline void vga_reset() {
    vga_power_on();
}

// Defined inline below.
inline void outportb(uint16_t port, uint8_t value);
uint8_t inportb(uint16_t port);

// CPU access to A000:offset. A read loads the four latches; a write goes through the write mode 0
// logic (set/reset, rotate, function, bit mask, map mask). The offset is 16 bits, so no access can
// leave the 64 KiB segment. Both are defined inline below.
inline uint8_t vga_read(uint16_t offset);
inline void vga_write(uint16_t offset, uint8_t value);

// ---- The common cases, inline -------------------------------------------------------------------
// A glyph cell is some 160 port writes, reads and writes; as calls they cost more than the work
// they do, so these are inline over the adapter's state, and only the rarer cases (other
// registers, write modes other than the glyph writer's) go out of line.
#include "platform/vga_state.h"

// The glyph writer sends a Bit Mask before every byte it writes, so that case comes first.
inline void outportb(uint16_t port, uint8_t value) {
    using namespace vga_detail;
    if (port == VGA_GRAPHICS_DATA && graphics_index == GC_BIT_MASK) {
        graphics[GC_BIT_MASK] = value;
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

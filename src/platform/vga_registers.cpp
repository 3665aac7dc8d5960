// The adapter's registers: the graphics controller and the sequencer behind their ports, the
// masks each register implies worked out when it is written, and CPU writes in any setting.
#include <cstring>

#include "platform/vga.h"
#include "platform/vga_inspect.h"
#include "platform/vga_state.h"

namespace vga_detail {

uint32_t latches;
uint8_t graphics_index;
uint8_t graphics[9];
uint8_t sequencer_index;
uint8_t sequencer[5];
uint32_t bit_mask_word, set_reset_word, compare_word, dont_care_word;
uint32_t enable_word, map_mask_word;
int rotate_count, logic_function, write_mode;
uint8_t colour_writes, read_compare, read_shift;
uint32_t colour_term, latch_term;

static_assert(sizeof graphics == GC_REGISTERS, "one byte per graphics controller register");
static_assert(sizeof sequencer == SEQ_REGISTERS, "one byte per sequencer register");

namespace {

// Follows a change of the read mode or Read Map Select.
void derive_read(uint8_t mode_register, uint8_t map_select) {
    read_compare = (mode_register >> 3) & 1;
    read_shift = (uint8_t)(8 * (map_select & 3));
}

uint32_t combine(uint32_t data) {
    switch (logic_function) {
    case 1: return data & latches;
    case 2: return data | latches;
    case 3: return data ^ latches;
    default: return data;
    }
}

// Follows a change of write mode, function, Set/Reset, its enable or the map mask.
void choose_write_rule() {
    colour_writes = write_mode == 0 && enable_word == 0xFFFFFFFFu && map_mask_word == 0xFFFFFFFFu;
    uint32_t c = set_reset_word;
    switch (logic_function) {
    case 1: colour_term = 0; latch_term = c; break;
    case 2: colour_term = c; latch_term = ~c; break;
    case 3: colour_term = c; latch_term = 0xFFFFFFFFu; break;
    default: colour_term = c; latch_term = 0; break;
    }
}

// Only what the written register implies is worked out again: the glyph writer changes the Bit
// Mask before every byte it writes.
void derive_graphics(uint8_t index) {
    uint8_t value = graphics[index];
    switch (index) {
    case GC_SET_RESET:
        set_reset_word = PLANE_WORDS[value & 15];
        choose_write_rule();
        break;
    case GC_ENABLE_SET_RESET:
        enable_word = PLANE_WORDS[value & 15];
        choose_write_rule();
        break;
    case GC_COLOUR_COMPARE: compare_word = PLANE_WORDS[value & 15]; break;
    case GC_DATA_ROTATE:
        rotate_count = value & 7;
        logic_function = (value >> 3) & 3;
        choose_write_rule();
        break;
    case GC_READ_MAP_SELECT: derive_read(graphics[GC_MODE], value); break;
    case GC_MODE:
        write_mode = value & 3;
        choose_write_rule();
        derive_read(value, graphics[GC_READ_MAP_SELECT]);
        break;
    case GC_COLOUR_DONT_CARE: dont_care_word = PLANE_WORDS[value & 15]; break;
    case GC_BIT_MASK: bit_mask_word = value * 0x01010101u; break;
    default: break;
    }
}

void derive_sequencer() {
    map_mask_word = PLANE_WORDS[sequencer[SEQ_MAP_MASK] & 15];
    choose_write_rule();
}

}  // namespace

void registers_power_on() {
    latches = 0;
    static const uint8_t GRAPHICS_DEFAULTS[GC_REGISTERS] = {0x00, 0x00, 0x00, 0x00, 0x00,
                                                            0x00, 0x05, 0x0F, 0xFF};
    static const uint8_t SEQUENCER_DEFAULTS[SEQ_REGISTERS] = {0x03, 0x01, 0x0F, 0x00, 0x06};
    std::memcpy(graphics, GRAPHICS_DEFAULTS, sizeof graphics);
    std::memcpy(sequencer, SEQUENCER_DEFAULTS, sizeof sequencer);
    graphics_index = 0;
    sequencer_index = 0;
    for (uint8_t index = 0; index < GC_REGISTERS; index++) {
        derive_graphics(index);
    }
    derive_sequencer();
}

// Any register setting: rotate, set/reset, function, bit mask, map mask.
void write_any(uint16_t offset, uint8_t value) {
    uint32_t mask = bit_mask_word;
    uint32_t data;
    switch (write_mode) {
    case 0: {
        uint8_t rotated = (uint8_t)((value >> rotate_count) | (value << ((8 - rotate_count) & 7)));
        data = combine((rotated * 0x01010101u & ~enable_word) | (set_reset_word & enable_word));
        break;
    }
    case 1: data = latches; mask = 0xFFFFFFFFu; break;
    case 2: data = combine(PLANE_WORDS[value & 15]); break;
    default: {
        uint8_t rotated = (uint8_t)((value >> rotate_count) | (value << ((8 - rotate_count) & 7)));
        mask &= rotated * 0x01010101u;
        data = combine(set_reset_word);
        break;
    }
    }
    uint32_t result = (data & mask) | (latches & ~mask);
    store_planes(offset, (planes[offset] & ~map_mask_word) | (result & map_mask_word));
}

// What the inline outportb leaves: the Bit Mask and the graphics index are set there.
void outportb_other(uint16_t port, uint8_t value) {
    switch (port) {
    case VGA_GRAPHICS_INDEX: graphics_index = value & 0x0F; break;
    case VGA_GRAPHICS_DATA:
        if (graphics_index < GC_REGISTERS) {
            graphics[graphics_index] = value;
            derive_graphics(graphics_index);
        }
        break;
    case VGA_SEQUENCER_INDEX: sequencer_index = value & 0x07; break;
    case VGA_SEQUENCER_DATA:
        if (sequencer_index < SEQ_REGISTERS) {
            sequencer[sequencer_index] = value;
            derive_sequencer();
        }
        break;
    default: break;  // no other device is emulated
    }
}

}  // namespace vga_detail

using vga_detail::graphics;
using vga_detail::graphics_index;
using vga_detail::sequencer;
using vga_detail::sequencer_index;

uint8_t inportb(uint16_t port) {
    switch (port) {
    case VGA_GRAPHICS_INDEX: return graphics_index;
    case VGA_GRAPHICS_DATA: return vga_graphics_register(graphics_index);
    case VGA_SEQUENCER_INDEX: return sequencer_index;
    case VGA_SEQUENCER_DATA: return vga_sequencer_register(sequencer_index);
    default: return 0xFF;  // nothing answers: the bus floats high
    }
}

uint8_t vga_graphics_register(uint8_t index) {
    return index < GC_REGISTERS ? graphics[index] : 0;
}

uint8_t vga_sequencer_register(uint8_t index) {
    return index < SEQ_REGISTERS ? sequencer[index] : 0;
}

uint8_t vga_graphics_index() {
    return graphics_index;
}

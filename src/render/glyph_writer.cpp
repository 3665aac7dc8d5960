// One 16 x 12 cell straight into the four planes: the graphics controller combines the colour
// with the latched screen byte, the bit mask picks the pixels, and the registers that change how
// writes combine go back to their defaults so the graphics kernel draws on unchanged.
#include "render/glyph_writer.h"

#include "platform/compiler.h"
#include "platform/vga.h"

// Data Rotate values: function select in bits 3-4, rotate count 0.
static const uint8_t FUNCTION_SELECT[4] = {0x00, 0x18, 0x10, 0x08};

// Not re-entrant: the row counter and shift live here, as the original kept them.
static int16_t glyph_row;
static int16_t glyph_shift;

static void graphics_register(uint8_t index, uint8_t value) {
    outportb(VGA_GRAPHICS_INDEX, index);
    outportb(VGA_GRAPHICS_DATA, value);
}

// The read loads the latches; what is written does not matter while Enable Set/Reset is 0Fh.
// Forced inline: 48 of these a cell, and as calls they cost about a tenth of a year page.
static ORV_ALWAYS_INLINE void latched_write(uint16_t offset) {
    uint8_t screen = vga_read(offset);
    vga_write(offset, screen);
}

void write_glyph(int16_t x, int16_t y, const uint8_t* cell, int16_t colour, int16_t mode) {
    if (mode < GLYPH_REPLACE || mode > GLYPH_AND) {
        return;  // no such logical function: nothing is written and no register changes
    }
    graphics_register(GC_DATA_ROTATE, FUNCTION_SELECT[mode]);
    outportb(VGA_SEQUENCER_INDEX, SEQ_MAP_MASK);
    outportb(VGA_SEQUENCER_DATA, 0x0F);
    graphics_register(GC_SET_RESET, (uint8_t)(colour & 0x0F));
    graphics_register(GC_ENABLE_SET_RESET, 0x0F);
    // From here the index stays at the Bit Mask and only the data port is written.
    outportb(VGA_GRAPHICS_INDEX, GC_BIT_MASK);

    // The offset is a 16-bit segment offset, as on the machine: a cell off the screen wraps
    // inside display memory and never outside it.
    uint16_t p = (uint16_t)(80 * y + x / 8);
    glyph_shift = (int16_t)(8 - x % 8);
    for (glyph_row = 0; glyph_row < 12; glyph_row++) {
        uint16_t v = (uint16_t)(cell[2 * glyph_row] << glyph_shift);
        uint16_t w = (uint16_t)(cell[2 * glyph_row + 1] << glyph_shift);
        outportb(VGA_GRAPHICS_DATA, (uint8_t)(v >> 8));
        latched_write(p);
        p++;
        outportb(VGA_GRAPHICS_DATA, (uint8_t)v);
        latched_write(p);
        outportb(VGA_GRAPHICS_DATA, (uint8_t)(w >> 8));
        latched_write(p);
        p++;
        outportb(VGA_GRAPHICS_DATA, (uint8_t)w);
        latched_write(p);
        p += 78;
    }

    outportb(VGA_GRAPHICS_DATA, 0xFF);
    graphics_register(GC_ENABLE_SET_RESET, 0x00);
    graphics_register(GC_DATA_ROTATE, 0x00);
}

void glyph_writer_power_on() {
    glyph_row = 0;
    glyph_shift = 0;
}

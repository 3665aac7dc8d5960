// The adapter's palette: 16 palette registers pick DAC entries, 256 DAC entries hold 6-bit red,
// green and blue. A change that alters what a slot shows has memory mark the tiles holding it.
#include <cstring>

#include "platform/vga_pixels.h"
#include "platform/vga_present.h"
#include "platform/vga_state.h"

namespace vga_detail {

uint8_t palette_registers[16];
uint8_t dac[256][3];
uint8_t shown[16][3];
uint32_t palette_serial;

namespace {

const uint8_t DEFAULT_PALETTE[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                     0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// Follows a palette register or DAC change: the tiles showing a slot whose colour is now
// different are marked for repainting.
void palette_changed() {
    uint16_t changed = 0;
    for (int slot = 0; slot < 16; slot++) {
        const uint8_t* colour = dac[palette_registers[slot]];
        if (std::memcmp(shown[slot], colour, 3) != 0) {
            std::memcpy(shown[slot], colour, 3);
            changed = (uint16_t)(changed | 1u << slot);
        }
    }
    if (!changed) {
        return;
    }
    palette_serial++;
    repaint_slots(changed);
}

}  // namespace

// The serial moves on rather than starting again, so a host's colours from before never look
// current.
void palette_power_on() {
    std::memcpy(palette_registers, DEFAULT_PALETTE, sizeof palette_registers);
    std::memset(dac, 0, sizeof dac);
    for (int i = 0; i < 64; i++) {
        // The 64 EGA colours: bits 2, 1, 0 give two thirds of red, green, blue, bits 5, 4, 3 one third.
        dac[i][0] = (uint8_t)(42 * ((i >> 2) & 1) + 21 * ((i >> 5) & 1));
        dac[i][1] = (uint8_t)(42 * ((i >> 1) & 1) + 21 * ((i >> 4) & 1));
        dac[i][2] = (uint8_t)(42 * (i & 1) + 21 * ((i >> 3) & 1));
    }
    for (int slot = 0; slot < 16; slot++) {
        std::memcpy(shown[slot], dac[palette_registers[slot]], 3);
    }
    palette_serial++;
}

}  // namespace vga_detail

using namespace vga_detail;

uint8_t vga_palette_register(uint8_t slot) {
    return palette_registers[slot & 15];
}

// The attribute controller's palette registers are six bits wide.
void vga_set_palette_register(uint8_t slot, uint8_t dac_index) {
    palette_registers[slot & 15] = dac_index & 0x3F;
    palette_changed();
}

void vga_get_dac(uint8_t index, uint8_t* red, uint8_t* green, uint8_t* blue) {
    *red = dac[index][0];
    *green = dac[index][1];
    *blue = dac[index][2];
}

void vga_set_dac(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    dac[index][0] = red & 0x3F;
    dac[index][1] = green & 0x3F;
    dac[index][2] = blue & 0x3F;
    palette_changed();
}

void vga_slot_colours(uint8_t rgb[16][3]) {
    std::memcpy(rgb, shown, sizeof shown);
}

void vga_slot_colours_8bit(uint8_t rgb[16][3]) {
    for (int slot = 0; slot < 16; slot++) {
        for (int c = 0; c < 3; c++) {
            rgb[slot][c] = vga_widen_dac(shown[slot][c]);
        }
    }
}

uint32_t vga_palette_serial() {
    return palette_serial;
}

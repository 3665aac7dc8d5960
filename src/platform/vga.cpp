// The emulated adapter's power-on; its parts are vga_registers.cpp, vga_palette.cpp and
// vga_memory.cpp, their shared state in vga_state.h.
#include "platform/vga.h"

#include "platform/vga_state.h"

void vga_power_on() {
    vga_detail::registers_power_on();
    vga_detail::palette_power_on();
    vga_detail::memory_power_on();
}

// The adapter is in its power-on state before anything runs.
static const bool POWERED_ON = (vga_power_on(), true);

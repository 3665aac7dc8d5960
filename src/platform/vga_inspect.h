// The emulated adapter as tests and benchmarks see it: everything the program, the graphics
// kernel and the hosts see, and the registers' contents, to check the glyph writer's settings and
// that the defaults come back.
#pragma once
#include <cstdint>

#include "platform/vga.h"
#include "platform/vga_pixels.h"
#include "platform/vga_present.h"

uint8_t vga_graphics_register(uint8_t index);
uint8_t vga_sequencer_register(uint8_t index);
uint8_t vga_graphics_index();

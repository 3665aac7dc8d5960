// The emulated screen as a picture of palette slots, for tests that draw directly.
#pragma once
#include <cstdint>
#include <vector>

std::vector<uint8_t> screen_slots();

// Pixels whose slots differ; the pictures are of the whole screen.
int slot_differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// The emulated screen as a picture of palette slots, for tests that draw directly.
#pragma once
#include <cstdint>
#include <vector>

std::vector<uint8_t> screen_slots();

// Pixels whose slots differ; the pictures are of the whole screen.
int slot_differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
// The same within a rectangle, both corners included.
int slot_differences_in(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int left, int top, int right,
                        int bottom);
// The slot at (x, y) of a whole-screen picture.
uint8_t slot_at(const std::vector<uint8_t>& picture, int x, int y);

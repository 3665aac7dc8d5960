/*
 * Copies the emulated screen into a vector and compares such copies slot by slot, row after row,
 * SCREEN_WIDTH slots to a row.
 */
#include "screen_image.h"

#include <cstddef>

#include "platform/vga_present.h"

std::vector<uint8_t> screen_slots() {
    const uint8_t* slots = vga_slots();
    return std::vector<uint8_t>(slots, slots + SCREEN_WIDTH * SCREEN_HEIGHT);
}

int slot_differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); i++) {
        n += a[i] != b[i];
    }
    // Slots past the end of the shorter picture count as different: sizes 10 and 7 add 3.
    return n + (int)(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

int slot_differences_in(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int left, int top, int right,
                        int bottom) {
    // Nothing is clipped here, so the corners must lie on the screen.
    int n = 0;
    for (int y = top; y <= bottom; y++) {
        for (int x = left; x <= right; x++) {
            n += a[y * SCREEN_WIDTH + x] != b[y * SCREEN_WIDTH + x];
        }
    }
    return n;
}

uint8_t slot_at(const std::vector<uint8_t>& picture, int x, int y) {
    return picture[y * SCREEN_WIDTH + x];
}

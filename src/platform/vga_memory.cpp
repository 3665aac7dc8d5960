// Display memory and dirty tracking. Display memory is one 32-bit word per byte address, byte p
// holding plane p, so a CPU write is a handful of whole-word operations. A chunky copy of the shown
// part (one palette slot per pixel) catches up with the writes when it is read, and tiles of it
// are marked for the host to repaint.
#include <cstring>

#include "platform/compiler.h"
#include "platform/vga_pixels.h"
#include "platform/vga_present.h"
#include "platform/vga_state.h"

namespace vga_detail {

uint32_t planes[65536];
uint8_t slots[SCREEN_WIDTH * SCREEN_HEIGHT];
uint8_t written[ALL_PIECES];
uint8_t written_chunks[ALL_PIECES >> CHUNK_SHIFT];

namespace {

uint8_t dirty[VGA_TILES_Y][VGA_TILES_X];
bool any_dirty;
// The piece marks drawing leaves are gathered into tiles when the host takes them or a palette
// change needs to know what was drawn.
// Which slots each tile holds, found out slot by slot when a palette change asks: a bit of
// tile_known says the same bit of tile_present is up to date; a write to the tile forgets them.
// Each slot lists the tiles that do not know it (a tile is in slot s's list exactly when bit s of
// its tile_known is clear), so a change finds out only those, and marking is one flat pass.
uint16_t tile_known[TILE_COUNT];
uint16_t tile_present[TILE_COUNT];
uint16_t unknown_tiles[16][TILE_COUNT];
int unknown_count[16];

// A plane byte spread to 8 chunky bytes: byte i of the result is bit 7 - i of the plane byte.
struct spread_table {
    uint64_t entry[256];
    constexpr spread_table() : entry() {
        for (int b = 0; b < 256; b++) {
            uint64_t v = 0;
            for (int i = 0; i < 8; i++) {
                if (b & (0x80 >> i)) {
                    v |= (uint64_t)1 << (8 * i);
                }
            }
            entry[b] = v;
        }
    }
};
constexpr spread_table SPREAD;

// The chunky pixels of a shown byte address from its planes. Rows are 80 bytes of 8 pixels, so
// byte address a starts at chunky pixel 8a.
inline void spread_to_slots(unsigned offset) {
    uint32_t w = planes[offset];
    uint64_t chunky = SPREAD.entry[w & 0xFF] | SPREAD.entry[(w >> 8) & 0xFF] << 1 |
                      SPREAD.entry[(w >> 16) & 0xFF] << 2 | SPREAD.entry[w >> 24] << 3;
    std::memcpy(&slots[8 * offset], &chunky, 8);
}

// One mark bit in each of eight bytes.
constexpr uint64_t EVERY_BYTE = 0x0101010101010101ull;

// Whether any chunk holds a mark of the kind.
bool any_chunk_marked(uint8_t kind) {
    uint8_t all = 0;
    for (int chunk = 0; chunk < SHOWN_CHUNKS; chunk++) {
        all = (uint8_t)(all | written_chunks[chunk]);
    }
    return (all & kind) != 0;
}

// The chunky copy of every piece a CPU write left behind, spread again from the planes.
void catch_up_slots() {
    if (!any_chunk_marked(MARK_BEHIND)) {
        return;
    }
    constexpr int CHUNK_PIECES = 1 << CHUNK_SHIFT;
    for (int chunk = 0; chunk < SHOWN_CHUNKS; chunk++) {
        if (!(written_chunks[chunk] & MARK_BEHIND)) {
            continue;
        }
        written_chunks[chunk] = (uint8_t)(written_chunks[chunk] & ~MARK_BEHIND);
        int end = (chunk + 1) * CHUNK_PIECES < PIECES ? (chunk + 1) * CHUNK_PIECES : PIECES;
        for (int first = chunk * CHUNK_PIECES; first < end; first += 8) {
            uint64_t marks;
            std::memcpy(&marks, written + first, 8);
            uint64_t behind = marks & (EVERY_BYTE * MARK_BEHIND);
            if (!behind) {
                continue;
            }
            marks &= ~behind;
            std::memcpy(written + first, &marks, 8);
            for (; behind; behind &= behind - 1) {
                unsigned piece = (unsigned)first + (unsigned)lowest_bit(behind) / 8;
                spread_to_slots(2 * piece);
                spread_to_slots(2 * piece + 1);
            }
        }
    }
}

// Tiles drawn in since the marks were last gathered: repainted, and what they hold forgotten.
void gather_written() {
    if (!any_chunk_marked(MARK_REPAINT)) {
        return;
    }
    constexpr int WORDS = PIECES_PER_ROW / 8;
    constexpr int TILE_PIECES = VGA_TILE * PIECES_PER_ROW;
    for (int tile_y = 0; tile_y < VGA_TILES_Y; tile_y++) {
        int first = tile_y * TILE_PIECES;
        bool drawn = false;
        for (int chunk = first >> CHUNK_SHIFT; chunk <= (first + TILE_PIECES - 1) >> CHUNK_SHIFT; chunk++) {
            drawn = drawn || (written_chunks[chunk] & MARK_REPAINT);
        }
        if (!drawn) {
            continue;
        }
        // Eight pieces a word: the words of the tile row's 16 lines folded, then the repaint
        // marks cleared.
        constexpr uint64_t REPAINT_BYTES = EVERY_BYTE * MARK_REPAINT;
        for (int k = 0; k < WORDS; k++) {
            uint8_t* column = written + first + 8 * k;
            uint64_t fold = 0;
            for (int r = 0; r < VGA_TILE; r++) {
                uint64_t marks;
                std::memcpy(&marks, column + r * PIECES_PER_ROW, 8);
                fold |= marks;
            }
            fold &= REPAINT_BYTES;
            if (!fold) {
                continue;
            }
            for (int r = 0; r < VGA_TILE; r++) {
                uint64_t marks;
                std::memcpy(&marks, column + r * PIECES_PER_ROW, 8);
                marks &= ~REPAINT_BYTES;
                std::memcpy(column + r * PIECES_PER_ROW, &marks, 8);
            }
            for (; fold; fold &= fold - 1) {
                int tile_x = 8 * k + lowest_bit(fold) / 8;
                dirty[tile_y][tile_x] |= VGA_TILE_WRITTEN;
                int tile = tile_y * VGA_TILES_X + tile_x;
                for (unsigned known = tile_known[tile]; known; known &= known - 1) {
                    int slot = lowest_bit(known);
                    unknown_tiles[slot][unknown_count[slot]++] = (uint16_t)tile;
                }
                tile_known[tile] = 0;
                any_dirty = true;
            }
        }
    }
    for (int chunk = 0; chunk < SHOWN_CHUNKS; chunk++) {
        written_chunks[chunk] = (uint8_t)(written_chunks[chunk] & ~MARK_REPAINT);
    }
}

// Whether any pixel of the tile shows the slot, eight pixels at a time: a byte of the slot
// XORed with itself is the zero byte the test looks for.
bool tile_has_slot(int tile, int slot) {
    int tile_y = tile / VGA_TILES_X;
    int tile_x = tile % VGA_TILES_X;
    const uint8_t* row = slots + tile_y * VGA_TILE * SCREEN_WIDTH + tile_x * VGA_TILE;
    const uint64_t ONES = 0x0101010101010101ull, HIGHS = 0x8080808080808080ull;
    const uint64_t pattern = ONES * (uint64_t)slot;
    for (int y = 0; y < VGA_TILE; y++, row += SCREEN_WIDTH) {
        uint64_t left, right;
        std::memcpy(&left, row, 8);
        std::memcpy(&right, row + 8, 8);
        left ^= pattern;
        right ^= pattern;
        if (((left - ONES) & ~left & HIGHS) | ((right - ONES) & ~right & HIGHS)) {
            return true;
        }
    }
    return false;
}

bool on_screen(int x, int y) {
    return (unsigned)x < (unsigned)SCREEN_WIDTH && (unsigned)y < (unsigned)SCREEN_HEIGHT;
}

}  // namespace

void repaint_slots(uint16_t changed) {
    catch_up_slots();
    gather_written();
    for (unsigned asked = changed; asked; asked &= asked - 1) {
        int slot = lowest_bit(asked);
        uint16_t bit = (uint16_t)(1u << slot);
        for (int i = 0; i < unknown_count[slot]; i++) {
            int tile = unknown_tiles[slot][i];
            tile_present[tile] = (uint16_t)(tile_has_slot(tile, slot) ? tile_present[tile] | bit : tile_present[tile] & ~bit);
            tile_known[tile] = (uint16_t)(tile_known[tile] | bit);
        }
        unknown_count[slot] = 0;
    }
    uint8_t* marks = &dirty[0][0];
    uint8_t any = 0;
    for (int tile = 0; tile < TILE_COUNT; tile++) {
        uint8_t hit = (uint8_t)((tile_present[tile] & changed) != 0);
        marks[tile] = (uint8_t)(marks[tile] | hit * VGA_TILE_RECOLOURED);
        any |= hit;
    }
    any_dirty = any_dirty || any;
}

void memory_power_on() {
    std::memset(planes, 0, sizeof planes);
    std::memset(slots, 0, sizeof slots);
    std::memset(written, 0, sizeof written);
    std::memset(written_chunks, 0, sizeof written_chunks);
    for (int tile = 0; tile < TILE_COUNT; tile++) {
        tile_known[tile] = 0xFFFF;
        tile_present[tile] = 1;  // cleared memory is all slot 0
    }
    std::memset(unknown_count, 0, sizeof unknown_count);
    vga_mark_all_dirty();
}

}  // namespace vga_detail

// The entry points below work on the state above.
using namespace vga_detail;

uint8_t vga_get_pixel(int x, int y) {
    if (!on_screen(x, y)) {
        return 0;
    }
    uint32_t w = planes[y * SCREEN_BYTES_PER_ROW + x / 8] >> (7 - x % 8);
    return (uint8_t)((w & 1) | ((w >> 7) & 2) | ((w >> 14) & 4) | ((w >> 21) & 8));
}

void vga_put_pixel(int x, int y, uint8_t colour) {
    if (!on_screen(x, y)) {
        return;
    }
    unsigned ux = (unsigned)x, uy = (unsigned)y;
    uint32_t bit = (0x80u >> (ux & 7)) * 0x01010101u;
    uint32_t& w = planes[uy * SCREEN_BYTES_PER_ROW + (ux >> 3)];
    w = (w & ~bit) | (PLANE_WORDS[colour & 15] & bit);
    slots[uy * SCREEN_WIDTH + ux] = colour & 15;
    mark_pixel(uy * PIECES_PER_ROW + ux / VGA_TILE);
}

void vga_xor_pixel(int x, int y, uint8_t colour) {
    if (!on_screen(x, y)) {
        return;
    }
    unsigned ux = (unsigned)x, uy = (unsigned)y;
    uint32_t bit = (0x80u >> (ux & 7)) * 0x01010101u;
    planes[uy * SCREEN_BYTES_PER_ROW + (ux >> 3)] ^= PLANE_WORDS[colour & 15] & bit;
    slots[uy * SCREEN_WIDTH + ux] ^= colour & 15;
    mark_pixel(uy * PIECES_PER_ROW + ux / VGA_TILE);
}

void vga_fill_span(int y, int x0, int x1, uint8_t colour) {
    if (x0 > x1) {
        int t = x0;
        x0 = x1;
        x1 = t;
    }
    if (y < 0 || y >= SCREEN_HEIGHT || x1 < 0 || x0 >= SCREEN_WIDTH) {
        return;
    }
    x0 = x0 < 0 ? 0 : x0;
    x1 = x1 >= SCREEN_WIDTH ? SCREEN_WIDTH - 1 : x1;
    uint32_t colour_word = PLANE_WORDS[colour & 15];
    uint64_t colour_chunky = (colour & 15) * 0x0101010101010101ull;
    int first = y * SCREEN_BYTES_PER_ROW + x0 / 8, last = y * SCREEN_BYTES_PER_ROW + x1 / 8;
    uint32_t first_mask = (uint8_t)(0xFF >> (x0 % 8)) * 0x01010101u;
    uint32_t last_mask = (uint8_t)(0xFF << (7 - x1 % 8)) * 0x01010101u;
    if (first == last) {
        first_mask &= last_mask;
    }
    // Whole bytes in between take the colour in every plane and eight chunky pixels at once; the
    // two ends are spread from their planes. Pieces a CPU write left behind stay marked so.
    for (int b = first + 1; b < last; b++) {
        planes[b] = colour_word;
        std::memcpy(&slots[8 * b], &colour_chunky, 8);
    }
    planes[first] = (planes[first] & ~first_mask) | (colour_word & first_mask);
    spread_to_slots(first);
    if (last != first) {
        planes[last] = (planes[last] & ~last_mask) | (colour_word & last_mask);
        spread_to_slots(last);
    }
    // The repaint mark is added to what the pieces hold, eight at a time.
    int piece = first / 2;
    for (; piece + 8 <= last / 2 + 1; piece += 8) {
        uint64_t marks;
        std::memcpy(&marks, written + piece, 8);
        marks |= EVERY_BYTE * MARK_REPAINT;
        std::memcpy(written + piece, &marks, 8);
    }
    for (; piece <= last / 2; piece++) {
        written[piece] |= MARK_REPAINT;
    }
    written_chunks[first / 2 >> CHUNK_SHIFT] |= MARK_REPAINT;
    written_chunks[last / 2 >> CHUNK_SHIFT] |= MARK_REPAINT;
}

const uint8_t* vga_slots() {
    catch_up_slots();
    return slots;
}

bool vga_take_dirty(uint8_t tiles[VGA_TILES_Y][VGA_TILES_X]) {
    gather_written();
    std::memcpy(tiles, dirty, sizeof dirty);
    std::memset(dirty, 0, sizeof dirty);
    bool was = any_dirty;
    any_dirty = false;
    return was;
}

void vga_mark_all_dirty() {
    std::memset(dirty, VGA_TILE_WRITTEN, sizeof dirty);
    any_dirty = true;
}

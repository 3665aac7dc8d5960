// The emulated adapter. Display memory is one 32-bit word per byte address, byte p holding plane
// p, so a CPU write is a handful of whole-word operations; the masks the registers imply are
// worked out when a register is written. A chunky copy of the shown part (one palette slot per
// pixel) catches up with the writes when it is read, and tiles of it are marked for the host to
// repaint. The state the
// inline port, read and write calls in vga.h share lives in vga_detail.
#include "platform/vga.h"

#include <cstring>

#include "platform/compiler.h"

namespace vga_detail {
uint32_t latches;
uint32_t bit_mask_word, set_reset_word, compare_word, dont_care_word;
uint8_t colour_writes, read_compare, read_shift;
uint32_t colour_term, latch_term;
uint8_t graphics_index;
uint8_t graphics[9];
uint32_t planes[65536];
uint8_t slots[SCREEN_WIDTH * SCREEN_HEIGHT];
uint8_t written[ALL_PIECES];
uint8_t written_chunks[ALL_PIECES >> CHUNK_SHIFT];
}  // namespace vga_detail

namespace {

using vga_detail::bit_mask_word;
using vga_detail::CHUNK_SHIFT;
using vga_detail::compare_word;
using vga_detail::dont_care_word;
using vga_detail::graphics;
using vga_detail::graphics_index;
using vga_detail::latches;
using vga_detail::MARK_BEHIND;
using vga_detail::MARK_REPAINT;
using vga_detail::PIECES;
using vga_detail::PIECES_PER_ROW;
using vga_detail::planes;
using vga_detail::set_reset_word;
using vga_detail::SHOWN_CHUNKS;
using vga_detail::slots;
using vga_detail::store_planes;
using vga_detail::written;
using vga_detail::written_chunks;

constexpr int TILE_COUNT = VGA_TILES_X * VGA_TILES_Y;

uint8_t sequencer[5];
uint8_t sequencer_index;

// Derived from the registers, as the shared words are.
uint32_t enable_word, map_mask_word;
int rotate_count, logic_function, write_mode;

uint8_t palette_registers[16];
uint8_t dac[256][3];
uint8_t shown[16][3];  // what each slot shows now
uint32_t palette_serial;

uint8_t dirty[VGA_TILES_Y][VGA_TILES_X];
bool any_dirty;
// The piece marks drawing leaves are gathered into tiles when the host takes them or a palette
// change needs to know what was drawn.
// Which slots each tile holds, found out slot by slot when a palette change asks: a bit of
// tile_known says the same bit of tile_present is up to date; a write to the tile forgets them.
uint16_t tile_known[TILE_COUNT];
uint16_t tile_present[TILE_COUNT];

const uint8_t DEFAULT_PALETTE[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                     0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// Four bits spread over the planes: bit p set gives FFh in byte p.
constexpr uint32_t plane_word(unsigned bits) {
    return ((bits & 1) ? 0xFFu : 0) | ((bits & 2) ? 0xFF00u : 0) | ((bits & 4) ? 0xFF0000u : 0) |
           ((bits & 8) ? 0xFF000000u : 0);
}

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

constexpr uint32_t PLANE_WORDS[16] = {
    plane_word(0), plane_word(1), plane_word(2),  plane_word(3),  plane_word(4),  plane_word(5),
    plane_word(6), plane_word(7), plane_word(8),  plane_word(9),  plane_word(10), plane_word(11),
    plane_word(12), plane_word(13), plane_word(14), plane_word(15)};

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
                dirty[tile_y][tile_x] = 1;
                tile_known[tile_y * VGA_TILES_X + tile_x] = 0;
                any_dirty = true;
            }
        }
    }
    for (int chunk = 0; chunk < SHOWN_CHUNKS; chunk++) {
        written_chunks[chunk] = (uint8_t)(written_chunks[chunk] & ~MARK_REPAINT);
    }
}

// Follows a change of the read mode or Read Map Select.
void derive_read(uint8_t mode_register, uint8_t map_select) {
    vga_detail::read_compare = (mode_register >> 3) & 1;
    vga_detail::read_shift = (uint8_t)(8 * (map_select & 3));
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
    vga_detail::colour_writes = write_mode == 0 && enable_word == 0xFFFFFFFFu && map_mask_word == 0xFFFFFFFFu;
    uint32_t c = set_reset_word;
    switch (logic_function) {
    case 1: vga_detail::colour_term = 0; vga_detail::latch_term = c; break;
    case 2: vga_detail::colour_term = c; vga_detail::latch_term = ~c; break;
    case 3: vga_detail::colour_term = c; vga_detail::latch_term = 0xFFFFFFFFu; break;
    default: vga_detail::colour_term = c; vga_detail::latch_term = 0; break;
    }
}

// Only what the written register implies is worked out again: the glyph writer changes the Bit
// Mask before every byte it writes.
void derive_graphics(uint8_t index) {
    uint8_t value = graphics[index];
    switch (index) {
    case 0:
        set_reset_word = PLANE_WORDS[value & 15];
        choose_write_rule();
        break;
    case 1:
        enable_word = PLANE_WORDS[value & 15];
        choose_write_rule();
        break;
    case 2: compare_word = PLANE_WORDS[value & 15]; break;
    case 3:
        rotate_count = value & 7;
        logic_function = (value >> 3) & 3;
        choose_write_rule();
        break;
    case 4: derive_read(graphics[5], value); break;
    case 5:
        write_mode = value & 3;
        choose_write_rule();
        derive_read(value, graphics[4]);
        break;
    case 7: dont_care_word = PLANE_WORDS[value & 15]; break;
    case 8: bit_mask_word = value * 0x01010101u; break;
    default: break;
    }
}

void derive_sequencer() {
    map_mask_word = PLANE_WORDS[sequencer[2] & 15];
    choose_write_rule();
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
    catch_up_slots();
    gather_written();
    for (int tile = 0; tile < TILE_COUNT; tile++) {
        for (unsigned unknown = changed & ~tile_known[tile]; unknown; unknown &= unknown - 1) {
            int slot = lowest_bit(unknown);
            uint16_t bit = (uint16_t)(1u << slot);
            tile_present[tile] = (uint16_t)(tile_has_slot(tile, slot) ? tile_present[tile] | bit : tile_present[tile] & ~bit);
            tile_known[tile] = (uint16_t)(tile_known[tile] | bit);
        }
        if (tile_present[tile] & changed) {
            dirty[tile / VGA_TILES_X][tile % VGA_TILES_X] = 1;
            any_dirty = true;
        }
    }
}

bool on_screen(int x, int y) {
    return (unsigned)x < (unsigned)SCREEN_WIDTH && (unsigned)y < (unsigned)SCREEN_HEIGHT;
}

}  // namespace

void vga_reset() {
    std::memset(planes, 0, sizeof planes);
    std::memset(slots, 0, sizeof slots);
    latches = 0;
    static const uint8_t GRAPHICS_DEFAULTS[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF};
    static const uint8_t SEQUENCER_DEFAULTS[5] = {0x03, 0x01, 0x0F, 0x00, 0x06};
    std::memcpy(graphics, GRAPHICS_DEFAULTS, sizeof graphics);
    std::memcpy(sequencer, SEQUENCER_DEFAULTS, sizeof sequencer);
    graphics_index = 0;
    sequencer_index = 0;
    for (uint8_t index = 0; index < sizeof graphics; index++) {
        derive_graphics(index);
    }
    derive_sequencer();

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

    std::memset(written, 0, sizeof written);
    std::memset(written_chunks, 0, sizeof written_chunks);
    for (int tile = 0; tile < TILE_COUNT; tile++) {
        tile_known[tile] = 0xFFFF;
        tile_present[tile] = 1;  // cleared memory is all slot 0
    }
    vga_mark_all_dirty();
}

// Any register setting: rotate, set/reset, function, bit mask, map mask.
void vga_detail::write_any(uint16_t offset, uint8_t value) {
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
void vga_detail::outportb_other(uint16_t port, uint8_t value) {
    switch (port) {
    case VGA_GRAPHICS_INDEX: graphics_index = value & 0x0F; break;
    case VGA_GRAPHICS_DATA:
        if (graphics_index < sizeof graphics) {
            graphics[graphics_index] = value;
            derive_graphics(graphics_index);
        }
        break;
    case VGA_SEQUENCER_INDEX: sequencer_index = value & 0x07; break;
    case VGA_SEQUENCER_DATA:
        if (sequencer_index < sizeof sequencer) {
            sequencer[sequencer_index] = value;
            derive_sequencer();
        }
        break;
    default: break;  // no other device is emulated
    }
}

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
    return index < sizeof graphics ? graphics[index] : 0;
}

uint8_t vga_sequencer_register(uint8_t index) {
    return index < sizeof sequencer ? sequencer[index] : 0;
}

uint8_t vga_graphics_index() {
    return graphics_index;
}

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
    vga_detail::mark_pixel(uy * PIECES_PER_ROW + ux / VGA_TILE);
}

void vga_xor_pixel(int x, int y, uint8_t colour) {
    if (!on_screen(x, y)) {
        return;
    }
    unsigned ux = (unsigned)x, uy = (unsigned)y;
    uint32_t bit = (0x80u >> (ux & 7)) * 0x01010101u;
    planes[uy * SCREEN_BYTES_PER_ROW + (ux >> 3)] ^= PLANE_WORDS[colour & 15] & bit;
    slots[uy * SCREEN_WIDTH + ux] ^= colour & 15;
    vga_detail::mark_pixel(uy * PIECES_PER_ROW + ux / VGA_TILE);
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

const uint8_t* vga_slots() {
    catch_up_slots();
    return slots;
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

bool vga_take_dirty(uint8_t tiles[VGA_TILES_Y][VGA_TILES_X]) {
    gather_written();
    std::memcpy(tiles, dirty, sizeof dirty);
    std::memset(dirty, 0, sizeof dirty);
    bool was = any_dirty;
    any_dirty = false;
    return was;
}

void vga_mark_all_dirty() {
    std::memset(dirty, 1, sizeof dirty);
    any_dirty = true;
}

// The adapter is in its power-on state before anything runs.
static const bool POWERED_ON = (vga_reset(), true);

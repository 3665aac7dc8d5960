// The emulated adapter. Display memory is one 32-bit word per byte address, byte p holding plane
// p, so a CPU write is a handful of whole-word operations; the masks the registers imply are
// worked out when a register is written. A chunky copy of the shown part (one palette slot per
// pixel) follows every write, and tiles of it are marked for the host to repaint.
#include "platform/vga.h"

#include <cstring>

namespace {

constexpr int SHOWN_BYTES = SCREEN_BYTES_PER_ROW * SCREEN_HEIGHT;  // 38400; the rest is not shown
constexpr int TILE_COUNT = VGA_TILES_X * VGA_TILES_Y;

uint32_t planes[65536];
uint32_t latches;
uint8_t slots[SCREEN_WIDTH * SCREEN_HEIGHT];

uint8_t graphics[9];
uint8_t graphics_index;
uint8_t sequencer[5];
uint8_t sequencer_index;

// Derived from the registers: a plane's byte is FFh where the register's bit for it is set.
uint32_t set_reset_word, enable_word, compare_word, dont_care_word, map_mask_word;
uint32_t bit_mask_word;
int rotate_count, logic_function, write_mode, read_mode, read_shift;

uint8_t palette_registers[16];
uint8_t dac[256][3];
uint8_t shown[16][3];  // what each slot shows now
uint32_t rgba_cache[16];
// Two neighbouring pixels at once: entry a | b << 4 is slot a's colour, then slot b's.
uint64_t rgba_pairs[256];
uint32_t palette_serial;

uint8_t dirty[VGA_TILES_Y][VGA_TILES_X];
bool any_dirty;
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

constexpr uint32_t PLANE_WORDS[16] = {
    plane_word(0), plane_word(1), plane_word(2),  plane_word(3),  plane_word(4),  plane_word(5),
    plane_word(6), plane_word(7), plane_word(8),  plane_word(9),  plane_word(10), plane_word(11),
    plane_word(12), plane_word(13), plane_word(14), plane_word(15)};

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

void mark_tile(int tile_y, int tile_x) {
    dirty[tile_y][tile_x] = 1;
    tile_known[tile_y * VGA_TILES_X + tile_x] = 0;
    any_dirty = true;
}

// The chunky copy of one byte address, after its planes changed.
void refresh_slots(uint16_t offset) {
    if (offset >= SHOWN_BYTES) {
        return;
    }
    uint32_t w = planes[offset];
    uint64_t chunky = SPREAD.entry[w & 0xFF] | SPREAD.entry[(w >> 8) & 0xFF] << 1 |
                      SPREAD.entry[(w >> 16) & 0xFF] << 2 | SPREAD.entry[w >> 24] << 3;
    int y = offset / SCREEN_BYTES_PER_ROW;
    int x = (offset % SCREEN_BYTES_PER_ROW) * 8;
    std::memcpy(&slots[y * SCREEN_WIDTH + x], &chunky, 8);
    mark_tile(y / VGA_TILE, x / VGA_TILE);
}

// Only what the written register implies is worked out again; the bit mask changes for every
// byte of a glyph.
void derive_graphics(int index) {
    switch (index) {
    case 0: set_reset_word = plane_word(graphics[0]); break;
    case 1: enable_word = plane_word(graphics[1]); break;
    case 2: compare_word = plane_word(graphics[2]); break;
    case 3:
        rotate_count = graphics[3] & 7;
        logic_function = (graphics[3] >> 3) & 3;
        break;
    case 4: read_shift = 8 * (graphics[4] & 3); break;
    case 5:
        write_mode = graphics[5] & 3;
        read_mode = (graphics[5] >> 3) & 1;
        break;
    case 7: dont_care_word = plane_word(graphics[7]); break;
    case 8: bit_mask_word = graphics[8] * 0x01010101u; break;
    default: break;
    }
}

void derive_sequencer() {
    map_mask_word = plane_word(sequencer[2]);
}

uint32_t combine(uint32_t data) {
    switch (logic_function) {
    case 1: return data & latches;
    case 2: return data | latches;
    case 3: return data ^ latches;
    default: return data;
    }
}

uint32_t pack_rgba(const uint8_t rgb[3]) {
    auto widen = [](uint8_t v) { return (uint32_t)((v << 2) | (v >> 4)); };
    return widen(rgb[0]) | widen(rgb[1]) << 8 | widen(rgb[2]) << 16 | 0xFF000000u;
}

void refresh_pairs() {
    for (int i = 0; i < 256; i++) {
        rgba_pairs[i] = rgba_cache[i & 15] | (uint64_t)rgba_cache[i >> 4] << 32;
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

// Follows a palette register or DAC change: new colour cache, and the tiles showing a slot whose
// colour is now different marked for repainting.
void palette_changed() {
    uint16_t changed = 0;
    for (int slot = 0; slot < 16; slot++) {
        const uint8_t* colour = dac[palette_registers[slot]];
        if (std::memcmp(shown[slot], colour, 3) != 0) {
            std::memcpy(shown[slot], colour, 3);
            rgba_cache[slot] = pack_rgba(colour);
            changed = (uint16_t)(changed | 1u << slot);
        }
    }
    if (!changed) {
        return;
    }
    palette_serial++;
    refresh_pairs();
    for (int tile = 0; tile < TILE_COUNT; tile++) {
        for (unsigned unknown = changed & ~tile_known[tile]; unknown; unknown &= unknown - 1) {
            int slot = __builtin_ctz(unknown);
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
    for (int index = 0; index < (int)sizeof graphics; index++) {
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
        rgba_cache[slot] = pack_rgba(shown[slot]);
    }
    refresh_pairs();
    palette_serial++;

    for (int tile = 0; tile < TILE_COUNT; tile++) {
        tile_known[tile] = 0xFFFF;
        tile_present[tile] = 1;  // cleared memory is all slot 0
    }
    vga_mark_all_dirty();
}

void outportb(uint16_t port, uint8_t value) {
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

uint8_t vga_read(uint16_t offset) {
    latches = planes[offset];
    if (read_mode == 0) {
        return (uint8_t)(latches >> read_shift);
    }
    // Colour compare: a bit is 1 where every plane that counts matches the compare colour.
    uint32_t differ = (latches ^ compare_word) & dont_care_word;
    differ |= differ >> 16;
    differ |= differ >> 8;
    return (uint8_t)~differ;
}

void vga_write(uint16_t offset, uint8_t value) {
    uint32_t mask = bit_mask_word;
    uint32_t data;
    switch (write_mode) {
    case 0: {
        uint8_t rotated = (uint8_t)((value >> rotate_count) | (value << ((8 - rotate_count) & 7)));
        data = combine((rotated * 0x01010101u & ~enable_word) | (set_reset_word & enable_word));
        break;
    }
    case 1: data = latches; mask = 0xFFFFFFFFu; break;
    case 2: data = combine(plane_word(value)); break;
    default: {
        uint8_t rotated = (uint8_t)((value >> rotate_count) | (value << ((8 - rotate_count) & 7)));
        mask &= rotated * 0x01010101u;
        data = combine(set_reset_word);
        break;
    }
    }
    uint32_t result = (data & mask) | (latches & ~mask);
    planes[offset] = (planes[offset] & ~map_mask_word) | (result & map_mask_word);
    refresh_slots(offset);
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
    mark_tile((int)(uy / VGA_TILE), (int)(ux / VGA_TILE));
}

void vga_xor_pixel(int x, int y, uint8_t colour) {
    if (!on_screen(x, y)) {
        return;
    }
    unsigned ux = (unsigned)x, uy = (unsigned)y;
    uint32_t bit = (0x80u >> (ux & 7)) * 0x01010101u;
    planes[uy * SCREEN_BYTES_PER_ROW + (ux >> 3)] ^= PLANE_WORDS[colour & 15] & bit;
    slots[uy * SCREEN_WIDTH + ux] ^= colour & 15;
    mark_tile((int)(uy / VGA_TILE), (int)(ux / VGA_TILE));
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
    uint32_t colour_word = plane_word(colour);
    uint32_t* row = planes + y * SCREEN_BYTES_PER_ROW;
    int first = x0 / 8, last = x1 / 8;
    uint32_t first_mask = (uint8_t)(0xFF >> (x0 % 8)) * 0x01010101u;
    uint32_t last_mask = (uint8_t)(0xFF << (7 - x1 % 8)) * 0x01010101u;
    if (first == last) {
        first_mask &= last_mask;
    }
    row[first] = (row[first] & ~first_mask) | (colour_word & first_mask);
    for (int b = first + 1; b < last; b++) {
        row[b] = colour_word;
    }
    if (last != first) {
        row[last] = (row[last] & ~last_mask) | (colour_word & last_mask);
    }
    std::memset(slots + y * SCREEN_WIDTH + x0, colour & 15, (size_t)(x1 - x0 + 1));
    for (int tile_x = x0 / VGA_TILE; tile_x <= x1 / VGA_TILE; tile_x++) {
        mark_tile(y / VGA_TILE, tile_x);
    }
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
    return slots;
}

void vga_slot_colours(uint8_t rgb[16][3]) {
    std::memcpy(rgb, shown, sizeof shown);
}

uint32_t vga_palette_serial() {
    return palette_serial;
}

void vga_to_rgba(uint32_t* frame) {
    // Slots are below 16, so OR-ing each byte with the next one's low nibble moved up gives a
    // pair index in every even byte. Frames are little-endian words of red, green, blue, alpha.
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; i += 8) {
        uint64_t w;
        std::memcpy(&w, slots + i, 8);
        w |= w >> 4;
        uint64_t out[4] = {rgba_pairs[w & 0xFF], rgba_pairs[(w >> 16) & 0xFF], rgba_pairs[(w >> 32) & 0xFF],
                           rgba_pairs[(w >> 48) & 0xFF]};
        std::memcpy(frame + i, out, sizeof out);
    }
}

bool vga_take_dirty(uint8_t tiles[VGA_TILES_Y][VGA_TILES_X]) {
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

// The emulated adapter: write mode 0 against a plane-by-plane, bit-by-bit model, latches and read
// map select, the other write and read modes, the glyph writer's register sequence, the palette
// path and its defaults, the chunky copy and the dirty tiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "host/common/shot_png.h"
#include "platform/vga_inspect.h"

namespace {

void graphics_register(uint8_t index, uint8_t value) {
    outportb(VGA_GRAPHICS_INDEX, index);
    outportb(VGA_GRAPHICS_DATA, value);
}

void map_mask(uint8_t value) {
    outportb(VGA_SEQUENCER_INDEX, 2);
    outportb(VGA_SEQUENCER_DATA, value);
}

// Plane p's byte at a byte address of the first scan lines, read pixel by pixel.
uint8_t plane_byte(uint16_t offset, int plane) {
    int y = offset / SCREEN_BYTES_PER_ROW, x = (offset % SCREEN_BYTES_PER_ROW) * 8;
    uint8_t b = 0;
    for (int i = 0; i < 8; i++) {
        b = (uint8_t)(b | ((vga_get_pixel(x + i, y) >> plane) & 1) << (7 - i));
    }
    return b;
}

void paint_byte(uint16_t offset, const uint8_t colours[8]) {
    int y = offset / SCREEN_BYTES_PER_ROW, x = (offset % SCREEN_BYTES_PER_ROW) * 8;
    for (int i = 0; i < 8; i++) {
        vga_put_pixel(x + i, y, colours[i]);
    }
}

bool bit(unsigned v, int n) {
    return (v >> n) & 1;
}

TEST(VgaWriteMode0, EveryCombinationAgreesWithAPerPixelModel) {
    const uint8_t SCREEN[8] = {0, 1, 2, 4, 8, 15, 6, 9};   // at the written address
    const uint8_t LATCHED[8] = {15, 3, 12, 5, 10, 0, 7, 14};  // at the address read first
    const uint16_t TARGET = 80 * 3 + 5, SOURCE = 80 * 7 + 20;
    const uint8_t VALUES[] = {0x00, 0xFF, 0x96};
    const uint8_t ENABLES[] = {0x0, 0xF, 0x5};
    const uint8_t SET_RESETS[] = {0x0, 0xF, 0xA};
    const uint8_t BIT_MASKS[] = {0xFF, 0x00, 0x5A};
    const uint8_t MAP_MASKS[] = {0xF, 0x0, 0x6};
    for (int function = 0; function < 4; function++)
    for (int rotate : {0, 3})
    for (uint8_t esr : ENABLES)
    for (uint8_t sr : SET_RESETS)
    for (uint8_t bm : BIT_MASKS)
    for (uint8_t mm : MAP_MASKS)
    for (uint8_t value : VALUES) {
        vga_reset();
        paint_byte(TARGET, SCREEN);
        paint_byte(SOURCE, LATCHED);
        graphics_register(0, sr);
        graphics_register(1, esr);
        graphics_register(3, (uint8_t)(function << 3 | rotate));
        graphics_register(8, bm);
        map_mask(mm);
        vga_read(SOURCE);
        vga_write(TARGET, value);
        for (int x = 0; x < 8; x++) {
            int b = 7 - x;  // bit of pixel x in its byte
            uint8_t want = 0;
            for (int p = 0; p < 4; p++) {
                bool cpu = bit(value, (b + rotate) % 8);  // rotated right by the count
                bool source = bit(esr, p) ? bit(sr, p) : cpu;
                bool latch = bit(LATCHED[x], p);
                bool combined = function == 0 ? source
                              : function == 1 ? (source && latch)
                              : function == 2 ? (source || latch)
                                              : (source != latch);
                bool masked = bit(bm, b) ? combined : latch;
                bool result = bit(mm, p) ? masked : bit(SCREEN[x], p);
                want = (uint8_t)(want | result << p);
            }
            int px = (TARGET % 80) * 8 + x, py = TARGET / 80;
            ASSERT_EQ(vga_get_pixel(px, py), want)
                << "function " << function << " rotate " << rotate << " esr " << (int)esr << " sr "
                << (int)sr << " mask " << (int)bm << " map " << (int)mm << " value " << (int)value
                << " pixel " << x;
            ASSERT_EQ(vga_slots()[py * SCREEN_WIDTH + px], want) << "chunky copy out of step";
        }
    }
}

TEST(VgaRead, LoadsAllFourLatchesAndReturnsTheSelectedPlane) {
    vga_reset();
    const uint8_t COLOURS[8] = {1, 2, 4, 8, 3, 12, 15, 0};
    paint_byte(100, COLOURS);
    for (int plane = 0; plane < 4; plane++) {
        graphics_register(4, (uint8_t)plane);
        EXPECT_EQ(vga_read(100), plane_byte(100, plane)) << "plane " << plane;
    }
    // Bit mask 0 writes the latches back unchanged: after one read, every plane of another byte
    // becomes the byte read, whatever the read map select and the CPU data.
    graphics_register(4, 2);
    graphics_register(8, 0x00);
    vga_read(100);
    vga_write(3000, 0x5A);
    for (int plane = 0; plane < 4; plane++) {
        EXPECT_EQ(plane_byte(3000, plane), plane_byte(100, plane)) << "plane " << plane;
    }
}

TEST(VgaOtherModes, WriteModesOneToThreeAndColourCompare) {
    const uint8_t COLOURS[8] = {1, 2, 4, 8, 3, 12, 15, 0};
    // Write mode 1 copies the latches into the planes the map mask enables.
    vga_reset();
    paint_byte(10, COLOURS);
    graphics_register(5, 0x01);
    map_mask(0x5);
    vga_read(10);
    vga_write(20, 0x00);
    for (int plane = 0; plane < 4; plane++) {
        EXPECT_EQ(plane_byte(20, plane), (plane == 0 || plane == 2) ? plane_byte(10, plane) : 0) << plane;
    }
    // Write mode 2: the CPU byte's low four bits are the colour, the bit mask picks the pixels.
    vga_reset();
    paint_byte(10, COLOURS);
    graphics_register(5, 0x02);
    graphics_register(8, 0xF0);
    vga_read(10);
    vga_write(10, 0x09);
    for (int x = 0; x < 8; x++) {
        EXPECT_EQ(vga_get_pixel(10 * 8 + x, 0), x < 4 ? 9 : COLOURS[x]) << "mode 2 pixel " << x;
    }
    // Write mode 3: set/reset is the colour, the rotated CPU byte ANDed with the bit mask picks.
    vga_reset();
    paint_byte(10, COLOURS);
    graphics_register(5, 0x03);
    graphics_register(0, 0x6);
    graphics_register(3, 0x01);  // rotate right by one
    graphics_register(8, 0x3C);
    vga_read(10);
    vga_write(10, 0xF0);  // rotated: 0x78, with the mask: 0x38, pixels 2 to 4
    for (int x = 0; x < 8; x++) {
        EXPECT_EQ(vga_get_pixel(10 * 8 + x, 0), (x >= 2 && x <= 4) ? 6 : COLOURS[x]) << "mode 3 pixel " << x;
    }
    // Read mode 1: a bit is set where the pixel matches the compare colour on the planes that count.
    vga_reset();
    paint_byte(10, COLOURS);
    graphics_register(5, 0x08);
    const struct {
        uint8_t compare, care, want;
    } compares[] = {
        {3, 0xF, 0x08},  // pixel 4 only
        {0, 0xF, 0x01},  // pixel 7
        {15, 0xF, 0x02},
        {1, 0x1, 0x8A},  // plane 0 alone: colours 1, 3, 15
        {0, 0x0, 0xFF},  // nothing counts: every pixel matches
    };
    for (const auto& c : compares) {
        graphics_register(2, c.compare);
        graphics_register(7, c.care);
        EXPECT_EQ(vga_read(10), c.want) << "compare " << (int)c.compare << " care " << (int)c.care;
    }
}

// The glyph writer's register sequence: set/reset colour, all planes, a logical function, then
// per row four bit masks each followed by a read and a write of the same byte.
void glyph_sequence(int x, int y, const uint8_t* cell, uint8_t colour, uint8_t function_select) {
    graphics_register(3, function_select);
    map_mask(0x0F);
    graphics_register(0, colour);
    graphics_register(1, 0x0F);
    outportb(VGA_GRAPHICS_INDEX, 8);
    uint16_t p = (uint16_t)(80 * y + x / 8);
    int s = 8 - x % 8;
    for (int r = 0; r < 12; r++) {
        uint16_t v = (uint16_t)(cell[2 * r] << s), w = (uint16_t)(cell[2 * r + 1] << s);
        const uint8_t masks[4] = {(uint8_t)(v >> 8), (uint8_t)v, (uint8_t)(w >> 8), (uint8_t)w};
        const uint16_t offsets[4] = {p, (uint16_t)(p + 1), (uint16_t)(p + 1), (uint16_t)(p + 2)};
        for (int k = 0; k < 4; k++) {
            outportb(VGA_GRAPHICS_DATA, masks[k]);
            vga_write(offsets[k], vga_read(offsets[k]));
        }
        p = (uint16_t)(p + 80);
    }
    outportb(VGA_GRAPHICS_DATA, 0xFF);
    graphics_register(1, 0x00);
    graphics_register(3, 0x00);
}

TEST(VgaGlyphSequence, SetsExactlyTheCellPixelsAtEveryAlignmentInEveryMode) {
    uint8_t cell[24];
    for (int i = 0; i < 24; i++) {
        cell[i] = (uint8_t)(0x9D * (i + 1) ^ (i * 37));
    }
    cell[0] = 0xFF;
    cell[1] = 0x81;
    const struct {
        uint8_t select;
        int op;  // 0 replace, 1 xor, 2 or, 3 and
    } modes[] = {{0x00, 0}, {0x18, 1}, {0x10, 2}, {0x08, 3}};
    for (const auto& mode : modes) {
        for (int x = 96; x < 104; x++) {
            vga_reset();
            std::mt19937 random(1234);
            for (int yy = 40; yy < 60; yy++) {
                for (int xx = 80; xx < 130; xx++) {
                    vga_put_pixel(xx, yy, (uint8_t)(random() & 15));
                }
            }
            std::vector<uint8_t> before(vga_slots(), vga_slots() + SCREEN_WIDTH * SCREEN_HEIGHT);
            const uint8_t colour = 0xA;
            glyph_sequence(x, 44, cell, colour, mode.select);
            for (int yy = 40; yy < 60; yy++) {
                for (int xx = 80; xx < 130; xx++) {
                    int cx = xx - x, cy = yy - 44;
                    bool set = cx >= 0 && cx < 16 && cy >= 0 && cy < 12 &&
                               ((cell[2 * cy + cx / 8] << (cx % 8)) & 0x80);
                    uint8_t old = before[yy * SCREEN_WIDTH + xx];
                    uint8_t want = !set ? old
                                 : mode.op == 0 ? colour
                                 : mode.op == 1 ? (uint8_t)(old ^ colour)
                                 : mode.op == 2 ? (uint8_t)(old | colour)
                                                : (uint8_t)(old & colour);
                    ASSERT_EQ(vga_get_pixel(xx, yy), want) << "mode " << mode.op << " x " << x << " at " << xx << "," << yy;
                }
            }
            EXPECT_EQ(vga_graphics_register(8), 0xFF);
            EXPECT_EQ(vga_graphics_register(1), 0x00);
            EXPECT_EQ(vga_graphics_register(3), 0x00);
            EXPECT_EQ(vga_graphics_index(), 3);
        }
    }
}

// Everything a reader of the adapter can see, for comparing two moments.
struct adapter_view {
    std::vector<uint8_t> registers, palette, slots, tiles;
    uint8_t latched_planes[4];
};

adapter_view look_at_adapter() {
    adapter_view v;
    for (uint8_t i = 0; i < 16; i++) {
        v.registers.push_back(vga_graphics_register(i));
        v.registers.push_back(vga_sequencer_register(i));
    }
    v.registers.push_back(vga_graphics_index());
    v.registers.push_back(inportb(VGA_SEQUENCER_INDEX));
    for (int i = 0; i < 16; i++) {
        v.palette.push_back(vga_palette_register((uint8_t)i));
    }
    for (int i = 0; i < 256; i++) {
        uint8_t r, g, b;
        vga_get_dac((uint8_t)i, &r, &g, &b);
        v.palette.insert(v.palette.end(), {r, g, b});
    }
    v.slots.assign(vga_slots(), vga_slots() + SCREEN_WIDTH * SCREEN_HEIGHT);
    uint8_t tiles[VGA_TILES_Y][VGA_TILES_X];
    v.tiles.push_back(vga_take_dirty(tiles));
    v.tiles.insert(v.tiles.end(), &tiles[0][0], &tiles[0][0] + sizeof tiles);
    // The latches, through write mode 1 (latches to memory) at a byte no one else uses.
    outportb(VGA_GRAPHICS_INDEX, GC_MODE);
    outportb(VGA_GRAPHICS_DATA, 1);
    vga_write(60000, 0);
    outportb(VGA_GRAPHICS_DATA, 0);
    for (uint8_t p = 0; p < 4; p++) {
        outportb(VGA_GRAPHICS_INDEX, GC_READ_MAP_SELECT);
        outportb(VGA_GRAPHICS_DATA, p);
        v.latched_planes[p] = vga_read(60000);
    }
    outportb(VGA_GRAPHICS_DATA, 0);
    outportb(VGA_GRAPHICS_INDEX, (uint8_t)v.registers[32]);
    return v;
}

void disturb_adapter() {
    graphics_register(GC_SET_RESET, 7);
    graphics_register(GC_MODE, 3);
    graphics_register(GC_BIT_MASK, 0x11);
    map_mask(0x3);
    vga_set_palette_register(3, 0x2A);
    vga_set_dac(0, 9, 9, 9);
    vga_set_dac(200, 1, 2, 3);
    vga_put_pixel(5, 5, 12);
    vga_write(50000, 0x77);
    vga_read(1234);
    outportb(VGA_SEQUENCER_INDEX, SEQ_MEMORY_MODE);
}

// A second power-on leaves the adapter as the first did, whatever happened in between: every
// register, the latches, palette and DAC, memory and the tiles waiting for the host.
TEST(VgaPowerOn, ASecondPowerOnEqualsTheFirst) {
    vga_power_on();
    adapter_view first = look_at_adapter();
    disturb_adapter();
    vga_power_on();
    adapter_view second = look_at_adapter();
    EXPECT_EQ(second.registers, first.registers);
    EXPECT_EQ(second.palette, first.palette);
    EXPECT_EQ(second.slots, first.slots);
    EXPECT_EQ(second.tiles, first.tiles);
    EXPECT_EQ(std::memcmp(second.latched_planes, first.latched_planes, 4), 0);
    EXPECT_EQ(first.tiles[0], 1) << "every tile waits to be painted";
    EXPECT_EQ(std::count(first.tiles.begin() + 1, first.tiles.end(), 1), VGA_TILES_X * VGA_TILES_Y);
}

TEST(VgaPowerOn, RestoresThePowerOnState) {
    disturb_adapter();
    vga_reset();  // the older name does the same
    const uint8_t GRAPHICS_DEFAULTS[9] = {0, 0, 0, 0, 0, 0, 0x05, 0x0F, 0xFF};
    for (uint8_t i = 0; i < 9; i++) {
        EXPECT_EQ(vga_graphics_register(i), GRAPHICS_DEFAULTS[i]) << "graphics register " << (int)i;
    }
    EXPECT_EQ(vga_sequencer_register(2), 0x0F);
    EXPECT_EQ(vga_get_pixel(5, 5), 0);
    EXPECT_EQ(vga_read(50000), 0);
    const uint8_t PALETTE[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    for (uint8_t slot = 0; slot < 16; slot++) {
        EXPECT_EQ(vga_palette_register(slot), PALETTE[slot]) << "slot " << (int)slot;
    }
    // The index ports read back, and reading the data port gives the indexed register.
    outportb(VGA_GRAPHICS_INDEX, 7);
    EXPECT_EQ(inportb(VGA_GRAPHICS_INDEX), 7);
    EXPECT_EQ(inportb(VGA_GRAPHICS_DATA), 0x0F);
}

TEST(VgaPalette, StandardColoursThroughRegistersAndDac) {
    vga_reset();
    // The colours of the 16 slots as they power on.
    const uint8_t STANDARD[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
        {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
    };
    uint8_t shown[16][3];
    vga_slot_colours(shown);
    EXPECT_EQ(0, std::memcmp(shown, STANDARD, sizeof shown));
    // Every one of the 64 EGA entries: the low three bits give two thirds, the high three one third.
    for (int i = 0; i < 64; i++) {
        uint8_t r, g, b;
        vga_get_dac((uint8_t)i, &r, &g, &b);
        EXPECT_EQ(r, (i & 4 ? 42 : 0) + (i & 32 ? 21 : 0)) << i;
        EXPECT_EQ(g, (i & 2 ? 42 : 0) + (i & 16 ? 21 : 0)) << i;
        EXPECT_EQ(b, (i & 1 ? 42 : 0) + (i & 8 ? 21 : 0)) << i;
    }
    // Components keep six bits; a slot follows its register to another entry.
    vga_set_dac(200, 0xFF, 0x40, 0x3F);
    uint8_t r, g, b;
    vga_get_dac(200, &r, &g, &b);
    EXPECT_EQ(r, 0x3F);
    EXPECT_EQ(g, 0x00);
    EXPECT_EQ(b, 0x3F);
    vga_set_palette_register(1, 0x3C);
    vga_slot_colours(shown);
    EXPECT_EQ(0, std::memcmp(shown[1], STANDARD[12], 3));
}

TEST(VgaPalette, SerialChangesOnlyWhenASlotsColourChanges) {
    const struct {
        const char* what;
        void (*change)();
        bool changes;
    } cases[] = {
        {"DAC entry a slot shows", [] { vga_set_dac(0x3F, 1, 2, 3); }, true},
        {"DAC entry set to the colour it has", [] { vga_set_dac(0x14, 42, 21, 0); }, false},
        {"DAC entry no slot shows", [] { vga_set_dac(0x06, 1, 2, 3); }, false},
        {"palette register to another colour", [] { vga_set_palette_register(6, 0x06); }, true},
        {"palette register past six bits, entry 0 again", [] { vga_set_palette_register(0, 0x40); }, false},
    };
    for (const auto& c : cases) {
        vga_reset();
        uint32_t before = vga_palette_serial();
        c.change();
        EXPECT_EQ(vga_palette_serial() != before, c.changes) << c.what;
    }
}

struct tile_set {
    uint8_t tiles[VGA_TILES_Y][VGA_TILES_X];
    int count() const {
        int n = 0;
        for (const auto& row : tiles) {
            for (uint8_t t : row) {
                n += t != 0;
            }
        }
        return n;
    }
};

tile_set take() {
    tile_set t;
    vga_take_dirty(t.tiles);
    return t;
}

TEST(VgaDirty, WritesMarkTheirTilesOnly) {
    vga_reset();
    tile_set all;
    EXPECT_TRUE(vga_take_dirty(all.tiles)) << "a reset repaints everything";
    EXPECT_EQ(all.count(), VGA_TILES_X * VGA_TILES_Y);
    tile_set none;
    EXPECT_FALSE(vga_take_dirty(none.tiles));
    EXPECT_EQ(none.count(), 0);

    const struct {
        uint16_t offset;
        int tile_x, tile_y;  // -1: no tile, the address is not shown
    } writes[] = {
        {0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {79, 39, 0}, {80 * 15 + 3, 1, 0}, {80 * 16, 0, 1},
        {38399, 39, 29}, {38400, -1, -1}, {65535, -1, -1},
    };
    for (const auto& w : writes) {
        std::vector<uint8_t> before(vga_slots(), vga_slots() + SCREEN_WIDTH * SCREEN_HEIGHT);
        vga_write(w.offset, 0xFF);
        tile_set t = take();
        if (w.tile_x < 0) {
            EXPECT_EQ(t.count(), 0) << w.offset;
            EXPECT_EQ(0, std::memcmp(before.data(), vga_slots(), before.size())) << w.offset;
            EXPECT_EQ(vga_read(w.offset), 0xFF) << "the address exists though it is not shown";
        } else {
            EXPECT_EQ(t.count(), 1) << w.offset;
            EXPECT_EQ(t.tiles[w.tile_y][w.tile_x], 1) << w.offset;
        }
    }
    vga_put_pixel(639, 479, 3);
    tile_set t = take();
    EXPECT_EQ(t.count(), 1);
    EXPECT_EQ(t.tiles[29][39], 1);
    vga_fill_span(40, -5000, 40, 2);  // tiles 0 to 2 of tile row 2
    t = take();
    EXPECT_EQ(t.count(), 3);
    EXPECT_EQ(t.tiles[2][0] + t.tiles[2][1] + t.tiles[2][2], 3);
    vga_mark_all_dirty();
    EXPECT_EQ(take().count(), VGA_TILES_X * VGA_TILES_Y);
}

TEST(VgaDirty, PaletteChangeMarksTheTilesShowingTheSlot) {
    vga_reset();
    vga_put_pixel(5, 5, 9);          // tile (0, 0)
    vga_put_pixel(300, 200, 9);      // tile (18, 12)
    vga_put_pixel(639, 479, 9);      // tile (39, 29)
    vga_put_pixel(100, 100, 10);     // another slot, tile (6, 6)
    take();
    vga_set_dac(0x39, 0, 0, 0);
    tile_set t = take();
    EXPECT_EQ(t.count(), 3);
    for (uint8_t mark : {t.tiles[0][0], t.tiles[12][18], t.tiles[29][39]}) {
        EXPECT_EQ(mark, VGA_TILE_RECOLOURED) << "only recoloured: the tile shows the same slots";
    }

    // A tile whose only pixel of the slot has been painted over is left alone.
    vga_put_pixel(300, 200, 0);
    take();
    vga_set_palette_register(9, 0x01);
    t = take();
    EXPECT_EQ(t.count(), 2);
    EXPECT_EQ(t.tiles[0][0] + t.tiles[29][39], 2 * VGA_TILE_RECOLOURED);

    // A change that shows no new colour marks nothing.
    vga_set_palette_register(9, 0x01);
    EXPECT_EQ(take().count(), 0);

    // A tile found without the slot gets it later: the next change finds it there.
    vga_put_pixel(101, 100, 9);
    take();
    vga_set_palette_register(9, 0x09);
    t = take();
    EXPECT_EQ(t.count(), 3);
    EXPECT_EQ(t.tiles[0][0] + t.tiles[29][39] + t.tiles[6][6], 3 * VGA_TILE_RECOLOURED);

    // Slot 9 put by a CPU write and the palette changed at once, no one having read the screen in
    // between: the tile is found all the same.
    graphics_register(0, 9);
    graphics_register(1, 0x0F);
    graphics_register(8, 0x01);
    vga_read(80 * 400 + 50);  // tile (25, 25)
    vga_write(80 * 400 + 50, 0);
    graphics_register(1, 0x00);
    graphics_register(8, 0xFF);
    take();
    vga_set_palette_register(9, 0x02);
    t = take();
    EXPECT_EQ(t.count(), 4);
    EXPECT_EQ(t.tiles[25][25], VGA_TILE_RECOLOURED);

    // Drawn in and recoloured before the host looks: both reasons, so the host compares again.
    vga_put_pixel(5, 6, 9);
    vga_set_palette_register(9, 0x03);
    t = take();
    EXPECT_EQ(t.tiles[0][0], VGA_TILE_WRITTEN | VGA_TILE_RECOLOURED);
    EXPECT_EQ(t.tiles[29][39], VGA_TILE_RECOLOURED);
}

// Pixels where the chunky copy and the planes disagree.
int shadow_mismatches() {
    const uint8_t* slots = vga_slots();
    int mismatches = 0;
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            mismatches += slots[y * SCREEN_WIDTH + x] != vga_get_pixel(x, y);
        }
    }
    return mismatches;
}

// The copy is read now and then in the middle, as hosts and palette changes read it, and must be
// right each time: CPU writes leave it behind and it catches up when read.
TEST(VgaShadow, StaysInStepWithThePlanesThroughAnyMixOfWrites) {
    vga_reset();
    std::mt19937 random(99);
    uint8_t tiles[VGA_TILES_Y][VGA_TILES_X];
    for (int i = 0; i < 5000; i++) {
        if (i % 625 == 0) {
            ASSERT_EQ(shadow_mismatches(), 0) << "after " << i << " steps";
        }
        switch (random() % 10) {
        case 0: graphics_register((uint8_t)(random() % 9), (uint8_t)random()); break;
        case 1: map_mask((uint8_t)random()); break;
        case 2: vga_read((uint16_t)(random() % 38400)); break;
        case 3: vga_put_pixel((int)(random() % 700) - 30, (int)(random() % 520) - 20, (uint8_t)random()); break;
        case 4: vga_xor_pixel((int)(random() % 640), (int)(random() % 480), (uint8_t)random()); break;
        case 5: vga_set_palette_register((uint8_t)(random() % 16), (uint8_t)random()); break;
        case 6: vga_fill_span((int)(random() % 480), (int)(random() % 700) - 30, (int)(random() % 700) - 30, (uint8_t)random()); break;
        case 7: vga_take_dirty(tiles); break;
        default: vga_write((uint16_t)random(), (uint8_t)random()); break;
        }
    }
    vga_fill_span(10, 700, -3, 11);
    EXPECT_EQ(shadow_mismatches(), 0);
    const uint8_t* slots = vga_slots();
    int lit = 0;
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; i++) {
        lit += slots[i] != 0;
    }
    EXPECT_GT(lit, 640) << "the mix drew something";
    for (int x = 0; x < SCREEN_WIDTH; x++) {
        ASSERT_EQ(vga_get_pixel(x, 10), 11) << "the span reaches both edges, x " << x;
    }
}

TEST(VgaPixels, OffScreenAccessIsIgnored) {
    vga_reset();
    const struct {
        int x, y;
    } outside[] = {{-1, 0}, {640, 0}, {0, -1}, {0, 480}, {-32768, 32767}, {100000, 5}};
    for (const auto& p : outside) {
        vga_put_pixel(p.x, p.y, 15);
        vga_xor_pixel(p.x, p.y, 15);
        vga_fill_span(p.y, p.x, p.x, 15);
        EXPECT_EQ(vga_get_pixel(p.x, p.y), 0);
    }
    for (uint32_t offset = 38400; offset < 65536; offset += 997) {
        ASSERT_EQ(vga_read((uint16_t)offset), 0) << "nothing leaks into the memory below the screen";
    }
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; i++) {
        ASSERT_EQ(vga_slots()[i], 0);
    }
}

// Every 6-bit value widens to the nearest of v * 255 / 63 (never a tie: 170 v is even, 21 odd),
// in order, from 0 to 255; the sixth bit's neighbours above are ignored as the DAC ignores them.
TEST(VgaPresent, DacWideningRoundsEverySixBitValue) {
    for (int v = 0; v < 64; v++) {
        int nearest = (int)std::lround(v * 255.0 / 63.0);
        EXPECT_EQ(vga_widen_dac((uint8_t)v), nearest) << v;
        EXPECT_LE(std::abs(vga_widen_dac((uint8_t)v) * 63 - v * 255), 31) << v;
        EXPECT_EQ(vga_widen_dac((uint8_t)(v | 0xC0)), vga_widen_dac((uint8_t)v)) << v;
        if (v > 0) {
            EXPECT_GT(vga_widen_dac((uint8_t)v), vga_widen_dac((uint8_t)(v - 1))) << v;
        }
    }
    EXPECT_EQ(vga_widen_dac(0), 0);
    EXPECT_EQ(vga_widen_dac(21), 85);
    EXPECT_EQ(vga_widen_dac(42), 170);
    EXPECT_EQ(vga_widen_dac(63), 255);
}

// What a host shows: each slot's DAC colour through its palette register, widened; shots take
// the same colours.
TEST(VgaPresent, SlotColoursWidenedAsShotsTakeThem) {
    vga_reset();
    for (int v = 0; v < 64; v++) {
        vga_set_dac(0x3F, (uint8_t)v, (uint8_t)(63 - v), (uint8_t)(v / 2));
        uint8_t six[16][3], eight[16][3], shot[16][3];
        vga_slot_colours(six);
        vga_slot_colours_8bit(eight);
        shot_palette(six, shot);
        EXPECT_EQ(eight[15][0], vga_widen_dac((uint8_t)v)) << v;
        EXPECT_EQ(eight[15][1], vga_widen_dac((uint8_t)(63 - v))) << v;
        EXPECT_EQ(eight[15][2], vga_widen_dac((uint8_t)(v / 2))) << v;
        EXPECT_EQ(std::memcmp(eight, shot, sizeof eight), 0) << v;
        // Slot 6 is brown, palette register 14h: 42, 21, 0.
        EXPECT_EQ(eight[6][0], 170);
        EXPECT_EQ(eight[6][1], 85);
        EXPECT_EQ(eight[6][2], 0);
    }
}

}  // namespace

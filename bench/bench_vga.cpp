// What the emulated adapter and the kernel cost per frame: presenting the whole screen, a
// full-screen fill, a thousand lines, a palette change's tile marking and latched writes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/graphics.h"
#include "platform/vga_inspect.h"

namespace {

// Keeps the read of a slot, so what drew it cannot be left out; by copy, since the library
// wants a value it may change (a read-only one is deprecated).
void keep(uint8_t slot) {
    benchmark::DoNotOptimize(slot);
}

void start() {
    int16_t driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
}

// Every tile full of many slots, but slot 2, the pulsing one, only in twelve small squares
// like the hour marks: a palette change of slot 2 has to look through every tile to find them.
void busy_screen() {
    std::mt19937 random(42);
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            uint8_t slot = (uint8_t)(random() & 15);
            vga_put_pixel(x, y, slot == 2 ? 3 : slot);
        }
    }
    setfillstyle(SOLID_FILL, 2);
    for (int mark = 0; mark < 12; mark++) {
        int x = 120 + 36 * mark, y = 40 + 30 * mark;
        bar((int16_t)(x - 4), (int16_t)(y - 4), (int16_t)(x + 4), (int16_t)(y + 4));
    }
}

void BM_FullScreenBar(benchmark::State& state) {
    start();
    int16_t colour = 0;
    for (auto _ : state) {
        setfillstyle(SOLID_FILL, colour);
        bar(0, 0, 639, 479);
        colour = (int16_t)((colour + 1) & 15);
        keep(vga_slots()[1000]);
    }
}
BENCHMARK(BM_FullScreenBar)->Unit(benchmark::kMicrosecond);

// A thousand lines of every slope and length, in copy mode and in XOR mode.
void BM_ThousandLines(benchmark::State& state) {
    start();
    setwritemode(state.range(0) ? XOR_PUT : COPY_PUT);
    std::mt19937 random(7);
    std::vector<int16_t> ends(4000);
    for (size_t i = 0; i < ends.size(); i += 2) {
        ends[i] = (int16_t)(random() % 640);
        ends[i + 1] = (int16_t)(random() % 480);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < ends.size(); i += 4) {
            line(ends[i], ends[i + 1], ends[i + 2], ends[i + 3]);
        }
        keep(vga_slots()[1000]);
    }
}
BENCHMARK(BM_ThousandLines)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The colour pulse's case: a busy screen whose tiles are known, then one DAC entry a slot shows
// changes. With argument 1 a second hand is drawn and erased first, so its tiles are looked
// through again; the time includes the two lines.
void BM_PaletteChangeSteady(benchmark::State& state) {
    start();
    busy_screen();
    setrgbpalette(2, 0, 10, 0);
    setwritemode(XOR_PUT);
    setcolor(4);
    uint8_t tiles[VGA_TILES_Y][VGA_TILES_X];
    int16_t green = 10;
    bool hand = state.range(0) != 0;
    for (auto _ : state) {
        if (hand) {
            line(319, 239, 449, 52);
            line(319, 239, 449, 52);
        }
        green = (int16_t)(green == 60 ? 10 : green + 1);
        setrgbpalette(2, 0, green, 0);
        benchmark::DoNotOptimize(vga_take_dirty(tiles));
    }
}
BENCHMARK(BM_PaletteChangeSteady)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The worst case: every tile written since the last change, so every tile's slots are found
// again from the chunky copy.
void BM_PaletteChangeAfterFullRedraw(benchmark::State& state) {
    start();
    busy_screen();
    uint8_t tiles[VGA_TILES_Y][VGA_TILES_X];
    int16_t green = 10;
    for (auto _ : state) {
        state.PauseTiming();
        vga_mark_all_dirty();
        for (int ty = 0; ty < VGA_TILES_Y; ty++) {
            for (int tx = 0; tx < VGA_TILES_X; tx++) {
                vga_xor_pixel(tx * VGA_TILE, ty * VGA_TILE, 0);  // touches the tile, changes nothing
            }
        }
        state.ResumeTiming();
        green = (int16_t)(green == 60 ? 10 : green + 1);
        setrgbpalette(2, 0, green, 0);
        benchmark::DoNotOptimize(vga_take_dirty(tiles));
    }
}
BENCHMARK(BM_PaletteChangeAfterFullRedraw)->Unit(benchmark::kMicrosecond);

// The glyph writer's inner work: four bit-mask writes and latched read-write pairs per row.
void BM_LatchedGlyphRows(benchmark::State& state) {
    start();
    outportb(VGA_GRAPHICS_INDEX, 1);
    outportb(VGA_GRAPHICS_DATA, 0x0F);
    outportb(VGA_GRAPHICS_INDEX, 8);
    uint16_t p = 80 * 100 + 10;
    for (auto _ : state) {
        for (int row = 0; row < 12; row++) {
            for (int k = 0; k < 4; k++) {
                outportb(VGA_GRAPHICS_DATA, (uint8_t)(0x3C + k));
                uint16_t at = (uint16_t)(p + row * 80 + (k + 1) / 2);
                vga_write(at, vga_read(at));
            }
        }
        keep(vga_slots()[8000]);
    }
    state.SetItemsProcessed(state.iterations() * 12);
}
BENCHMARK(BM_LatchedGlyphRows);

}  // namespace

// What each user action costs in drawing, per call: the year page whole and numbers only, one
// clock update with and without a new second, the clock face, one glyph cell and the world map.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "calendar/menu_bar.h"
#include "calendar/year_page.h"
#include "clock/clock_face.h"
#include "clock_view.h"
#include "clock/clock_tick.h"
#include "clock/palette.h"
#include "platform/civil_date.h"
#include "platform/device_inputs.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "platform/host_interface.h"
#include "platform/vga_inspect.h"
#include "render/glyph_writer.h"
#include "render/input.h"
#include "render/screen.h"
#include "render/world_map.h"

namespace {

// Keeps the read of a slot, so what drew it cannot be left out; by copy, since the library
// wants a value it may change (a read-only one is deprecated).
void keep(uint8_t slot) {
    benchmark::DoNotOptimize(slot);
}

void start_calendar() {
    int16_t driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    set_view_palette(1);
    fill_menu_hotspots();
}

// The changing year is the argument; 1901 and 2049 carry lunar labels, 9999 has none.
void BM_YearPageFull(benchmark::State& state) {
    start_calendar();
    int16_t year = (int16_t)state.range(0);
    for (auto _ : state) {
        draw_year_page(year, 1);
        keep(vga_slots()[SCREEN_WIDTH * 100 + 100]);
    }
}
BENCHMARK(BM_YearPageFull)->Arg(1901)->Arg(2049)->Arg(9999)->Unit(benchmark::kMicrosecond);

// A step to another year on a page already drawn: day areas cleared, numbers and labels again.
void BM_YearPageNumbers(benchmark::State& state) {
    start_calendar();
    int16_t year = (int16_t)state.range(0);
    draw_year_page(year, 1);
    for (auto _ : state) {
        draw_year_page(year, 0);
        keep(vga_slots()[SCREEN_WIDTH * 100 + 100]);
    }
}
BENCHMARK(BM_YearPageNumbers)->Arg(1901)->Arg(2049)->Arg(9999)->Unit(benchmark::kMicrosecond);

// ---- The clock on a clock the benchmark sets ---------------------------------------------------

// Hundredths since midnight of 15 June 2024. The benchmarks keep within 10:01:00 to 10:58:00, far
// from the time signal's seconds, and count any tone that starts all the same.
int clock_hundredths;
int tones_started;

void bench_poll(void*) {}
void bench_read_clock(void*, host_clock_reading* r) {
    int t = clock_hundredths;
    *r = host_clock_reading{2024, 6, 15, (uint8_t)(t / 360000), (uint8_t)(t / 6000 % 60),
                            (uint8_t)(t / 100 % 60), (uint8_t)(t % 100)};
}
void bench_tone_start(void*, uint16_t) {
    tones_started++;
}
void bench_tone_stop(void*) {}
void bench_wait(void*, uint16_t ms) {
    clock_hundredths += ms / 10;
}
void bench_wait_for_key(void*) {
    throw host_stop{1};
}
const platform_host BENCH_HOST = {nullptr, bench_poll, bench_read_clock, bench_tone_start,
                                  bench_tone_stop, bench_wait, bench_wait_for_key};

constexpr int FIRST_TIME = ((10 * 60 + 1) * 60) * 100 + 50;  // 10:01:00.50
constexpr int LAST_TIME = ((10 * 60 + 58) * 60) * 100;        // 10:58:00.00

// As the program enters the clock view, then the first update that draws everything.
void start_clock() {
    devices_power_on();
    platform_use_host(&BENCH_HOST);
    clock_hundredths = FIRST_TIME;
    tones_started = 0;
    enter_clock_view();
    clock_tick(0);
}

void finish_clock(benchmark::State& state) {
    platform_use_host(nullptr);
    if (tones_started != 0) {
        state.SkipWithError("a tone started: the clock reached the time signal");
    }
}

// Each call finds a new second: 1.2 s later each time, so the seconds run on, the minute hand
// and hour hand move every fifth second or so, and the colour pulse steps every time.
void BM_ClockTickNewSecond(benchmark::State& state) {
    start_clock();
    for (auto _ : state) {
        clock_hundredths += 120;
        if (clock_hundredths > LAST_TIME) {
            clock_hundredths = FIRST_TIME;
        }
        clock_tick(0);
    }
    keep(vga_slots()[SCREEN_WIDTH * 239 + 319]);
    finish_clock(state);
}
BENCHMARK(BM_ClockTickNewSecond)->Unit(benchmark::kMicrosecond);

// Polls inside one second: the argument is the hundredths between calls, 0 (the clock has not
// moved, nothing changes) or 20 (the colour pulse steps on each call).
void BM_ClockTickSameSecond(benchmark::State& state) {
    start_clock();
    int second_start = clock_hundredths - clock_hundredths % 100;
    int step = (int)state.range(0);
    for (auto _ : state) {
        clock_hundredths = second_start + (clock_hundredths - second_start + step) % 100;
        clock_tick(0);
    }
    keep(vga_slots()[SCREEN_WIDTH * 239 + 319]);
    finish_clock(state);
}
BENCHMARK(BM_ClockTickSameSecond)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond);

// ---- The pieces ---------------------------------------------------------------------------------

void BM_DrawClockFace(benchmark::State& state) {
    int16_t driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    set_view_palette(1);
    for (auto _ : state) {
        draw_clock_face();
        keep(vga_slots()[SCREEN_WIDTH * 239 + 319]);
    }
}
BENCHMARK(BM_DrawClockFace)->Unit(benchmark::kMicrosecond);

void BM_DrawWorldMap(benchmark::State& state) {
    int16_t driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    for (auto _ : state) {
        draw_world_map();
        keep(vga_slots()[SCREEN_WIDTH * 239 + 319]);
    }
}
BENCHMARK(BM_DrawWorldMap)->Unit(benchmark::kMicrosecond);

// One cell at a position that is not on a byte boundary, so it spans three bytes a row; the
// argument is the glyph mode (GLYPH_REPLACE or GLYPH_XOR). The colour alternates so that every
// call changes the pixels in either mode.
void BM_WriteGlyph(benchmark::State& state) {
    int16_t driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    uint8_t cell[24];
    for (int i = 0; i < 24; i++) {
        cell[i] = (uint8_t)(0x5A ^ (i * 37));
    }
    int16_t glyph_mode = (int16_t)state.range(0);
    int16_t colour = 14;
    for (auto _ : state) {
        write_glyph(203, 117, cell, colour, glyph_mode);
        colour = (int16_t)(colour ^ 7);
        keep(vga_slots()[SCREEN_WIDTH * 117 + 203]);
    }
}
BENCHMARK(BM_WriteGlyph)->Arg(GLYPH_REPLACE)->Arg(GLYPH_XOR);

}  // namespace

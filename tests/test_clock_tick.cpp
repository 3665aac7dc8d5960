// Hand geometry, the hour value, the date line, and the clock update run on a clock the tests set:
// the time signal's timetable, the cursor around it, redraw steps and erasing by XOR.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "clock/clock_face.h"
#include "clock_view.h"
#include "clock/clock_tick.h"
#include "clock/palette.h"
#include "gb2312_text.h"
#include "platform/civil_date.h"
#include "platform/device_inputs.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "platform/host_interface.h"
#include "platform/machine_inspect.h"
#include "platform/vga_inspect.h"
#include "program_run.h"
#include "render/input.h"
#include "render/screen.h"
#include "render/text_font.h"
#include "screen_image.h"
#include "screen_areas.h"
#include "script_harness.h"

namespace {

// ---- Geometry ---------------------------------------------------------------------------------

struct point_case {
    float v, d, step;
    int16_t r;
    int16_t x, y;
};

TEST(HandPoint, SecondTipsAndBothBigHands) {
    const point_case cases[] = {
        // second hand tips; with full-precision pi the one at 30 would be (319, 426)
        {0, 15, MINUTE_STEP, 187, 319, 52},
        {15, 15, MINUTE_STEP, 187, 506, 239},
        {30, 15, MINUTE_STEP, 187, 319, 425},
        {45, 15, MINUTE_STEP, 187, 132, 239},
        // minute hand at minute value 0: side, tip, side, tail
        {0, 30, MINUTE_STEP, 10, 309, 238},
        {0, 15, MINUTE_STEP, 152, 319, 87},
        {0, 0, MINUTE_STEP, 10, 329, 239},
        {0, 45, MINUTE_STEP, 35, 318, 273},
        // hour hand at 03:00:00
        {3, 6, HOUR_STEP, 15, 319, 224},
        {3, 3, HOUR_STEP, 117, 436, 239},
        {3, 0, HOUR_STEP, 15, 319, 253},
        {3, 9, HOUR_STEP, 20, 299, 238},
    };
    for (const point_case& c : cases) {
        hand_xy p = hand_point(c.v, c.d, c.step, c.r);
        EXPECT_EQ(p.x, c.x) << "v " << c.v << " d " << c.d << " r " << c.r;
        EXPECT_EQ(p.y, c.y) << "v " << c.v << " d " << c.d << " r " << c.r;
    }
}

TEST(HourValue, TwelveHourScaleInSinglePrecision) {
    const struct {
        uint8_t h, m, s;
        float expected;
    } cases[] = {
        {23, 59, 59, 11.999722f}, {0, 0, 0, 0.0f},  {12, 0, 0, 0.0f},
        {15, 30, 0, 3.5f},        {11, 59, 59, 11.999722f}, {3, 0, 0, 3.0f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(hour_value_at(c.h, c.m, c.s), c.expected)
            << (int)c.h << ":" << (int)c.m << ":" << (int)c.s;
    }
    EXPECT_LT(hour_value_at(23, 59, 59), 12.0f);
}

// ---- Date line --------------------------------------------------------------------------------

// Every character of the line must be one the text font can draw.
bool drawable(const char* text) {
    size_t index_length = std::strlen(text_font_index);
    for (size_t i = 0; text[i];) {
        unsigned char c = (unsigned char)text[i];
        if (c >= 0x80) {
            if (!text[i + 1]) return false;
            bool found = false;
            for (size_t j = 0; j + 1 < index_length && (unsigned char)text_font_index[j] >= 0x80; j += 2) {
                if (text_font_index[j] == text[i] && text_font_index[j + 1] == text[i + 1]) found = true;
            }
            if (!found) return false;
            i += 2;
        } else {
            if (!std::strchr(text_font_index, c)) return false;
            i += 1;
        }
    }
    return true;
}

TEST(DateLine, FourDigitYearsAndTheWeekday) {
    const struct {
        int year, month, day, wday;
        const char* expected;
    } cases[] = {
        {2024, 6, 15, 6, "2024年06月15日 星期六"},
        {2024, 6, 9, 0, "2024年06月09日 星期日"},
        {2024, 6, 10, 1, "2024年06月10日 星期一"},
        {2024, 6, 11, 2, "2024年06月11日 星期二"},
        {2024, 6, 12, 3, "2024年06月12日 星期三"},
        {2024, 6, 13, 4, "2024年06月13日 星期四"},
        {2024, 6, 14, 5, "2024年06月14日 星期五"},
        {1000, 1, 1, 3, "1000年01月01日 星期三"},
        {9999, 12, 31, 5, "9999年12月31日 星期五"},
        // other years keep the four-digit layout
        {999, 12, 31, 2, "0999年12月31日 星期二"},
        {1, 1, 1, 1, "0001年01月01日 星期一"},
        // a date outside the years 1 to 9999 is held at the nearer end, with that day's weekday
        {10000, 1, 1, 6, "9999年12月31日 星期五"},
        {123456, 3, 4, 0, "9999年12月31日 星期五"},
        {0, 5, 6, 4, "0001年01月01日 星期一"},
        {-40, 5, 6, 4, "0001年01月01日 星期一"},
    };
    for (const auto& c : cases) {
        std::tm local{};
        local.tm_year = c.year - 1900;
        local.tm_mon = c.month - 1;
        local.tm_mday = c.day;
        local.tm_wday = c.wday;
        char line[40];
        std::memset(line, '#', sizeof line);
        format_date_line(&local, line);
        EXPECT_STREQ(line, gb2312(c.expected).c_str()) << "year " << c.year;
        EXPECT_EQ(std::strlen(line), 21u) << "year " << c.year;
        EXPECT_EQ(line[22], '#') << "year " << c.year << ": wrote past its 22 bytes";
        EXPECT_TRUE(drawable(line)) << "year " << c.year;
    }
}

// ---- The clock update on a chosen clock ------------------------------------------------------

constexpr int DAY = 8640000;  // hundredths

// Hundredths counted from midnight of 15 June 2024, a Saturday; the days stay inside June.
int fake_hundredths = 0;
host_clock_reading fake_year_override{};
bool override_year = false;

struct tone_event {
    int at;  // hundredths as above
    uint16_t hz, ms;
    bool cursor_hidden;
};
std::vector<tone_event> tones;
int tones_stopped = 0;
bool tone_on = false;

void fake_poll(void*) {}
void fake_read_clock(void*, host_clock_reading* r) {
    int day = fake_hundredths / DAY;
    int t = fake_hundredths % DAY;
    *r = host_clock_reading{2024, 6, (uint8_t)(15 + day), (uint8_t)(t / 360000), (uint8_t)(t / 6000 % 60),
                            (uint8_t)(t / 100 % 60), (uint8_t)(t % 100)};
    if (override_year) r->year = fake_year_override.year;
}
void fake_tone_start(void*, uint16_t hz) {
    tones.push_back({fake_hundredths, hz, 0, mouse_cursor_counter() < 0});
    tone_on = true;
}
void fake_tone_stop(void*) {
    tones_stopped++;
    tone_on = false;
}
void fake_wait(void*, uint16_t ms) {
    if (tone_on && !tones.empty()) tones.back().ms = ms;
    fake_hundredths += ms / 10;
}
void fake_wait_for_key(void*) {
    throw host_stop{1};
}
const platform_host FAKE_HOST = {nullptr, fake_poll, fake_read_clock, fake_tone_start,
                                 fake_tone_stop, fake_wait, fake_wait_for_key};

int at(int h, int m, int s, int hund = 0, int day = 0) {
    return day * DAY + ((h * 60 + m) * 60 + s) * 100 + hund;
}

using picture = std::vector<uint8_t>;


int differences(const picture& a, const picture& b, int left = 0, int top = 0, int right = 639,
                int bottom = 479) {
    return slot_differences_in(a, b, left, top, right, bottom);
}

class ClockTick : public ::testing::Test {
protected:
    void SetUp() override {
        vga_reset();
        devices_power_on();
        platform_use_host(&FAKE_HOST);
        override_year = false;
        tones.clear();
        tones_stopped = 0;
        tone_on = false;
    }
    void TearDown() override { platform_use_host(nullptr); }

    // As the program starts or re-enters the clock view: face, XOR mode, reset, cursor shown.
    void start_clock(int when) {
        fake_hundredths = when;
        enter_clock_view();
    }

    // Polls the clock every step hundredths up to and including until.
    void run_until(int until, int step = 10) {
        while (fake_hundredths <= until) {
            clock_tick(0);
            fake_hundredths += step;
        }
    }

    picture fresh_clock_at(int when) {
        start_clock(when);
        clock_tick(0);
        return screen_slots();
    }
};

TEST_F(ClockTick, ResetAloneReadsAndDrawsNothing) {
    start_clock(at(10, 30, 0));
    picture face = screen_slots();
    calendar_year = 77;
    clock_tick(1);
    EXPECT_EQ(screen_slots(), face);
    EXPECT_EQ(calendar_year, 77);
    clock_tick(0);
    EXPECT_GT(differences(screen_slots(), face), 0);
    EXPECT_EQ(calendar_year, 2024);
}

TEST_F(ClockTick, PulseStepsOnUpdatesNotOnResets) {
    auto green = [] {
        uint8_t colours[16][3];
        vga_slot_colours(colours);
        return (int)colours[2][1];
    };
    start_clock(at(10, 30, 0, 0));
    clock_tick(0);
    int before = green();
    fake_hundredths = at(10, 30, 0, 50);
    clock_tick(1);
    EXPECT_EQ(green(), before);
    clock_tick(0);
    EXPECT_NE(green(), before);
}

// At 03:00:00 the hands are known point by point: the face with the digits, the date line, the
// second hand up, the minute hand up and the hour hand to three o'clock XORed over it in colour 4.
TEST_F(ClockTick, FirstDrawingAtThreeOClock) {
    start_clock(at(3, 0, 0));
    draw_text(295, 360, "03:00:00", 4, 1);
    draw_text(256, 340, gb2312("2024年06月15日 星期六").c_str(), 4, 1);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    setcolor(4);
    line(319, 239, 319, 52);
    const int16_t minute_hand[] = {309, 238, 319, 87, 329, 239, 318, 273, 309, 238};
    const int16_t hour_hand[] = {319, 224, 436, 239, 319, 253, 299, 238, 319, 224};
    drawpoly(5, minute_hand);
    drawpoly(5, hour_hand);
    picture expected = screen_slots();

    start_clock(at(3, 0, 0));
    setlinestyle(USERBIT_LINE, 0x0F0F, NORM_WIDTH);  // whatever was left, hands are solid
    clock_tick(0);
    EXPECT_EQ(differences(screen_slots(), expected), 0);
}

TEST_F(ClockTick, SameSecondTwiceDrawsOnce) {
    start_clock(at(10, 59, 55, 0));
    clock_tick(0);
    picture first = screen_slots();
    size_t tones_after_first = tones.size();
    fake_hundredths = at(10, 59, 55, 90);
    clock_tick(0);
    EXPECT_EQ(screen_slots(), first);
    EXPECT_EQ(tones.size(), tones_after_first);
}

TEST_F(ClockTick, TimeSignalTimetable) {
    const struct {
        int from, until;
        std::vector<int> tone_seconds;  // the seconds (of the hour's last minute or 0) that sound
    } runs[] = {
        {at(10, 59, 50), at(11, 0, 2), {55, 56, 57, 58, 59, 0}},
        {at(10, 58, 50), at(10, 59, 0, 50), {}},  // 10:58:55 is not the last minute
        {at(10, 59, 40), at(10, 59, 54, 99), {}},
        {at(23, 59, 57), at(0, 0, 1, 0, 1), {57, 58, 59, 0}},
    };
    for (const auto& run : runs) {
        tones.clear();
        tones_stopped = 0;
        start_clock(run.from);
        run_until(run.until);
        ASSERT_EQ(tones.size(), run.tone_seconds.size()) << "run from " << run.from;
        for (size_t i = 0; i < tones.size(); ++i) {
            const tone_event& t = tones[i];
            int second = t.at / 100 % 60;
            EXPECT_EQ(second, run.tone_seconds[i]);
            EXPECT_LT(t.at % 100, 20) << "sounds in the update that first sees its second";
            if (second == 0) {
                EXPECT_EQ(t.hz, 1400);
                EXPECT_EQ(t.ms, 700);
                EXPECT_TRUE(t.cursor_hidden) << "the full-hour tone sounds with the cursor hidden";
            } else {
                EXPECT_EQ(t.hz, 900);
                EXPECT_EQ(t.ms, 500);
                EXPECT_FALSE(t.cursor_hidden) << "pips sound after the cursor is shown again";
            }
        }
        EXPECT_EQ(tones_stopped, (int)tones.size());
        EXPECT_EQ(mouse_cursor_counter(), 0) << "the cursor is visible again after every update";
    }
}

TEST_F(ClockTick, ResetOnTheFullHourChimesWithTheFirstDrawing) {
    start_clock(at(14, 0, 0, 30));
    picture face = screen_slots();
    clock_tick(0);
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_EQ(tones[0].hz, 1400);
    EXPECT_EQ(tones[0].at, at(14, 0, 0, 30));
    EXPECT_GT(differences(screen_slots(), face), 0);
}

TEST_F(ClockTick, XorErasingLeavesNothingBehind) {
    const struct {
        int from, until;
    } runs[] = {
        {at(23, 58, 0), at(0, 0, 0, 50, 1)},  // through midnight: the date line changes too
        {at(13, 58, 0), at(14, 0, 0, 50)},
        {at(10, 58, 2), at(11, 0, 0, 50)},  // off the five-second steps: the hour redraws at once
        {at(10, 7, 12), at(10, 9, 3, 50)},
    };
    for (const auto& run : runs) {
        start_clock(run.from);
        run_until(run.until);
        picture ran = screen_slots();
        picture fresh = fresh_clock_at(run.until);
        EXPECT_EQ(differences(ran, fresh), 0) << "run from " << run.from << " to " << run.until;
    }
}

TEST_F(ClockTick, BigHandsMoveEveryFiveSeconds) {
    // After four seconds the big hands still show the start; after five they are redrawn and the
    // picture is that of a clock started then.
    for (int start : {at(10, 20, 0), at(3, 7, 30), at(18, 44, 51)}) {
        start_clock(start);
        run_until(start + 400);
        picture ran4 = screen_slots();
        picture fresh4 = fresh_clock_at(start + 400);
        EXPECT_GT(differences(ran4, fresh4), 0) << "start " << start;

        start_clock(start);
        run_until(start + 500);
        picture ran5 = screen_slots();
        picture fresh5 = fresh_clock_at(start + 500);
        EXPECT_EQ(differences(ran5, fresh5), 0) << "start " << start;
    }
}

TEST_F(ClockTick, DateLineRedrawnAtMidnightOnlyAndYearReadEveryHour) {
    const int left = 256, top = 340, right = 256 + 21 * 6 - 1, bottom = 351;
    start_clock(at(12, 59, 58));
    run_until(at(12, 59, 59, 50));
    picture before = screen_slots();
    calendar_year = 1;
    run_until(at(13, 0, 0, 50));
    EXPECT_EQ(differences(before, screen_slots(), left, top, right, bottom), 0);
    EXPECT_EQ(calendar_year, 2024);

    start_clock(at(23, 59, 58));
    run_until(at(23, 59, 59, 50));
    before = screen_slots();
    run_until(at(0, 0, 0, 50, 1));
    EXPECT_GT(differences(before, screen_slots(), left, top, right, bottom), 0);
}

// A clock that moves by other than the passing of time (set, or the machine asleep) has the date
// line and the year read at once, silently; a step of a few seconds is still time passing, and
// the date then waits for the next full hour as ever.
TEST_F(ClockTick, DateFollowsAJumpOfTheClockAtOnceWithoutATone) {
    const int left = 256, top = 340, right = 256 + 21 * 6 - 1, bottom = 351;
    const struct {
        const char* name;
        int from, to;
        bool read_at_once;
    } cases[] = {
        {"70 s asleep across midnight", at(23, 59, 30), at(0, 0, 40, 0, 1), true},
        {"a day and a second forward", at(12, 0, 30), at(12, 0, 31, 0, 1), true},
        {"back across midnight", at(0, 0, 10, 0, 1), at(23, 59, 40), true},
        {"one second back across midnight", at(0, 0, 0, 80, 1), at(23, 59, 59, 90), true},
        {"three seconds forward across midnight", at(23, 59, 58), at(0, 0, 1, 0, 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        picture moved_to = fresh_clock_at(c.to);
        picture stayed = fresh_clock_at(c.from);
        start_clock(c.from);
        run_until(c.from + 50);
        tones.clear();
        calendar_year = 1;
        fake_hundredths = c.to;
        clock_tick(0);
        const picture& expected = c.read_at_once ? moved_to : stayed;
        EXPECT_EQ(differences(screen_slots(), expected, left, top, right, bottom), 0);
        EXPECT_EQ(calendar_year, c.read_at_once ? 2024 : 1);
        bool pip_second = c.to % DAY / 100 % 3600 >= 3595;
        EXPECT_EQ(tones.size(), pip_second ? 1u : 0u);
        // The next full hour reads the date as ever, and chimes.
        int hour_ahead = (c.to / 360000 + 1) * 360000;
        tones.clear();
        run_until(hour_ahead + 50);
        EXPECT_EQ(differences(screen_slots(), fresh_clock_at(hour_ahead), left, top, right, bottom), 0);
        ASSERT_FALSE(tones.empty());
        EXPECT_EQ(tones.back().hz, 1400);
        EXPECT_EQ(tones.back().at, hour_ahead);
    }
}

TEST_F(ClockTick, CalendarYearStaysInsideTheCalendarsRange) {
    override_year = true;
    fake_year_override.year = 10000;
    start_clock(at(8, 0, 0));
    clock_tick(0);
    EXPECT_EQ(calendar_year, 9999);
}

// ---- The whole program on the headless host ----------------------------------------------

struct logged_tone {
    int h, m, s, hund, hz, ms;
};

std::vector<logged_tone> tone_log(const std::string& out) {
    std::vector<logged_tone> result;
    for (const std::string& text : split_lines(out)) {
        logged_tone t;
        if (std::sscanf(text.c_str(), "%d:%d:%d.%d tone %d Hz %d ms", &t.h, &t.m, &t.s, &t.hund, &t.hz, &t.ms) == 6) {
            result.push_back(t);
        }
    }
    return result;
}

program_run run_ok(const std::string& script) {
    program_run run = run_program(script);
    EXPECT_EQ(run.status, 0) << run.err;
    return run;
}

shot_image shot(const program_run& run, const std::string& name) {
    shot_image image;
    EXPECT_TRUE(shot_of(run, name, &image)) << name;
    return image;
}

struct expected_tone {
    int h, m, s, hz, ms;
};

TEST(ClockProgram, TimeSignalInTheToneLog) {
    const struct {
        const char* script;
        std::vector<expected_tone> tones;
    } cases[] = {
        {"clock 2024-06-15 10:59:50\nwait 15\n",
         {{10, 59, 55, 900, 500}, {10, 59, 56, 900, 500}, {10, 59, 57, 900, 500},
          {10, 59, 58, 900, 500}, {10, 59, 59, 900, 500}, {11, 0, 0, 1400, 700}}},
        // started on the hour: the first drawing chimes
        {"clock 2024-06-15 00:00:00\nwait 3\n", {{0, 0, 0, 1400, 700}}},
        // into the calendar before the last pip and back on the hour: the reset chimes at once
        {"clock 2024-06-15 10:59:58\nwait 0.9\nkey Enter\nwait 1.3\nkey Enter\nwait 2\n",
         {{10, 59, 58, 900, 500}, {11, 0, 0, 1400, 700}}},
        {"clock 2024-06-15 10:58:50\nwait 14\n", {}},
    };
    for (const auto& c : cases) {
        program_run run = run_ok(c.script);
        std::vector<logged_tone> log = tone_log(run.out);
        ASSERT_EQ(log.size(), c.tones.size()) << c.script << run.out;
        for (size_t i = 0; i < log.size(); ++i) {
            const expected_tone& e = c.tones[i];
            EXPECT_EQ(log[i].h, e.h) << c.script << run.out;
            EXPECT_EQ(log[i].m, e.m) << c.script << run.out;
            EXPECT_EQ(log[i].s, e.s) << c.script << run.out;
            EXPECT_EQ(log[i].hz, e.hz) << c.script << run.out;
            EXPECT_EQ(log[i].ms, e.ms) << c.script << run.out;
        }
    }
}

TEST(ClockProgram, RunningThroughTheHourLeavesTheScreenOfAFreshClock) {
    const struct {
        const char* ran;
        const char* fresh;
    } cases[] = {
        {"clock 2024-06-15 23:58:00\nwait 120.5\nshot a.png\n", "clock 2024-06-16 00:00:00\nwait 0.5\nshot a.png\n"},
        {"clock 2024-06-15 13:58:00\nwait 120.5\nshot a.png\n", "clock 2024-06-15 14:00:00\nwait 0.5\nshot a.png\n"},
    };
    for (const auto& c : cases) {
        program_run ran = run_ok(c.ran);
        program_run fresh = run_ok(c.fresh);
        shot_image a = shot(ran, "a.png"), b = shot(fresh, "a.png");
        ASSERT_EQ(a.width, 640);
        EXPECT_EQ(count_differences(a, b), 0) << c.ran;
    }
}

TEST(ClockProgram, WhatChangesFromSecondToSecond) {
    const shot_rect TIME = {295, 360, 342, 371};
    const shot_rect DATE = {256, 340, 381, 351};
    const shot_rect DIAL = {100, 20, 540, 460};
    // Every second: the digits and the second hand.
    program_run run = run_ok("clock 2024-06-15 10:20:00\nwait 0.5\nshot a.png\nwait 1\nshot b.png\n");
    shot_image a = shot(run, "a.png"), b = shot(run, "b.png");
    EXPECT_GT(count_differences(a, b), 0);
    EXPECT_EQ(count_differences(a, b, {TIME}), count_differences(a, b, {TIME, DATE}));
    EXPECT_GT(count_differences(a, b), count_differences(a, b, {TIME}));
    EXPECT_GT(count_differences(a, b, {TIME}), 0) << "the second hand moved";
    EXPECT_EQ(count_differences(a, b, {DIAL}), 0);

    // The big hands after four seconds still show the start, after five they are a fresh clock's.
    run = run_ok("clock 2024-06-15 10:20:00\nwait 4.5\nshot four.png\nwait 1\nshot five.png\n");
    program_run fresh4 = run_ok("clock 2024-06-15 10:20:04\nwait 0.5\nshot four.png\n");
    program_run fresh5 = run_ok("clock 2024-06-15 10:20:05\nwait 0.5\nshot five.png\n");
    EXPECT_GT(count_differences(shot(run, "four.png"), shot(fresh4, "four.png")), 0);
    EXPECT_EQ(count_differences(shot(run, "five.png"), shot(fresh5, "five.png")), 0);

    // The date line changes at midnight only.
    run = run_ok("clock 2024-06-15 23:59:59\nwait 0.5\nshot a.png\nwait 1\nshot b.png\n");
    a = shot(run, "a.png");
    b = shot(run, "b.png");
    EXPECT_GT(count_differences(a, b), count_differences(a, b, {DATE}));
    run = run_ok("clock 2024-06-15 12:59:59\nwait 0.5\nshot a.png\nwait 1\nshot b.png\n");
    a = shot(run, "a.png");
    b = shot(run, "b.png");
    EXPECT_EQ(count_differences(a, b), count_differences(a, b, {DATE}));
}


TEST(ClockProgram, PastTheYear9999TheCalendarStaysAt9999) {
    // The virtual clock runs on into 10000; the date line keeps four digits and the calendar view
    // opens on its last year, as it does from any date of 9999.
    program_run past = run_ok("clock 9999-12-31 23:59:59\nwait 1.5\nshot clock.png\nkey Enter\nwait 1\nshot page.png\n");
    program_run inside = run_ok("clock 9999-06-01 12:00:00\nwait 0.5\nkey Enter\nwait 1\nshot page.png\n");
    EXPECT_EQ(count_differences(shot(past, "page.png"), shot(inside, "page.png"), {STATUS_LINE_AREA}), 0);
    // The line holds at the last day it can name: the date area is as it was before midnight,
    // while the time and the hands have moved on.
    program_run before = run_ok("clock 9999-12-31 23:59:58\nwait 1.5\nshot clock.png\n");
    const shot_rect DATE = {256, 340, 381, 351};
    shot_image a = shot(before, "clock.png"), b = shot(past, "clock.png");
    EXPECT_GT(count_differences(a, b), 0);
    EXPECT_EQ(count_differences(a, b), count_differences(a, b, {DATE}));
}

}  // namespace

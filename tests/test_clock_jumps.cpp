// The clock view while the machine's clock is set: forward and back by an hour and by a day, a day
// across a daylight-saving change, the changes themselves as a local clock shows them, a sleep
// across midnight, and the last second of 9999. After a jump the time, the hands and the date line
// are right at once, silently; the next full hour chimes as ever and the calendar opens on the new
// year; every line drawn holds the font's characters at their places.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "gb2312_text.h"
#include "host/headless/headless_host.h"
#include "platform/civil_date.h"
#include "platform/vga_inspect.h"
#include "program_run.h"
#include "render/text_font.h"
#include "screen_areas.h"
#include "script_harness.h"

namespace {

const shot_rect DATE_AREA = {250, 338, 390, 353};  // the date line at (256, 340) and a margin
const shot_rect TIME_AREA = {290, 358, 350, 373};  // the digital time at (295, 360)

struct moment {
    int year, month, day, hour, minute, second;
};

int64_t seconds_of(const moment& m) {
    return civil_day_number(m.year, m.month, m.day) * 86400 + (m.hour * 60 + m.minute) * 60 + m.second;
}

std::string text_of(const moment& m) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", m.year, m.month, m.day, m.hour, m.minute, m.second);
    return text;
}

std::string seconds_text(int64_t s) {
    return std::to_string(s);
}

// Zeller's congruence, 0 = Sunday: the date line's weekday, worked out apart from the program.
int weekday(int year, int month, int day) {
    if (month < 3) {
        month += 12;
        year--;
    }
    int k = year % 100, j = year / 100;
    int h = (day + 13 * (month + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;  // 0 = Saturday
    return (h + 6) % 7;
}

std::string date_line(int year, int month, int day, int wday) {
    static const char* const WEEKDAYS[] = {"日", "一", "二", "三", "四", "五", "六"};
    char text[40];
    std::snprintf(text, sizeof text, "%04d年%02d月%02d日 星期%s", year, month, day, WEEKDAYS[wday]);
    return gb2312(text);
}

std::string date_line(const moment& m) {
    return date_line(m.year, m.month, m.day, weekday(m.year, m.month, m.day));
}

std::string time_text(const moment& m) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", m.hour, m.minute, m.second);
    return text;
}

// Whether the shot shows exactly text at (x, y) over the bare face within the area: every pixel
// the text's glyphs set differs from the face by XOR 4, and no other pixel of the area differs.
bool shows_text(const shot_image& shot, const shot_image& face, const shot_rect& area, int16_t x, int16_t y,
                const std::string& text) {
    vga_reset();
    draw_text(x, y, text.c_str(), 4, 1);
    const uint8_t* model = vga_slots();
    for (int py = area.top; py <= area.bottom; py++) {
        for (int px = area.left; px <= area.right; px++) {
            bool set = model[py * SCREEN_WIDTH + px] != 0;
            uint8_t want = set ? (uint8_t)(shot_slot(face, px, py) ^ 4) : shot_slot(face, px, py);
            if (shot_slot(shot, px, py) != want) {
                return false;
            }
        }
    }
    return true;
}

// Runs the script in this process; every "shot NAME.png" in it is kept as images[NAME].
struct shots {
    program_run run;
    std::map<std::string, shot_image> images;
};

shots run_with_shots(const std::string& script) {
    shots s;
    s.run = run_program(script);
    EXPECT_EQ(s.run.status, 0) << s.run.err;
    for (const auto& shot : s.run.shots) {
        s.images[shot.first.substr(0, shot.first.size() - 4)] = shot.second;
    }
    return s;
}

// A fresh start at a moment: the bare face at once, the first drawing half a second later.
shots fresh_start(const moment& m) {
    return run_with_shots("clock " + text_of(m) + "\nshot face.png\nwait 0.5\nshot clock.png\nwait 0.01\n");
}

shot_image year_page(int year) {
    shots s = run_with_shots("clock 2024-06-15 12:00:05\nwait 0.1\nkey Enter\nwait 0.2\nkey F2\nwait 0.05\n"
                             "key Backspace\nkey Backspace\nkey Backspace\nkey Backspace\ntype " +
                             std::to_string(year) + "\nkey Enter\nwait 0.2\nshot page.png\nwait 0.01\n");
    return s.images["page"];
}

// The tone lines of a log, without the time of day: "1400 Hz 700 ms" and so on, by time.
std::vector<std::string> tones_between(const std::string& out, const std::string& from, const std::string& to) {
    std::vector<std::string> found;
    for (const std::string& line : split_lines(out)) {
        std::string at = line.substr(0, 11);
        if (line.find(" tone ") != std::string::npos && at >= from && at < to) {
            found.push_back(line);
        }
    }
    return found;
}

const shot_rect PAGE_STATUS_LINE = STATUS_LINE_AREA;
const shot_rect PAGE_MENU_BAR = MENU_BAR_AREA;

struct jump_case {
    const char* name;
    moment start;
    moment to;          // the clock is set to it 20 s after the start
    moment next_hour;   // the first full hour after it
};

// Jumps to hh:40:20 come 20 s after a start at hh:40:00, so the minute hand, last drawn at 15 s, is
// due again at the jump. The full hours looked at leave the hour hand clear of the two lines.
const jump_case JUMPS[] = {
    {"an hour forward", {2024, 6, 15, 9, 40, 0}, {2024, 6, 15, 10, 40, 20}, {2024, 6, 15, 11, 0, 0}},
    {"an hour back", {2024, 6, 15, 10, 40, 0}, {2024, 6, 15, 9, 40, 20}, {2024, 6, 15, 10, 0, 0}},
    {"a day forward", {2024, 6, 15, 10, 40, 0}, {2024, 6, 16, 10, 40, 20}, {2024, 6, 16, 11, 0, 0}},
    {"a day back", {2024, 6, 15, 10, 40, 0}, {2024, 6, 14, 10, 40, 20}, {2024, 6, 14, 11, 0, 0}},
    {"a day back into the old year", {2025, 1, 1, 9, 40, 0}, {2024, 12, 31, 9, 40, 20}, {2024, 12, 31, 10, 0, 0}},
    {"a day forward across the spring change", {2024, 3, 9, 9, 40, 0}, {2024, 3, 10, 9, 40, 20}, {2024, 3, 10, 10, 0, 0}},
    {"a day back across the autumn change", {2024, 11, 4, 9, 40, 0}, {2024, 11, 3, 9, 40, 20}, {2024, 11, 3, 10, 0, 0}},
    {"the spring change, 01:59:59 to 03:00:00", {2024, 3, 10, 1, 59, 40}, {2024, 3, 10, 3, 0, 0}, {2024, 3, 10, 4, 0, 0}},
    {"the autumn change, 01:59:59 to 01:00:00", {2024, 11, 3, 1, 59, 40}, {2024, 11, 3, 1, 0, 0}, {2024, 11, 3, 2, 0, 0}},
};

TEST(ClockJumps, TimeHandsAndDateFollowAtOnceWithoutATone) {
    std::map<int, shot_image> pages;
    for (const jump_case& c : JUMPS) {
        SCOPED_TRACE(c.name);
        int64_t to_hour = seconds_of(c.next_hour) - seconds_of(c.to);
        shots run = run_with_shots("clock " + text_of(c.start) + "\nwait 20\nsetclock " + text_of(c.to) +
                                   "\nwait 0.5\nshot jumped.png\nwait " + seconds_text(to_hour) +
                                   "\nshot hour.png\nwait 1\nkey Enter\nwait 0.5\nshot page.png\nwait 0.01\n");
        EXPECT_FALSE(has_exit_line(run.run.out)) << run.run.out;
        shots at_jump = fresh_start(c.to);
        shots at_hour = fresh_start(c.next_hour);
        const shot_image& face = at_jump.images["face"];

        // Half a second after the jump the whole face is a fresh start's, the date line included.
        EXPECT_EQ(count_differences(run.images["jumped"], at_jump.images["clock"]), 0);
        EXPECT_TRUE(shows_text(run.images["jumped"], face, TIME_AREA, 295, 360, time_text(c.to)));
        EXPECT_TRUE(shows_text(run.images["jumped"], face, DATE_AREA, 256, 340, date_line(c.to)))
            << "expected " << text_of(c.to).substr(0, 10);
        // No tone at the jump, unless it landed on a full hour, whose update chimes as ever.
        bool on_the_hour = c.to.minute == 0 && c.to.second == 0;
        std::string jumped_at = time_text(c.to) + ".00";
        std::vector<std::string> at_the_jump = tones_between(run.run.out, jumped_at, time_text(c.to) + ".50");
        EXPECT_EQ(at_the_jump.size(), on_the_hour ? 1u : 0u) << run.run.out;

        // At the next full hour the whole face is a fresh start's, and the hour chimes.
        EXPECT_EQ(count_differences(run.images["hour"], at_hour.images["clock"]), 0);
        EXPECT_TRUE(shows_text(run.images["hour"], face, DATE_AREA, 256, 340, date_line(c.next_hour)));
        EXPECT_NE(run.run.out.find(time_text(c.next_hour) + ".00 tone 1400 Hz 700 ms"), std::string::npos)
            << run.run.out;

        // And the calendar then opens on the new date's year.
        if (!pages.count(c.next_hour.year)) {
            pages[c.next_hour.year] = year_page(c.next_hour.year);
        }
        EXPECT_EQ(count_differences(run.images["page"], pages[c.next_hour.year], {PAGE_STATUS_LINE, PAGE_MENU_BAR}), 0);
    }
}

// The machine asleep for 70 s across midnight (the clock set on, as a resume finds it): within a
// second the date line is the new day's, with no tone, and the calendar opens at once on the new
// year; the pips and the tone of the next hour come at their seconds.
TEST(ClockJumps, ASleepAcrossMidnightShowsTheNewDateAtOnce) {
    shots run = run_with_shots("clock 2024-12-31 23:59:30\nwait 0.5\nsetclock 2025-01-01 00:00:40.50\nwait 0.6\n"
                               "shot woke.png\nwait 3599.4\nkey Enter\nwait 0.5\n"
                               "shot page.png\nwait 0.01\n");
    shots fresh = fresh_start({2025, 1, 1, 0, 0, 41});
    EXPECT_EQ(count_differences(run.images["woke"], fresh.images["clock"]), 0);
    EXPECT_TRUE(shows_text(run.images["woke"], fresh.images["face"], DATE_AREA, 256, 340, date_line({2025, 1, 1, 0, 0, 0})));
    EXPECT_EQ(tones_between(run.run.out, "00:00:00.00", "00:59:55.00").size(), 0u) << run.run.out;
    std::vector<std::string> hour = tones_between(run.run.out, "00:59:55.00", "01:00:01.00");
    ASSERT_EQ(hour.size(), 6u) << run.run.out;
    EXPECT_EQ(hour[0], "00:59:55.00 tone 900 Hz 500 ms");
    EXPECT_EQ(hour[5], "01:00:00.00 tone 1400 Hz 700 ms");
    EXPECT_EQ(count_differences(run.images["page"], year_page(2025), {PAGE_STATUS_LINE, PAGE_MENU_BAR}), 0);
}

// A fresh start at a moment no script can name (year 10000).
shot_image fresh_start_at(const host_clock_reading& start) {
    script_timeline timeline;
    timeline.start = start;
    script_action shot;
    shot.kind = script_action_kind::shot;
    shot.at_ms = 500;
    shot.file = "fresh.png";
    timeline.actions.push_back(shot);
    timeline.end_ms = 510;
    program_run run = run_program(timeline);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.shots["fresh.png"];
}

TEST(ClockJumps, TheLastSecondOf9999RunsOnIntoACleanLine) {
    shots run = run_with_shots("clock 9999-12-31 23:59:40\nshot face.png\nwait 19\nshot before.png\n"
                               "wait 1.5\nshot after.png\nwait 1\nkey Enter\nwait 0.5\nshot page.png\nwait 0.01\n");
    EXPECT_FALSE(has_exit_line(run.run.out)) << run.run.out;
    const shot_image& face = run.images["face"];
    // The pips before the hour and the tone on it, as every hour.
    EXPECT_NE(run.run.out.find("23:59:59.00 tone 900 Hz 500 ms"), std::string::npos) << run.run.out;
    EXPECT_NE(run.run.out.find("00:00:00.00 tone 1400 Hz 700 ms"), std::string::npos) << run.run.out;
    EXPECT_TRUE(shows_text(run.images["before"], face, DATE_AREA, 256, 340, date_line({9999, 12, 31, 0, 0, 0})));
    EXPECT_TRUE(shows_text(run.images["after"], face, TIME_AREA, 295, 360, "00:00:00"));

    // Year 10000 has no four digits: the line holds at the last day it can name, 9999-12-31.
    EXPECT_TRUE(shows_text(run.images["after"], face, DATE_AREA, 256, 340, date_line({9999, 12, 31, 0, 0, 0})));
    // A fresh start in year 10000 draws the very same face.
    ASSERT_EQ(run.run.status, 0);
    EXPECT_EQ(count_differences(run.images["after"], fresh_start_at({10000, 1, 1, 0, 0, 0, 0})), 0);
    // The calendar keeps to its range: the page of 9999.
    EXPECT_EQ(count_differences(run.images["page"], year_page(9999), {PAGE_STATUS_LINE, PAGE_MENU_BAR}), 0);
}

}  // namespace

// The year page: the Gregorian arithmetic, the picture of a full redraw, a numbers-only redraw
// against a full one, and the whole program stepping through years by keys and menu items.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "calendar/gregorian.h"
#include "calendar/lunar_labels.h"
#include "calendar/lunar_walk.h"
#include "calendar/menu_bar.h"
#include "calendar/year_page.h"
#include "clock/palette.h"
#include "gb2312_text.h"
#include "host/common/shot_png.h"
#include "platform/civil_date.h"
#include "platform/device_inputs.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "platform/host_interface.h"
#include "platform/machine_inspect.h"
#include "platform/vga_inspect.h"
#include "program_run.h"
#include "render/input.h"
#include "render/lunar_font.h"
#include "render/screen.h"
#include "render/text_font.h"
#include "screen_image.h"
#include "script_harness.h"
#include "screen_areas.h"
#include "stepped_host.h"

namespace {

// ---- Gregorian arithmetic ------------------------------------------------------------------

int weekday_of(int year, int month, int day) {
    return (int)(((civil_day_number(year, month, day) + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
}

struct year_case {
    int16_t year;
    int16_t january_first;  // 0 = Sunday
    int16_t february;
};

const year_case YEARS[] = {
    {1, 1, 28},    {4, 4, 29},    {100, 5, 28},  {400, 6, 29},  {1582, 5, 28}, {1900, 1, 28},
    {2000, 6, 29}, {2023, 0, 28}, {2024, 1, 29}, {2100, 5, 28}, {9999, 5, 28},
};

TEST(GregorianYear, WeekdayOfJanuaryFirstAndFebruary) {
    for (const year_case& c : YEARS) {
        EXPECT_EQ(weekday_of_january_first(c.year), c.january_first) << c.year;
        EXPECT_EQ(gregorian_month_length(c.year, 2), c.february) << c.year;
    }
}

// Every year 1 to 9999 against the calendar arithmetic of the device services.
TEST(GregorianYear, AgreesWithDayNumbersForEveryYear) {
    for (int y = 1; y <= 9999; y++) {
        ASSERT_EQ(weekday_of_january_first((int16_t)y), weekday_of(y, 1, 1)) << y;
        for (int m = 1; m <= 12; m++) {
            int64_t next = m == 12 ? civil_day_number(y + 1, 1, 1) : civil_day_number(y, m + 1, 1);
            ASSERT_EQ(gregorian_month_length((int16_t)y, (int16_t)m), next - civil_day_number(y, m, 1))
                << y << "-" << m;
        }
    }
}

// ---- Pictures --------------------------------------------------------------------------------

using picture = std::vector<uint8_t>;


uint8_t at(const picture& p, int x, int y) {
    return p[y * SCREEN_WIDTH + x];
}

void start_screen() {
    start_program(nullptr);
    set_view_palette(1);
    fill_menu_hotspots();
}

int bx_of(int m) {
    return 160 * ((m - 1) % 4);
}

int by_of(int m) {
    return 154 * ((m - 1) / 4) + 21;
}

struct box {
    int left, top, right, bottom;
    bool holds(int x, int y) const {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
};

// Where a numbers-only redraw clears: two boxes per month.
std::vector<box> day_areas() {
    std::vector<box> boxes;
    for (int m = 1; m <= 12; m++) {
        int bx = bx_of(m), by = by_of(m);
        boxes.push_back({bx + 9, by + 15, bx + 151, by + 125});
        boxes.push_back({bx + 9, by + 126, bx + 45, by + 147});
    }
    return boxes;
}

bool in_any(const std::vector<box>& boxes, int x, int y) {
    for (const box& b : boxes) {
        if (b.holds(x, y)) return true;
    }
    return false;
}

struct lunar_day {
    int16_t code, day;
};

// The lunar date of every day of the year, by (month, day).
std::map<std::pair<int, int>, lunar_day> lunar_dates(int16_t year) {
    std::map<std::pair<int, int>, lunar_day> dates;
    walk_lunar_year(
        year,
        [](void* context, const lunar_walk_day& d) {
            (*static_cast<std::map<std::pair<int, int>, lunar_day>*>(context))[{d.month, d.day_of_month}] = {d.code,
                                                                                                             d.day};
        },
        &dates, nullptr);
    return dates;
}

// What the day numbers and labels of a year look like on a black screen, each drawn alone at the
// cell its weekday and the weekday of its month's first day give.
picture numbers_and_labels(int16_t year) {
    std::map<std::pair<int, int>, lunar_day> lunar = lunar_dates(year);
    fill_box(0, 0, 639, 479, 0);
    mouse_hide();
    for (int m = 1; m <= 12; m++) {
        int first = weekday_of(year, m, 1);
        for (int d = 1; civil_date_valid(year, m, d); d++) {
            int w = (first + d - 1) % 7, k = (first + d - 1) / 7;
            int x = bx_of(m) + 11 + 21 * w, y = by_of(m) + 16 + 22 * k;
            char number[12];
            std::snprintf(number, sizeof number, "%2d", d);
            draw_text((int16_t)x, (int16_t)y, number, 15, 0);
            auto found = lunar.find({m, d});
            if (found != lunar.end()) {
                char label[5];
                int16_t colour = build_lunar_label(found->second.code, found->second.day, label);
                draw_lunar_text((int16_t)(x - 2), (int16_t)(y + 10), label, colour);
            }
        }
    }
    mouse_show();
    return screen_slots();
}

const int16_t PAGE_YEARS[] = {1, 1582, 1900, 1901, 1984, 2000, 2023, 2033, 2034, 2049, 2050, 2100, 9999};

// The day areas of a full page hold exactly the numbers and labels in their cells, and nothing of
// them reaches outside the boxes a numbers-only redraw clears.
TEST(YearPage, DayNumbersAndLabelsStandInTheirCells) {
    std::vector<box> areas = day_areas();
    for (int16_t year : PAGE_YEARS) {
        start_screen();
        draw_year_page(year, 1);
        picture page = screen_slots();
        picture expected = numbers_and_labels(year);
        int wrong = 0, outside = 0;
        for (int y = 0; y < SCREEN_HEIGHT; y++) {
            for (int x = 0; x < SCREEN_WIDTH; x++) {
                bool in = in_any(areas, x, y);
                if (in && at(page, x, y) != at(expected, x, y)) wrong++;
                if (!in && at(expected, x, y) != 0) outside++;
            }
        }
        EXPECT_EQ(wrong, 0) << year;
        EXPECT_EQ(outside, 0) << year;
    }
}

// Which months reach week row 5: 31 days from a Friday or Saturday, 30 from a Saturday. Only the
// first two columns of that row are ever used.
TEST(YearPage, WeekRowFive) {
    struct row_five_case {
        int16_t year;
        std::vector<int> months;
    };
    const row_five_case cases[] = {
        {1, {9, 12}},       {1582, {1, 5, 10}}, {1900, {9, 12}},    {2000, {1, 4, 7, 12}},
        {2023, {4, 7, 12}}, {2100, {1, 5, 10}}, {9999, {1, 5, 10}},
    };
    for (const row_five_case& c : cases) {
        start_screen();
        draw_year_page(c.year, 1);
        picture page = screen_slots();
        std::vector<int> inked;
        for (int m = 1; m <= 12; m++) {
            int bx = bx_of(m), by = by_of(m), n = 0;
            for (int y = by + 126; y <= by + 137; y++) {
                for (int x = bx + 9; x <= bx + 151; x++) {
                    if (at(page, x, y) == 15) {
                        EXPECT_LE(x, bx + 45) << c.year << " month " << m;
                        n++;
                    }
                }
            }
            if (n) inked.push_back(m);
        }
        EXPECT_EQ(inked, c.months) << c.year;
    }
}

// Frames, badges with their XOR digits, headers and the top line of a full redraw.
TEST(YearPage, FullRedrawFurniture) {
    start_screen();
    draw_year_page(9999, 1);
    picture page = screen_slots();
    for (int m = 1; m <= 12; m++) {
        int bx = bx_of(m), by = by_of(m);
        for (int x = bx + 1; x <= bx + 159; x++) {
            EXPECT_EQ(at(page, x, by - 2), 3) << "month " << m << " top x " << x;
            EXPECT_EQ(at(page, x, by + 150), 3) << "month " << m << " bottom x " << x;
        }
        for (int y = by - 2; y <= by + 150; y++) {
            EXPECT_EQ(at(page, bx + 1, y), 3) << "month " << m << " left y " << y;
            EXPECT_EQ(at(page, bx + 159, y), 3) << "month " << m << " right y " << y;
        }
        EXPECT_EQ(at(page, bx + 124, by + 139), 2) << "badge's left end, month " << m;
        EXPECT_EQ(at(page, bx + 149, by + 140), 7) << "shadow's right end, month " << m;
        EXPECT_EQ(at(page, bx + 137, by + 146), 7) << "shadow's bottom, month " << m;
        // The month number: 14 XOR the badge's 2 is 12, and only there.
        int twelve = 0;
        for (int y = by + 127; y <= by + 150; y++) {
            for (int x = bx + 120; x <= bx + 158; x++) {
                if (at(page, x, y) == 12) {
                    EXPECT_TRUE(x >= bx + 130 && x <= bx + 141 && y >= by + 134 && y <= by + 145) << m;
                    twelve++;
                }
            }
        }
        EXPECT_GT(twelve, (m >= 10 ? 2 : 1) * 6) << "month number " << m;
        // Seven header characters in white, one per column cell.
        for (int j = 0; j < 7; j++) {
            int ink = 0;
            for (int y = by + 3; y <= by + 14; y++) {
                for (int x = bx + 11 + 21 * j; x <= bx + 22 + 21 * j; x++) {
                    ink += at(page, x, y) == 15;
                }
            }
            EXPECT_GT(ink, 0) << "month " << m << " header " << j;
        }
    }
    // The picture has no colour that an XOR digit off the badge would give, and no label colours
    // outside the menu and the badge shadows for a year without lunar dates.
    int ink14 = 0, ink9 = 0;
    for (uint8_t s : page) {
        ink14 += s == 14;
        ink9 += s == 9;
    }
    EXPECT_EQ(ink14, 0);
    EXPECT_EQ(ink9, 0);
    // Top line: studio and title in white, the six labels light grey, the year's "年" in white.
    auto ink_in = [&](int left, int right, uint8_t colour) {
        int n = 0;
        for (int y = 0; y <= 11; y++)
            for (int x = left; x <= right; x++) n += at(page, x, y) == colour;
        return n;
    };
    EXPECT_GT(ink_in(10, 105, 15), 0);
    EXPECT_GT(ink_in(112, 219, 15), 0);
    EXPECT_GT(ink_in(330, 341, 15), 0);
    for (int i = 0; i < MENU_ITEMS; i++) {
        EXPECT_GT(ink_in(430 + 36 * i, 453 + 36 * i, 7), 0) << "label " << i;
        EXPECT_EQ(ink_in(430 + 36 * i, 453 + 36 * i, 15), 0) << "label " << i;
    }
}

// The year as four digits at (304, 1) in colour 5, compared with the digits drawn alone.
TEST(YearPage, YearDigits) {
    const std::pair<int16_t, const char*> cases[] = {{1, "0001"}, {42, "0042"}, {2023, "2023"}, {9999, "9999"}};
    for (const auto& [year, digits] : cases) {
        start_screen();
        draw_text(304, 1, digits, 5, 0);
        picture expected = screen_slots();
        for (int16_t full : {(int16_t)1, (int16_t)0}) {
            start_screen();
            if (!full) draw_year_page(year == 9999 ? 9998 : (int16_t)(year + 1), 1);
            draw_year_page(year, full);
            picture page = screen_slots();
            int wrong = 0;
            for (int y = 0; y <= 14; y++)
                for (int x = 300; x <= 329; x++) wrong += (at(page, x, y) == 5) != (at(expected, x, y) == 5);
            EXPECT_EQ(wrong, 0) << year << (full ? " full" : " numbers only");
        }
    }
}

// A numbers-only redraw from one year to another leaves the page exactly as a full redraw of the
// new year draws it: nothing of the old year survives.
TEST(YearPage, NumbersOnlyRedrawEqualsFullRedraw) {
    const std::pair<int16_t, int16_t> steps[] = {
        {1900, 1901}, {1901, 1900}, {2049, 2050}, {2050, 2049}, {2023, 2024}, {2024, 2023},
        {9998, 9999}, {1, 2},       {2, 1},       {1983, 1984}, {2033, 2034}, {2000, 9999},
    };
    for (const auto& [from, to] : steps) {
        start_screen();
        draw_year_page(to, 1);
        picture fresh = screen_slots();
        start_screen();
        draw_year_page(from, 1);
        set_palette_rgb(2, 0, 63, 0);  // as the clock's pulse may have left it
        draw_year_page(to, 0);
        picture stepped = screen_slots();
        int differ = 0;
        for (size_t i = 0; i < fresh.size(); i++) differ += fresh[i] != stepped[i];
        EXPECT_EQ(differ, 0) << from << " -> " << to;
        uint8_t rgb[16][3];
        vga_slot_colours(rgb);
        EXPECT_EQ(rgb[2][0], 0);
        EXPECT_EQ(rgb[2][1], 40);
        EXPECT_EQ(rgb[2][2], 0);
    }
}

// The page hides the cursor while it draws and leaves it as it found it.
TEST(YearPage, LeavesTheCursorAsItWas) {
    start_screen();
    mouse_reset();
    mouse_show();
    int before = mouse_cursor_counter();
    draw_year_page(2023, 1);
    EXPECT_EQ(mouse_cursor_counter(), before);
    draw_year_page(2024, 0);
    EXPECT_EQ(mouse_cursor_counter(), before);
}

// Lunar labels of telling days: text, colour and place under the day number.
TEST(YearPage, TellingLunarLabels) {
    struct label_case {
        int16_t year;
        int month, day;
        const char* label;
        uint8_t colour;
    };
    const label_case cases[] = {
        {1901, 1, 1, "十一", 7},   {2033, 1, 1, "腊月", 14},  {2023, 1, 22, "正月", 14},
        {2023, 1, 21, "三十", 7},  {2023, 3, 22, "闰二", 14}, {2033, 12, 22, "闰冬", 14},
        {2034, 1, 20, "腊月", 14}, {2023, 7, 31, "十四", 7},  {2023, 12, 31, "十九", 7},
        {2013, 6, 12, "初五", 7},  {1989, 8, 2, "七月", 14},
    };
    for (const label_case& c : cases) {
        start_screen();
        int first = weekday_of(c.year, c.month, 1);
        int w = (first + c.day - 1) % 7, k = (first + c.day - 1) / 7;
        int x = bx_of(c.month) + 9 + 21 * w, y = by_of(c.month) + 26 + 22 * k;
        mouse_hide();
        draw_lunar_text((int16_t)x, (int16_t)y, gb2312(c.label).c_str(), c.colour);
        mouse_show();
        picture expected = screen_slots();
        start_screen();
        draw_year_page(c.year, 1);
        picture page = screen_slots();
        int wrong = 0, ink = 0;
        for (int yy = y; yy < y + 12; yy++) {
            for (int xx = x; xx < x + 16; xx++) {
                bool want = at(expected, xx, yy) == c.colour;
                ink += want;
                wrong += want != (at(page, xx, yy) == c.colour);
            }
        }
        EXPECT_GT(ink, 0);
        EXPECT_EQ(wrong, 0) << c.year << "-" << c.month << "-" << c.day;
    }
}

// ---- The whole program ---------------------------------------------------------------------

picture full_page(int16_t year) {
    start_screen();
    draw_year_page(year, 1);
    return screen_slots();
}

// The status line and the menu bar (hover) aside.
const std::vector<shot_rect> IGNORED = {STATUS_LINE_AREA, MENU_BAR_AREA};

int differences(const shot_image& shot, int16_t year) {
    picture page = full_page(year);
    shot_image fresh;
    fresh.width = SCREEN_WIDTH;
    fresh.height = SCREEN_HEIGHT;
    fresh.slots = page;
    return count_differences(shot, fresh, IGNORED);
}

struct step_case {
    const char* action;  // a script line
    int16_t year;        // shown afterwards
};

void run_steps(const char* start, const std::vector<step_case>& steps) {
    std::string script = start;
    for (size_t i = 0; i < steps.size(); i++) {
        script += std::string(steps[i].action) + "\nwait 0.3\nshot s" + std::to_string(i) + ".png\n";
    }
    program_run run = run_program(script);
    ASSERT_EQ(run.status, 0) << run.err;
    for (size_t i = 0; i < steps.size(); i++) {
        shot_image shot;
        ASSERT_TRUE(shot_of(run, "s" + std::to_string(i) + ".png", &shot)) << steps[i].action;
        EXPECT_EQ(differences(shot, steps[i].year), 0) << "after '" << steps[i].action << "': " << steps[i].year;
        if (i == 0) {
            uint8_t dac[16][3], rgb[16][3];
            start_screen();
            draw_year_page(steps[i].year, 1);
            vga_slot_colours(dac);
            shot_palette(dac, rgb);
            for (int s = 0; s < 16; s++)
                for (int c = 0; c < 3; c++) EXPECT_EQ(shot.rgb[s][c], rgb[s][c]) << "slot " << s;
        }
    }
}

TEST(YearPageProgram, KeysAndMenuItemsStepTheYear) {
    run_steps("clock 2024-06-15 10:00:00\nwait 1.5\n",
              {
                  {"key Enter", 2024},       {"key Left", 2023},        {"key Home", 2022},
                  {"key PageUp", 2021},      {"key Up", 2020},          {"key Right", 2021},
                  {"key End", 2022},         {"key PageDown", 2023},    {"key Down", 2024},
                  {"click left 440 5", 2023}, {"click left 470 12", 2024}, {"key Right", 2025},
              });
}

TEST(YearPageProgram, NothingHappensAtTheBounds) {
    const char* to_year_1 = "key F2\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\ntype 1\nkey Enter";
    const char* to_year_9999 =
        "key F2\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\ntype 9999\nkey Enter";
    run_steps("clock 1999-12-31 23:00:00\nwait 1.5\nkey Enter\nwait 0.3\n",
              {
                  {to_year_1, 1},          {"key Left", 1},          {"key Home", 1},
                  {"key PageUp", 1},       {"key Up", 1},            {"click left 440 5", 1},
                  {"key Right", 2},        {"key Left", 1},          {to_year_9999, 9999},
                  {"key Right", 9999},     {"key End", 9999},        {"key PageDown", 9999},
                  {"key Down", 9999},      {"click left 470 5", 9999}, {"key Left", 9998},
              });
}

// Entering the calendar shows the year of the clock, whatever was shown before.
TEST(YearPageProgram, EnterShowsTheCurrentYear) {
    run_steps("clock 2049-06-15 10:00:00\nwait 1.5\n",
              {{"key Enter", 2049}, {"key Right", 2050}, {"key Right", 2051}, {"key Enter\nwait 1\nkey Enter", 2049}});
}

}  // namespace

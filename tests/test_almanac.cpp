// The almanac page: the solar-term table against the generator's astronomy, the lunar months of
// 2050-2200 against its fixture, the label rules, published dates, and the labels as drawn on the
// emulated screen, glyph by glyph and slot by slot; without the mode nothing changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "calendar/almanac.h"
#include "calendar/gregorian.h"
#include "calendar/lunar_labels.h"
#include "calendar/lunar_walk.h"
#include "calendar/menu_bar.h"
#include "calendar/year_page.h"
#include "clock/palette.h"
#include "platform/civil_date.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "platform/vga_inspect.h"
#include "render/lunar_almanac_font.h"
#include "render/lunar_font.h"
#include "render/screen.h"
#include "render/text_font.h"
#include "gb2312_text.h"
#include "script_harness.h"

#include <sys/wait.h>
#include <iterator>

namespace {

// Every test leaves the mode as it found it: off.
struct almanac_on {
    almanac_on() { almanac_enable(true); }
    ~almanac_on() { almanac_enable(false); }
};

struct date {
    int year, month, day;
    bool operator<(const date& o) const { return std::tie(year, month, day) < std::tie(o.year, o.month, o.day); }
    bool operator==(const date& o) const { return year == o.year && month == o.month && day == o.day; }
};

std::ostream& operator<<(std::ostream& out, const date& d) {
    char text[40];  // room for any int, so the compiler sees no truncation
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return out << text;
}

date parse_date(const std::string& text) {
    date d{};
    EXPECT_EQ(std::sscanf(text.c_str(), "%d-%d-%d", &d.year, &d.month, &d.day), 3) << text;
    return d;
}

std::vector<std::string> data_lines(const char* name) {
    std::ifstream in(std::string(ORV_SOURCE_DIR) + "/tests/data/" + name);
    EXPECT_TRUE(in.good()) << name;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    return lines;
}

// ---- Solar terms ---------------------------------------------------------------------------

struct term_moment {
    int year, term;
    date day;
    int seconds_of_day;  // UTC+8
    double second_minus_first;
};

std::vector<term_moment> read_terms() {
    std::vector<term_moment> terms;
    for (const std::string& line : data_lines("almanac_terms.txt")) {
        std::istringstream in(line);
        term_moment t{};
        std::string day, time;
        in >> t.year >> t.term >> day >> time >> t.second_minus_first;
        EXPECT_FALSE(in.fail()) << line;
        t.day = parse_date(day);
        int h = 0, m = 0, s = 0;
        EXPECT_EQ(std::sscanf(time.c_str(), "%d:%d:%d", &h, &m, &s), 3) << line;
        t.seconds_of_day = 3600 * h + 60 * m + s;
        terms.push_back(t);
    }
    return terms;
}

// The table gives each term the date of its moment, and no other day of that month; the two
// computations agree within the generator's 60 s, and except where that span crosses midnight
// on the same date.
TEST(AlmanacTerms, TableMatchesTheAstronomyOfEveryYear) {
    std::vector<term_moment> terms = read_terms();
    ASSERT_EQ(terms.size(), 300u * 24u);
    int either_way = 0;
    for (size_t i = 0; i < terms.size(); i++) {
        const term_moment& t = terms[i];
        ASSERT_EQ(t.year, 1901 + (int)i / 24);
        ASSERT_EQ(t.term, (int)i % 24);
        EXPECT_EQ(t.day.year, t.year);
        EXPECT_EQ(t.day.month, t.term / 2 + 1) << t.year << " term " << t.term;
        EXPECT_LE(std::abs(t.second_minus_first), 60.0) << t.year << " term " << t.term;
        for (int d = 1; d <= 31; d++) {
            int16_t found = almanac_term_on((int16_t)t.year, (int16_t)t.day.month, (int16_t)d);
            if (d == t.day.day) {
                EXPECT_EQ(found, t.term) << t.day;
            } else {
                EXPECT_NE(found, t.term) << t.day << ": also on day " << d;
            }
        }
        int second = t.seconds_of_day + (int)t.second_minus_first;
        if (second < 0 || second >= 86400) either_way++;
    }
    EXPECT_LE(either_way, 2) << "terms whose date the two computations put on different days";
    EXPECT_EQ(almanac_term_on(1900, 12, 22), ALMANAC_NONE);
    EXPECT_EQ(almanac_term_on(2201, 1, 5), ALMANAC_NONE);
}

// ---- Lunar months 2050-2200 ----------------------------------------------------------------

struct month_start {
    int code;  // 1-12, leap 13-24
    int length;
};

// First days of months the walk gives, by date, for the years walked.
std::map<date, month_start> walked_month_starts(int first, int last) {
    std::map<date, month_start> starts;
    for (int y = first; y <= last; y++) {
        lunar_month_list list{};
        struct context {
            std::map<date, month_start>* starts;
            int year;
        } c{&starts, y};
        walk_lunar_year(
            (int16_t)y,
            [](void* p, const lunar_walk_day& d) {
                auto* c = static_cast<context*>(p);
                if (d.day == 1) (*c->starts)[{c->year, d.month, d.day_of_month}] = {d.code, 0};
            },
            &c, &list);
    }
    return starts;
}

TEST(AlmanacLunar, MonthStartsTo2200MatchTheGeneratorsFixture) {
    almanac_on on;
    EXPECT_EQ(lunar_last_year(), 2200);
    std::map<date, month_start> expected;
    for (const std::string& line : data_lines("lunar_fixture_2200.txt")) {
        std::istringstream in(line);
        int lunar_year = 0, month = 0, leap = 0, length = 0;
        std::string day;
        in >> lunar_year >> month >> leap >> day >> length;
        ASSERT_FALSE(in.fail()) << line;
        date d = parse_date(day);
        if (d.year >= 2050 && d.year <= 2200) expected[d] = {month + (leap ? LEAP_CODE_OFFSET : 0), length};
    }
    ASSERT_GT(expected.size(), 1800u);
    std::map<date, month_start> walked = walked_month_starts(2050, 2200);
    for (const auto& [d, m] : expected) {
        auto found = walked.find(d);
        ASSERT_NE(found, walked.end()) << d << ": no month starts on this day";
        EXPECT_EQ(found->second.code, m.code) << d;
    }
    for (const auto& [d, m] : walked) {
        EXPECT_TRUE(expected.count(d)) << d << ": the walk starts month " << m.code << " here";
    }
}

// Against a second source: python3-lunardate's month starts of the lunar years 2050-2099
// (tools/lunar/make_fixture.py), both ways, each with its lunar year as the walk hands it.
TEST(AlmanacLunar, MonthStartsTo2099MatchPythonLunardate) {
    almanac_on on;
    struct key {
        int lunar_year, code;
        bool operator<(const key& o) const { return std::tie(lunar_year, code) < std::tie(o.lunar_year, o.code); }
    };
    std::map<key, date> expected;
    for (const std::string& line : data_lines("lunar_fixture_2099.txt")) {
        std::istringstream in(line);
        int lunar_year = 0, month = 0, leap = 0;
        std::string day;
        in >> lunar_year >> month >> leap >> day;
        ASSERT_FALSE(in.fail()) << line;
        expected[{lunar_year, month + (leap ? LEAP_CODE_OFFSET : 0)}] = parse_date(day);
    }
    ASSERT_EQ(expected.size(), 619u);
    std::map<key, date> walked;
    for (int y = 2050; y <= 2100; y++) {
        walk_lunar_year(
            (int16_t)y,
            [](void* p, const lunar_walk_day& d) {
                if (d.day == 1 && d.lunar_year >= 2050 && d.lunar_year <= 2099) {
                    (*static_cast<std::map<key, date>*>(p))[{d.lunar_year, d.code}] = {d.year, d.month, d.day_of_month};
                }
            },
            &walked, nullptr);
    }
    for (const auto& [k, d] : expected) {
        ASSERT_TRUE(walked.count(k)) << "lunar " << k.lunar_year << " month " << k.code << ": not walked";
        EXPECT_EQ(walked[k], d) << "lunar " << k.lunar_year << " month " << k.code;
    }
    EXPECT_EQ(walked.size(), expected.size());
}

// The walk still begins on 1 January 1901 and, without the mode, ends with 2049.
TEST(AlmanacLunar, DefaultRangeIsUnchanged) {
    EXPECT_FALSE(almanac_enabled());
    EXPECT_EQ(lunar_last_year(), 2049);
    EXPECT_EQ(lunar_entry(2050), 0);
    lunar_month_list list{};
    int days = 0;
    walk_lunar_year(2050, [](void* n, const lunar_walk_day&) { ++*(int*)n; },
                    &days, &list);
    EXPECT_EQ(days, 0);
    EXPECT_EQ(list.count, 0);
    {
        almanac_on on;
        walk_lunar_year(2050, [](void* n, const lunar_walk_day&) { ++*(int*)n; },
                        &days, &list);
        EXPECT_EQ(days, 365);
        walk_lunar_year(2201, nullptr, nullptr, &list);
        EXPECT_EQ(list.count, 0);
    }
    // 1901-2049 are the same months in both modes.
    std::map<date, month_start> off = walked_month_starts(1901, 2049);
    almanac_on on;
    EXPECT_EQ(walked_month_starts(1901, 2049).size(), off.size());
    for (const auto& [d, m] : walked_month_starts(1901, 2049)) {
        ASSERT_TRUE(off.count(d)) << d;
        EXPECT_EQ(off[d].code, m.code) << d;
    }
}

// ---- Labels --------------------------------------------------------------------------------

enum kind { LUNAR, FESTIVAL, TERM };

struct published_day {
    date day;
    kind what;
    int index;  // festival 0 = 春节 ... 7 = 除夕, term 0 = 小寒 ... 23 = 冬至
};

// Dates as printed in Chinese wall calendars and as the national almanac publishes them.
const published_day PUBLISHED[] = {
    {{2024, 2, 10}, FESTIVAL, 0},  {{2024, 2, 24}, FESTIVAL, 1},  {{2024, 6, 10}, FESTIVAL, 2},
    {{2024, 8, 10}, FESTIVAL, 3},  {{2024, 9, 17}, FESTIVAL, 4},  {{2024, 10, 11}, FESTIVAL, 5},
    {{2024, 1, 18}, FESTIVAL, 6},  {{2024, 2, 9}, FESTIVAL, 7},   {{2023, 1, 21}, FESTIVAL, 7},
    {{2023, 1, 22}, FESTIVAL, 0},  {{2025, 1, 28}, FESTIVAL, 7},  {{2025, 1, 29}, FESTIVAL, 0},
    {{2033, 9, 8}, FESTIVAL, 4},   {{2034, 2, 18}, FESTIVAL, 7},  {{2034, 2, 19}, FESTIVAL, 0},
    {{2024, 1, 6}, TERM, 0},       {{2024, 1, 20}, TERM, 1},      {{2024, 2, 4}, TERM, 2},
    {{2024, 2, 19}, TERM, 3},      {{2024, 3, 5}, TERM, 4},       {{2024, 3, 20}, TERM, 5},
    {{2024, 4, 4}, TERM, 6},       {{2024, 4, 19}, TERM, 7},      {{2024, 5, 5}, TERM, 8},
    {{2024, 5, 20}, TERM, 9},      {{2024, 6, 5}, TERM, 10},      {{2024, 6, 21}, TERM, 11},
    /* 2024-07-06 小暑 is 六月初一: the month's name */ {{2024, 7, 22}, TERM, 13},     {{2024, 8, 7}, TERM, 14},
    {{2024, 8, 22}, TERM, 15},     {{2024, 9, 7}, TERM, 16},      {{2024, 9, 22}, TERM, 17},
    {{2024, 10, 8}, TERM, 18},     {{2024, 10, 23}, TERM, 19},    {{2024, 11, 7}, TERM, 20},
    {{2024, 11, 22}, TERM, 21},    {{2024, 12, 6}, TERM, 22},     {{2024, 12, 21}, TERM, 23},
    {{2033, 12, 21}, TERM, 23},    {{2000, 3, 20}, TERM, 5},      {{2021, 12, 21}, TERM, 23},
};

struct lunar_day {
    int16_t code, day, lunar_year;
};

std::map<date, lunar_day> lunar_days(int year) {
    std::map<date, lunar_day> days;
    struct context {
        std::map<date, lunar_day>* days;
        int year;
    } c{&days, year};
    walk_lunar_year(
        (int16_t)year,
        [](void* p, const lunar_walk_day& d) {
            auto* c = static_cast<context*>(p);
            (*c->days)[{c->year, d.month, d.day_of_month}] = {d.code, d.day, d.lunar_year};
        },
        &c, nullptr);
    return days;
}

// What the page must show on each day of a year, found from the lunar dates alone: 除夕 is the day
// before 正月初一, the fixed festivals by month and day of ordinary months, the terms from the
// astronomy fixture; festival, then month start, then term.
struct expected_label {
    std::string text;
    int16_t colour;
};

std::map<date, expected_label> expected_labels(int year, const std::map<date, int>& term_days) {
    std::map<date, lunar_day> days = lunar_days(year);
    std::map<date, lunar_day> next = lunar_days(year + 1 <= 2200 ? year + 1 : year);
    static const int FIXED[7][2] = {{1, 1}, {1, 15}, {5, 5}, {7, 7}, {8, 15}, {9, 9}, {12, 8}};
    std::map<date, expected_label> out;
    for (auto it = days.begin(); it != days.end(); ++it) {
        const date& d = it->first;
        lunar_day l = it->second;
        auto after = std::next(it);
        lunar_day tomorrow = after != days.end() ? after->second : next.begin()->second;
        int festival = -1;
        for (int f = 0; f < 7; f++) {
            if (l.code == FIXED[f][0] && l.day == FIXED[f][1]) festival = f;
        }
        if (tomorrow.code == 1 && tomorrow.day == 1) festival = 7;
        char label[5];
        expected_label e;
        if (festival >= 0) {
            e = {almanac_festival_name((int16_t)festival), ALMANAC_COLOUR_FESTIVAL};
        } else if (l.day != 1 && term_days.count(d)) {
            e = {almanac_term_name((int16_t)term_days.at(d)), ALMANAC_COLOUR_TERM};
        } else {
            int16_t colour = build_lunar_label(l.code, l.day, label);
            e = {label, colour};
        }
        out[d] = e;
    }
    return out;
}

std::map<date, int> term_days_of(const std::vector<term_moment>& terms) {
    std::map<date, int> days;
    for (const term_moment& t : terms) days[t.day] = t.term;
    return days;
}

TEST(AlmanacLabels, PublishedDates) {
    almanac_on on;
    std::map<date, int> terms = term_days_of(read_terms());
    for (const published_day& p : PUBLISHED) {
        std::map<date, expected_label> labels = expected_labels(p.day.year, terms);
        ASSERT_TRUE(labels.count(p.day)) << p.day;
        const char* name = p.what == FESTIVAL ? almanac_festival_name((int16_t)p.index)
                                              : almanac_term_name((int16_t)p.index);
        EXPECT_EQ(labels[p.day].text, name) << p.day;
        std::map<date, lunar_day> days = lunar_days(p.day.year);
        char label[5];
        int16_t colour = build_almanac_label((int16_t)p.day.year, (int16_t)p.day.month, (int16_t)p.day.day,
                                             days[p.day].lunar_year, days[p.day].code, days[p.day].day, label);
        EXPECT_EQ(std::string(label), name) << p.day;
        EXPECT_EQ(colour, p.what == FESTIVAL ? ALMANAC_COLOUR_FESTIVAL : ALMANAC_COLOUR_TERM) << p.day;
    }
    // 2033's leap eleventh month begins on 22 December, the day after the winter solstice.
    std::map<date, lunar_day> days = lunar_days(2033);
    lunar_day leap_start = days[date{2033, 12, 22}];
    EXPECT_EQ(leap_start.code, 11 + LEAP_CODE_OFFSET);
    EXPECT_EQ(leap_start.day, 1);
}

// The order of the rules on every day of 1901-2200: a festival wins over a term (and 春节 over
// 正月), a month's first day over a term, a term over the lunar day.
TEST(AlmanacLabels, RulesOnEveryDay) {
    almanac_on on;
    std::map<date, int> terms = term_days_of(read_terms());
    int festival_and_term = 0, start_and_term = 0, festivals = 0;
    for (int y = 1901; y <= 2200; y++) {
        std::map<date, lunar_day> days = lunar_days(y);
        std::map<date, expected_label> expected = expected_labels(y, terms);
        for (const auto& [d, l] : days) {
            char label[5];
            int16_t colour = build_almanac_label((int16_t)y, (int16_t)d.month, (int16_t)d.day, l.lunar_year, l.code, l.day,
                                                 label);
            ASSERT_EQ(std::string(label), expected[d].text) << d;
            ASSERT_EQ(colour, expected[d].colour) << d;
            bool term = terms.count(d) > 0;
            if (colour == ALMANAC_COLOUR_FESTIVAL) festivals++;
            if (colour == ALMANAC_COLOUR_FESTIVAL && term) festival_and_term++;
            if (l.day == 1 && term) start_and_term++;
        }
    }
    EXPECT_EQ(festivals, 300 * 8);
    EXPECT_GT(festival_and_term, 0);
    EXPECT_GT(start_and_term, 0);
}

// ---- Drawability ---------------------------------------------------------------------------

// Where a character's glyph is: the almanac index first, two bytes at a time, then the lunar index
// at an even offset. Null when neither has it.
const uint8_t* glyph_of(const char* ch) {
    for (size_t k = 0; lunar_almanac_index[k] != 0; k += 2) {
        if (lunar_almanac_index[k] == ch[0] && lunar_almanac_index[k + 1] == ch[1]) return lunar_almanac_font + 6 * k;
    }
    char key[3] = {ch[0], ch[1], 0};
    const char* found = std::strstr(lunar_font_index, key);
    if (found == nullptr || (found - lunar_font_index) % 2 != 0) return nullptr;
    return lunar_font + 6 * (found - lunar_font_index);
}

TEST(AlmanacLabels, EveryNameIsDrawable) {
    std::vector<const char*> names;
    for (int16_t f = 0; f < ALMANAC_FESTIVALS; f++) names.push_back(almanac_festival_name(f));
    for (int16_t t = 0; t < ALMANAC_TERMS; t++) names.push_back(almanac_term_name(t));
    for (const char* name : names) {
        ASSERT_EQ(std::strlen(name), 4u);
        for (int i = 0; i < 4; i += 2) {
            const uint8_t* g = glyph_of(name + i);
            ASSERT_NE(g, nullptr) << "a character of name " << (name - names[0]);
            int ink = 0;
            for (int r = 0; r < 12; r++) ink += __builtin_popcount(g[r]);
            EXPECT_GE(ink, 8) << "a glyph with almost no ink";
        }
    }
    // Every character of the almanac index is new: none is already in the lunar font.
    for (size_t k = 0; lunar_almanac_index[k] != 0; k += 2) {
        char key[3] = {lunar_almanac_index[k], lunar_almanac_index[k + 1], 0};
        const char* found = std::strstr(lunar_font_index, key);
        EXPECT_TRUE(found == nullptr || (found - lunar_font_index) % 2 != 0) << k;
    }
}

// ---- The page --------------------------------------------------------------------------------

using picture = std::vector<uint8_t>;

picture screen() {
    const uint8_t* slots = vga_slots();
    return picture(slots, slots + SCREEN_WIDTH * SCREEN_HEIGHT);
}

void start_screen() {
    devices_power_on();
    int16_t driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    set_view_palette(1);
    fill_menu_hotspots();
}

struct cell {
    int x, y;
};

// The top-left pixel of every day's label.
std::map<date, cell> label_cells(int year) {
    std::map<date, cell> cells;
    int column = weekday_of_january_first((int16_t)year);
    for (int m = 1; m <= 12; m++) {
        int row = 0;
        for (int d = 1; d <= gregorian_month_length((int16_t)year, (int16_t)m); d++) {
            cells[{year, m, d}] = {block_x((int16_t)m) + 9 + 21 * column, block_y((int16_t)m) + 26 + 22 * row};
            if (++column == 7) {
                column = 0;
                row++;
            }
        }
    }
    return cells;
}

// The header's two lunar-year names: three 12-pixel characters each, left of the year's number
// and right of 年.
struct header_box {
    int x;
};
const header_box HEADER_BOXES[2] = {{262}, {348}};

// The header as it should be: the two names drawn alone on a black screen, the rest of the row
// as the page without the mode has it.
picture expected_header(const picture& plain, const std::string& before, const std::string& after) {
    start_screen();
    fill_box(0, 0, 639, 479, 0);
    draw_text((int16_t)HEADER_BOXES[0].x, 1, gb2312(before.c_str()).c_str(), 7, 0);
    draw_text((int16_t)HEADER_BOXES[1].x, 1, gb2312(after.c_str()).c_str(), 15, 0);
    picture names = screen();
    picture row(plain.begin(), plain.begin() + 14 * SCREEN_WIDTH);
    for (const header_box& h : HEADER_BOXES) {
        for (int y = 0; y < 14; y++) {
            for (int x = h.x; x < h.x + 36; x++) row[y * SCREEN_WIDTH + x] = names[y * SCREEN_WIDTH + x];
        }
    }
    return row;
}

picture header_row(const picture& page) {
    return picture(page.begin(), page.begin() + 14 * SCREEN_WIDTH);
}

// The header names the lunar year 1 January falls in and the one 春节 begins, by stem, branch and
// animal, from the well-known cycle (甲子 1984, 甲辰 2024); on a page drawn whole and on one stepped
// to, where the last year's names are cleared first. Past the range no names are left behind.
TEST(AlmanacPage, HeaderNamesBothLunarYears) {
    const struct {
        int year;
        const char* before;
        const char* after;
    } CASES[] = {
        {1901, "庚子鼠", "辛丑牛"}, {1984, "癸亥猪", "甲子鼠"}, {2024, "癸卯兔", "甲辰龙"},
        {2025, "甲辰龙", "乙巳蛇"}, {2033, "壬子鼠", "癸丑牛"}, {2049, "戊辰龙", "己巳蛇"},
        {2057, "丙子鼠", "丁丑牛"}, {2100, "己未羊", "庚申猴"},
    };
    for (const auto& c : CASES) {
        start_screen();
        draw_year_page((int16_t)c.year, 1);
        picture plain = screen();
        almanac_on on;
        picture want = expected_header(plain, c.before, c.after);
        start_screen();
        draw_year_page((int16_t)c.year, 1);
        EXPECT_EQ(header_row(screen()), want) << c.year << " drawn whole";
        // Stepped to from a year whose names are all different characters.
        start_screen();
        draw_year_page(1950, 1);
        draw_year_page((int16_t)c.year, 0);
        EXPECT_EQ(header_row(screen()), want) << c.year << " stepped to";
    }
    // Past the almanac's range the stepped page's header is the plain one.
    int16_t last = 0;
    {
        almanac_on on;
        last = lunar_last_year();
    }
    start_screen();
    draw_year_page((int16_t)(last + 1), 1);
    picture plain = screen();
    almanac_on on;
    start_screen();
    draw_year_page(last, 1);
    draw_year_page((int16_t)(last + 1), 0);
    EXPECT_EQ(header_row(screen()), header_row(plain));
}

// Every day of these years shows the label the rules give, in its slot, glyph pixel by pixel; the
// page differs from the default page only inside the cells of festival and term days.
TEST(AlmanacPage, EveryLabelAsDrawn) {
    std::map<date, int> terms = term_days_of(read_terms());
    const int YEARS[] = {1901, 1951, 2024, 2033, 2050, 2057, 2100, 2101, 2200};
    for (int year : YEARS) {
        start_screen();
        draw_year_page((int16_t)year, 1);
        picture plain = screen();
        almanac_on on;
        start_screen();
        draw_year_page((int16_t)year, 1);
        picture page = screen();
        std::map<date, expected_label> expected = expected_labels(year, terms);
        std::map<date, cell> cells = label_cells(year);
        ASSERT_EQ(expected.size(), cells.size()) << year;
        std::vector<bool> changed_allowed(page.size(), false);
        int shown = 0;
        for (const auto& [d, c] : cells) {
            const expected_label& e = expected[d];
            bool special = e.colour == ALMANAC_COLOUR_FESTIVAL || e.colour == ALMANAC_COLOUR_TERM;
            shown += special;
            for (int k = 0; k < 2; k++) {
                const uint8_t* g = glyph_of(e.text.c_str() + 2 * k);
                ASSERT_NE(g, nullptr) << d;
                for (int r = 0; r < 12; r++) {
                    for (int b = 0; b < 8; b++) {
                        int x = c.x + 8 * k + b, y = c.y + r;
                        uint8_t slot = page[y * SCREEN_WIDTH + x];
                        bool ink = (g[r] >> (7 - b)) & 1;
                        if (ink) {
                            ASSERT_EQ(slot, e.colour) << d << " row " << r << " column " << 8 * k + b;
                        } else {
                            ASSERT_NE(slot, e.colour) << d << " row " << r << " column " << 8 * k + b;
                        }
                        if (special || (year >= 2050)) changed_allowed[y * SCREEN_WIDTH + x] = true;
                    }
                }
            }
        }
        EXPECT_GE(shown, 24) << year;  // 24 terms and 8 festivals, a few terms hidden by month starts
        for (const header_box& h : HEADER_BOXES) {
            for (int y = 1; y <= 13; y++) {
                for (int x = h.x; x < h.x + 36; x++) changed_allowed[y * SCREEN_WIDTH + x] = true;
            }
        }
        for (size_t i = 0; i < page.size(); i++) {
            if (page[i] != plain[i]) {
                ASSERT_TRUE(changed_allowed[i]) << year << ": pixel " << i % SCREEN_WIDTH << ", "
                                                << i / SCREEN_WIDTH << " changed outside a label";
            }
        }
    }
}

// ---- The script runner's switch ------------------------------------------------------------

// Runs orvantilex-script with the given options on the script in a fresh directory; the shots
// land there.
int run_runner(const std::string& options, const std::string& script, std::string* dir) {
    char pattern[] = "/tmp/orv-almanac-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return -1;
    *dir = pattern;
    std::ofstream(*dir + "/run.script") << script;
    std::string command =
        "cd " + shell_word(*dir) + " && " + shell_word(ORV_SCRIPT_BIN) + " " + options + " run.script >out.txt 2>err.txt";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Removes a run's directory at the end of the test.
struct removed_at_end {
    std::vector<std::string> dirs;
    ~removed_at_end() {
        for (const std::string& d : dirs) {
            std::error_code ignored;
            std::filesystem::remove_all(d, ignored);
        }
    }
};

const char PAGES[] =
    "clock 2024-06-15 10:08:42\nwait 1.2\nkey Enter\nwait 0.3\nmouse 5 470\nwait 0.3\nshot 2024.png\n"
    "key F2\nwait 0.3\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\ntype 2057\n"
    "key Enter\nwait 0.3\nshot 2057.png\n";

// With --almanac the whole program shows the festivals and terms and the labels of 2057; without
// it, none of them. The label cells of the 2024 page match the page drawn in-process.
TEST(AlmanacRunner, SwitchTurnsTheModeOn) {
    std::string with, without;
    removed_at_end cleanup;
    ASSERT_EQ(run_runner("--almanac", PAGES, &with), 0);
    cleanup.dirs.push_back(with);
    ASSERT_EQ(run_runner("", PAGES, &without), 0);
    cleanup.dirs.push_back(without);
    shot_image a2024, a2057, p2024, p2057;
    ASSERT_TRUE(read_shot(with + "/2024.png", &a2024));
    ASSERT_TRUE(read_shot(with + "/2057.png", &a2057));
    ASSERT_TRUE(read_shot(without + "/2024.png", &p2024));
    ASSERT_TRUE(read_shot(without + "/2057.png", &p2057));

    std::map<date, cell> cells = label_cells(2024);
    const date SPRING = {2024, 2, 10}, CLEAR_BRIGHT = {2024, 4, 4};
    for (const date& d : {SPRING, CLEAR_BRIGHT}) {
        cell c = cells[d];
        int16_t colour = d == SPRING ? ALMANAC_COLOUR_FESTIVAL : ALMANAC_COLOUR_TERM;
        EXPECT_GT(count_slot(a2024, (uint8_t)colour, c.x, c.y, c.x + 15, c.y + 11), 10) << d;
        EXPECT_EQ(count_slot(p2024, (uint8_t)colour, c.x, c.y, c.x + 15, c.y + 11), 0) << d;
    }
    {
        almanac_on on;
        start_screen();
        draw_year_page(2024, 1);
        picture page = screen();
        for (const auto& [d, c] : cells) {
            for (int y = c.y; y < c.y + 12; y++) {
                for (int x = c.x; x < c.x + 16; x++) {
                    ASSERT_EQ(shot_slot(a2024, x, y), page[y * SCREEN_WIDTH + x]) << d << " at " << x << ", " << y;
                }
            }
        }
    }
    // 2057: every cell has a label with the switch, none without.
    cells = label_cells(2057);
    for (const auto& [d, c] : cells) {
        int ink = 0, plain = 0;
        for (uint8_t slot : {7, 10, 13, 14}) {
            ink += count_slot(a2057, slot, c.x, c.y + 2, c.x + 15, c.y + 11);
            plain += count_slot(p2057, slot, c.x, c.y + 2, c.x + 15, c.y + 11);
        }
        EXPECT_GT(ink, 0) << d;
        EXPECT_EQ(plain, 0) << d;
    }
}

TEST(AlmanacRunner, SwitchWithoutAScriptIsAUsageError) {
    std::string dir;
    removed_at_end cleanup;
    EXPECT_EQ(run_runner("--almanac", "", &dir), 0);  // an empty script runs and ends at once
    cleanup.dirs.push_back(dir);
    char pattern[] = "/tmp/orv-almanac-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    cleanup.dirs.push_back(pattern);
    std::string command = shell_word(ORV_SCRIPT_BIN) + " --almanac >/dev/null 2>" + shell_word(std::string(pattern) + "/err.txt");
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::ifstream err(std::string(pattern) + "/err.txt");
    std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "orvantilex-script: missing SCRIPT\nTry 'orvantilex-script --help' for more information.\n");
}

// The year-page export honours the switch: 2057 gets its labels, 中秋 in the festival colour.
TEST(AlmanacRunner, ExportHonoursTheSwitch) {
    removed_at_end cleanup;
    std::string with, without;
    ASSERT_EQ(run_runner("--almanac --export-year 2057", "", &with), 0);
    cleanup.dirs.push_back(with);
    ASSERT_EQ(run_runner("--export-year 2057", "", &without), 0);
    cleanup.dirs.push_back(without);
    // run_runner passes run.script last: here it is the FILE the page is written to.
    shot_image a, p;
    ASSERT_TRUE(read_shot(with + "/run.script", &a));
    ASSERT_TRUE(read_shot(without + "/run.script", &p));
    cell c = label_cells(2057)[date{2057, 9, 13}];
    EXPECT_GT(count_slot(a, (uint8_t)ALMANAC_COLOUR_FESTIVAL, c.x, c.y, c.x + 15, c.y + 11), 10);
    EXPECT_EQ(count_slot(p, (uint8_t)ALMANAC_COLOUR_FESTIVAL, c.x, c.y, c.x + 15, c.y + 11), 0);
    EXPECT_EQ(count_slot(p, 7, c.x, c.y + 2, c.x + 15, c.y + 11), 0);
}

}  // namespace

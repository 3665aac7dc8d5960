// The lunar walk: dated cases, the month lists, the cells it visits, and every lunar new year and
// leap month of 1901-2049 against the published dates in tests/data/lunar_fixture.txt.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "calendar/lunar_walk.h"
#include "platform/civil_date.h"
#include "platform/device_inputs.h"
#include "platform/host_interface.h"

namespace {

struct walked_day {
    int16_t code, day, month, day_of_month, column, row, lunar_year;
};

std::vector<walked_day> walk(int16_t year, lunar_month_list* list = nullptr) {
    std::vector<walked_day> days;
    walk_lunar_year(
        year,
        [](void* context, const lunar_walk_day& d) {
            static_cast<std::vector<walked_day>*>(context)->push_back(
                {d.code, d.day, d.month, d.day_of_month, d.column, d.row, d.lunar_year});
        },
        &days, list);
    return days;
}

// The walk of every year, made once.
const std::map<int, std::vector<walked_day>>& all_years() {
    static std::map<int, std::vector<walked_day>> years;
    if (years.empty()) {
        for (int16_t y = LUNAR_FIRST_YEAR; y <= LUNAR_LAST_YEAR; y++) {
            years[y] = walk(y);
        }
    }
    return years;
}

const walked_day& lunar_date_of(int y, int m, int d) {
    const std::vector<walked_day>& days = all_years().at(y);
    for (const walked_day& w : days) {
        if (w.month == m && w.day_of_month == d) {
            return w;
        }
    }
    ADD_FAILURE() << y << "-" << m << "-" << d << " not walked";
    return days.front();
}

struct dated_case {
    int year, month, day;
    int16_t code, lunar_day;
};

const dated_case DATED[] = {
    {1901, 1, 1, 11, 11},   // the stored start
    {1901, 1, 31, 12, 12},  //
    {1901, 2, 19, 1, 1},    // lunar new year 1901
    {1984, 11, 23, 22, 1},  // leap month after month 10
    {1984, 12, 31, 11, 10},
    {1989, 8, 1, 6, 30},      // the mended 1989: month 6 has 30 days ...
    {1989, 8, 2, 7, 1},       // ... and month 7 begins on 2 August
    {2000, 1, 1, 11, 25},
    {2000, 2, 5, 1, 1},
    {2006, 1, 29, 1, 1},
    {2013, 6, 7, 4, 29},  // the mended 2013: month 4 has 29 days ...
    {2013, 6, 8, 5, 1},   // ... month 5 begins on 8 June ...
    {2013, 6, 12, 5, 5},  // ... and its fifth day is 12 June
    {2020, 5, 23, 16, 1},  // leap month after month 4
    {2023, 1, 21, 12, 30},
    {2023, 1, 22, 1, 1},
    {2023, 3, 22, 14, 1},  // leap month after month 2
    {2023, 7, 31, 6, 14},
    {2033, 1, 1, 12, 1},
    {2033, 12, 22, 23, 1},  // leap month after month 11
    {2033, 12, 31, 23, 10},
    {2034, 1, 20, 12, 1},
    {2034, 2, 19, 1, 1},
    {2049, 2, 2, 1, 1},
    {2049, 12, 31, 12, 7},
};

TEST(LunarWalk, DatedCases) {
    for (const dated_case& c : DATED) {
        const walked_day& w = lunar_date_of(c.year, c.month, c.day);
        EXPECT_EQ(w.code, c.code) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(w.day, c.lunar_day) << c.year << "-" << c.month << "-" << c.day;
    }
}

// 1 January 2034 lies in 2033's leap month after month 11 (29 days, begun 22 December 2033).
TEST(LunarWalk, JanuaryTwoThousandThirtyFourIsInTheLeapMonth) {
    for (int d = 1; d <= 19; d++) {
        const walked_day& w = lunar_date_of(2034, 1, d);
        EXPECT_EQ(w.code, 23) << "January " << d;
        EXPECT_EQ(w.day, d + 10) << "January " << d;
    }
}

TEST(LunarWalk, MonthListsHoldFourteenEntriesOrFifteen) {
    const std::set<int> fifteen = {1919, 1938, 1984};
    for (int16_t y = LUNAR_FIRST_YEAR; y <= LUNAR_LAST_YEAR; y++) {
        lunar_month_list list;
        walk(y, &list);
        EXPECT_EQ(list.count, fifteen.count(y) ? 15 : 14) << y;
        // It ends with month 12 of lunar year y, which reaches into the next Gregorian year.
        EXPECT_EQ(list.code[list.count - 1], 12) << y;
    }
    lunar_month_list list;
    walk(1984, &list);
    const int16_t codes_1984[15] = {11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 22, 11, 12};
    for (int i = 0; i < 15; i++) {
        EXPECT_EQ(list.code[i], codes_1984[i]) << "entry " << i;
    }
}

TEST(LunarWalk, NoDaysOutsideTheTableYears) {
    for (int16_t year : {(int16_t)1, (int16_t)1900, (int16_t)2050, (int16_t)9999}) {
        EXPECT_TRUE(walk(year).empty()) << year;
    }
}

// Every day of every year once, in calendar order, in the cell the day number uses: the weekday
// from the calendar arithmetic and the row from the weekday of the month's first day.
TEST(LunarWalk, VisitsEveryDayInItsCell) {
    for (const auto& [year, days] : all_years()) {
        size_t at = 0;
        for (int m = 1; m <= 12; m++) {
            int64_t first = civil_day_number(year, m, 1);
            int first_column = (int)(((first + 4) % 7 + 7) % 7);  // 1 January 1970 was a Thursday
            for (int d = 1; civil_date_valid(year, m, d); d++, at++) {
                ASSERT_LT(at, days.size()) << year;
                const walked_day& w = days[at];
                ASSERT_EQ(w.month, m) << year << "-" << m << "-" << d;
                ASSERT_EQ(w.day_of_month, d) << year << "-" << m << "-" << d;
                ASSERT_EQ(w.column, (first_column + d - 1) % 7) << year << "-" << m << "-" << d;
                ASSERT_EQ(w.row, (first_column + d - 1) / 7) << year << "-" << m << "-" << d;
            }
        }
        EXPECT_EQ(at, days.size()) << year;
    }
}

struct gregorian_date {
    int year, month, day;
    bool operator<(const gregorian_date& o) const {
        return std::tie(year, month, day) < std::tie(o.year, o.month, o.day);
    }
    bool operator==(const gregorian_date& o) const {
        return year == o.year && month == o.month && day == o.day;
    }
};

std::ostream& operator<<(std::ostream& out, const gregorian_date& d) {
    char text[40];  // room for any int, so the compiler sees no truncation
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return out << text;
}

struct published_facts {
    std::map<int, gregorian_date> new_year;                      // lunar year -> first day
    std::map<std::pair<int, int>, gregorian_date> leap_month;    // (lunar year, month before) -> first day
};

published_facts read_fixture() {
    published_facts facts;
    std::ifstream in(std::string(ORV_SOURCE_DIR) + "/tests/data/lunar_fixture.txt");
    EXPECT_TRUE(in.good()) << "tests/data/lunar_fixture.txt";
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string kind, date;
        int lunar_year = 0, month = 0;
        fields >> kind >> lunar_year;
        if (kind == "leap") {
            fields >> month;
        }
        fields >> date;
        gregorian_date g{};
        EXPECT_EQ(std::sscanf(date.c_str(), "%d-%d-%d", &g.year, &g.month, &g.day), 3) << line;
        if (kind == "new_year") {
            facts.new_year[lunar_year] = g;
        } else if (kind == "leap") {
            facts.leap_month[{lunar_year, month}] = g;
        } else {
            ADD_FAILURE() << "unknown line: " << line;
        }
    }
    return facts;
}

// Both ways: every published date is a first day in the walk, and every new year and leap month
// the walk shows is a published one.
TEST(LunarWalk, NewYearsAndLeapMonthsMatchThePublishedDates) {
    published_facts facts = read_fixture();
    ASSERT_EQ(facts.new_year.size(), 149u);
    ASSERT_EQ(facts.leap_month.size(), 54u);

    std::map<int, gregorian_date> walked_new_year;
    std::map<std::pair<int, int>, gregorian_date> walked_leap;
    for (const auto& [year, days] : all_years()) {
        for (const walked_day& w : days) {
            gregorian_date g{year, w.month, w.day_of_month};
            if (w.day == 1 && w.code == 1) {
                // A new year in January or February of year belongs to lunar year year.
                walked_new_year[year] = g;
            }
            if (w.day == 1 && w.code > LEAP_CODE_OFFSET) {
                // Every leap month of the table begins in the Gregorian year of its lunar year.
                walked_leap[{year, w.code - LEAP_CODE_OFFSET}] = g;
            }
        }
    }
    for (const auto& [lunar_year, date] : facts.new_year) {
        ASSERT_TRUE(walked_new_year.count(lunar_year)) << "no new year in " << lunar_year;
        EXPECT_EQ(walked_new_year[lunar_year], date) << "new year of " << lunar_year;
    }
    EXPECT_EQ(walked_new_year.size(), facts.new_year.size());
    for (const auto& [key, date] : facts.leap_month) {
        ASSERT_TRUE(walked_leap.count(key)) << "no leap month after " << key.second << " in " << key.first;
        EXPECT_EQ(walked_leap[key], date) << "leap month after " << key.second << " in " << key.first;
    }
    EXPECT_EQ(walked_leap.size(), facts.leap_month.size());
}

// The lunar year handed with every day: the one before until the published new year, its own
// from that day on, so a month 12 in January and one in December belong to different years.
TEST(LunarWalk, EveryDayCarriesItsLunarYear) {
    published_facts facts = read_fixture();
    for (const auto& [year, days] : all_years()) {
        ASSERT_TRUE(facts.new_year.count(year)) << year;
        const gregorian_date& new_year = facts.new_year.at(year);
        for (const walked_day& w : days) {
            gregorian_date g{year, w.month, w.day_of_month};
            ASSERT_EQ(w.lunar_year, g < new_year ? year - 1 : year) << g;
        }
    }
}

}  // namespace

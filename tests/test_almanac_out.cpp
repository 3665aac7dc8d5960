// The calendar file's line folding, on lines made to fall on every kind of boundary, and the
// almanac year's facts where the text leans on them: the leap month, the lunar year before 1901.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/almanac_year.h"
#include "host/common/almanac_out.h"

namespace {

// The physical lines of a folded content line, without their CRLF.
std::vector<std::string> physical_lines(const std::string& folded) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = folded.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(folded.substr(start, end - start));
    }
    EXPECT_EQ(start, folded.size()) << "the last line is not ended by CRLF";
    return lines;
}

bool starts_a_character(unsigned char byte) {
    return (byte & 0xC0) != 0x80;
}

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; i++) out += piece;
    return out;
}

}  // namespace

// Each line: at most 75 octets, a continuation starts with one space, no cut inside a character,
// and unfolding (removing CRLF and the space) gives the line back.
TEST(AlmanacOut, FoldsAt75OctetsNeverInsideACharacter) {
    const std::string CASES[] = {
        "",
        repeated("a", 75),
        repeated("a", 76),
        repeated("a", 300),
        "DESCRIPTION:" + repeated("冬", 40),                 // three-byte characters across every offset
        "X:" + repeated("冬", 30),
        "XY:" + repeated("冬", 30),
        "S:" + repeated("\xF0\x9F\x8C\x99", 40),           // four bytes a character
        "SUMMARY:" + repeated("a冬\xC2\xB0", 30),          // one, three and two bytes in turn
    };
    for (const std::string& line : CASES) {
        SCOPED_TRACE(line);
        std::string out;
        ics_line(&out, line);
        std::vector<std::string> lines = physical_lines(out);
        ASSERT_FALSE(lines.empty());
        std::string unfolded;
        for (size_t i = 0; i < lines.size(); i++) {
            EXPECT_LE(lines[i].size(), 75u) << "line " << i;
            if (i > 0) {
                ASSERT_FALSE(lines[i].empty());
                EXPECT_EQ(lines[i][0], ' ') << "line " << i;
                lines[i].erase(0, 1);
                EXPECT_FALSE(lines[i].empty()) << "a continuation with nothing on it";
            }
            if (!lines[i].empty()) {
                EXPECT_TRUE(starts_a_character((unsigned char)lines[i][0])) << "line " << i << " starts mid-character";
            }
            unfolded += lines[i];
        }
        EXPECT_EQ(unfolded, line);
        // Folded only where needed: every line but the last is full to within one character.
        for (size_t i = 0; i + 1 < lines.size(); i++) {
            EXPECT_GE(lines[i].size() + (i > 0 ? 1 : 0), 72u) << "line " << i << " folded early";
        }
    }
}

TEST(AlmanacOut, YearsAndSpans) {
    struct span_case {
        const char* text;
        bool range, ok;
        int from, to;
    };
    const span_case CASES[] = {
        {"2024", false, true, 2024, 2024},     {"1901", false, true, 1901, 1901},
        {"2200", false, true, 2200, 2200},     {"1900", false, false, 0, 0},
        {"2201", false, false, 0, 0},          {"2024-2025", false, false, 0, 0},
        {"2024-2026", true, true, 2024, 2026}, {"2024", true, true, 2024, 2024},
        {"2026-2024", true, false, 0, 0},      {"1900-2000", true, false, 0, 0},
        {"2024-", true, false, 0, 0},          {"-2024", true, false, 0, 0},
        {"2024--2025", true, false, 0, 0},     {"+2024", true, false, 0, 0},
        {" 2024", true, false, 0, 0},          {"", true, false, 0, 0},
    };
    for (const span_case& c : CASES) {
        SCOPED_TRACE(c.text);
        int from = 0, to = 0;
        std::string why;
        bool ok = almanac_years(c.text, c.range, &from, &to, &why);
        ASSERT_EQ(ok, c.ok) << why;
        if (ok) {
            EXPECT_EQ(from, c.from);
            EXPECT_EQ(to, c.to);
        } else {
            EXPECT_FALSE(why.empty());
        }
    }
}

// Lunar 1900 began before the walk's first day; its first day comes from the generator.
TEST(AlmanacOut, LunarYearsOfTheFirstAndLastYears) {
    almanac_enable(true);
    almanac_year y;
    ASSERT_TRUE(almanac_year_of(1901, &y));
    ASSERT_EQ(y.lunar_year_count, 2);
    EXPECT_EQ(y.lunar_years[0].lunar_year, 1900);
    EXPECT_EQ(y.lunar_years[0].begins.month, 1);
    EXPECT_EQ(y.lunar_years[0].begins.day, 31);
    EXPECT_EQ(y.lunar_years[1].begins.month, 2);
    EXPECT_EQ(y.lunar_years[1].begins.day, 19);
    ASSERT_TRUE(almanac_year_of(2200, &y));
    EXPECT_FALSE(almanac_year_of(1900, &y));
    EXPECT_FALSE(almanac_year_of(2201, &y));
    almanac_enable(false);
    EXPECT_FALSE(almanac_year_of(2050, &y)) << "past 2049 the table is read only in the almanac mode";
    EXPECT_TRUE(almanac_year_of(2049, &y));
}

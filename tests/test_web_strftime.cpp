// The page build's strftime against the native C library's, in the "C" locale: every conversion
// the standard names, on dates that cross year, week and hour boundaries, with the program's own
// GB2312 date format among them, and with buffers too small by one.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <ctime>
#include <string>

#include "host/web/web_strftime.h"

namespace {

std::tm at(int year, int month, int day, int hour, int minute, int second) {
    std::tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = 0;
    time_t seconds = timegm(&t);  // fills weekday and day of the year
    gmtime_r(&seconds, &t);
    return t;
}

const char* const FORMATS[] = {
    "%a %A %b %B %h", "%C %d %D %e %F", "%g %G %V", "%H %I %j %m %M", "%n%t%%", "%p %r %R %S %T",
    "%u %U %w %W", "%y %Y", "%c", "%x %X", "%Ey %OH %Od",
    // The clock's date line: GB2312 bytes around the conversions.
    "%Y\xC4\xEA%m\xD4\xC2%d\xC8\xD5 \xD0\xC7\xC6\xDA", "plain text, no conversion",
};

}  // namespace

TEST(WebStrftime, EqualsTheCLibraryInTheCLocale) {
    ASSERT_NE(std::setlocale(LC_TIME, "C"), nullptr);
    const std::tm dates[] = {
        at(2024, 6, 15, 10, 0, 3), at(2024, 12, 30, 0, 0, 0), at(2021, 1, 3, 23, 59, 59),
        at(2020, 12, 31, 12, 30, 0), at(2027, 1, 1, 11, 5, 9),  at(1999, 12, 31, 13, 0, 0),
        at(2026, 12, 28, 0, 0, 0),   at(2010, 1, 4, 6, 7, 8),
    };
    for (const std::tm& date : dates) {
        for (const char* format : FORMATS) {
            char expected[200], got[200];
            std::memset(expected, 'x', sizeof expected);
            std::memset(got, 'x', sizeof got);
            size_t n = std::strftime(expected, sizeof expected, format, &date);
            ASSERT_GT(n, 0u) << format;
            EXPECT_EQ(web_strftime(got, sizeof got, format, &date), n) << format;
            EXPECT_EQ(std::string(got), std::string(expected)) << format;
            // Exactly the room it needs works; one byte less gives 0, as the C library does.
            EXPECT_EQ(web_strftime(got, n + 1, format, &date), n) << format;
            EXPECT_EQ(web_strftime(got, n, format, &date), 0u) << format;
        }
    }
}

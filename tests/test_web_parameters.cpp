// The page's address parameters: split and decoded as forms are, then read by the window
// program's own option parser; what is wrong named in one line, in UTF-8, the rest still used.
#include <gtest/gtest.h>

#include <string>

#include "host/web/web_parameters.h"

namespace {

struct parameters_case {
    const char* query;
    bool almanac, muted;
    int quiet_from, quiet_to;
    const char* said;  // the whole line the page shows, "" for none
    bool awake = true;
};

const parameters_case CASES[] = {
    {"", false, false, -1, -1, ""},
    {"almanac&mute&quiet=22-7", true, true, 22, 7, ""},
    // Percent escapes and '+', in names and values alike; empty parts are nothing.
    {"quiet=22%2D7", false, false, 22, 7, ""},
    {"%6Du%74e&&%71uiet=0%2d24&", false, true, 0, 24, ""},
    {"quiet=22-7&quiet=1-2", false, false, 1, 2, ""},
    // An unknown one is named decoded, in UTF-8; the others count.
    {"%E9%9D%99%E9%9F%B3&mute", false, true, -1, -1,
     "unknown parameter '\xE9\x9D\x99\xE9\x9F\xB3' (almanac, daylight, mute, quiet=HH-HH, awake=off)"},
    {"\xE9\x9D\x99+\xE9\x9F\xB3", false, false, -1, -1,
     "unknown parameter '\xE9\x9D\x99 \xE9\x9F\xB3' (almanac, daylight, mute, quiet=HH-HH, awake=off)"},
    {"mute+", false, false, -1, -1, "unknown parameter 'mute ' (almanac, daylight, mute, quiet=HH-HH, awake=off)"},
    {"a%3Db=1", false, false, -1, -1, "unknown parameter 'a=b' (almanac, daylight, mute, quiet=HH-HH, awake=off)"},
    // Control characters are shown as their escapes, not put on the line.
    {"x%0Ay&almanac", true, false, -1, -1, "unknown parameter 'x%0Ay' (almanac, daylight, mute, quiet=HH-HH, awake=off)"},
    // The parser's own refusals, its option's name left off, the value as it was written.
    {"quiet=25-7&mute", false, true, -1, -1,
     "parameter quiet: '25-7' is not two different hours HH-HH from 0 to 24, such as 22-7"},
    {"quiet=%E5%8D%81-7", false, false, -1, -1,
     "parameter quiet: '\xE5\x8D\x81-7' is not two different hours HH-HH from 0 to 24, such as 22-7"},
    {"quiet", false, false, -1, -1, "parameter quiet needs a value"},
    {"almanac=1&mute=", false, false, -1, -1,
     "parameter almanac takes no value; parameter mute takes no value"},
    // Malformed escapes: the part as written and what stands at its '%'.
    {"quiet=22%2", false, false, -1, -1,
     "parameter 'quiet=22%2': '%2' is not a percent escape (% and two hex digits)"},
    {"mu%zzte&almanac", true, false, -1, -1,
     "parameter 'mu%zzte': '%zz' is not a percent escape (% and two hex digits)"},
    {"mute%", false, false, -1, -1, "parameter 'mute%': '%' is not a percent escape (% and two hex digits)"},
    // Decoded bytes that are no UTF-8 (a lone byte, a surrogate, an overlong form), and a NUL that
    // would cut the value short for the parser.
    {"caf%E9&mute", false, true, -1, -1, "parameter 'caf%E9' is not UTF-8 text once decoded"},
    {"quiet=%ED%A0%80", false, false, -1, -1, "parameter 'quiet=%ED%A0%80' is not UTF-8 text once decoded"},
    {"%C0%AF", false, false, -1, -1, "parameter '%C0%AF' is not UTF-8 text once decoded"},
    {"quiet=22-7%00x", false, false, -1, -1, "parameter 'quiet=22-7%00x' holds a NUL byte"},
    // The page's own: the screen kept on or not; only on or off.
    {"awake=off&mute", false, true, -1, -1, "", false},
    {"awake=off&awake=on", false, false, -1, -1, "", true},
    {"awake", false, false, -1, -1, "parameter awake needs a value, on or off"},
    {"awake=no&almanac", true, false, -1, -1, "parameter awake: 'no' is not on or off"},
    {"awake=OFF", false, false, -1, -1, "parameter awake: 'OFF' is not on or off"},
    // Three are named; the rest counted.
    {"a&b&c&d&e&mute", false, true, -1, -1,
     "unknown parameter 'a' (almanac, daylight, mute, quiet=HH-HH, awake=off); unknown parameter 'b' (almanac, daylight, mute, quiet=HH-HH, awake=off); "
     "unknown parameter 'c' (almanac, daylight, mute, quiet=HH-HH, awake=off); and 2 more parameters wrong"},
};

TEST(WebParameters, ReadAsTheWindowsOptionsOnceDecoded) {
    for (const parameters_case& c : CASES) {
        SCOPED_TRACE(c.query);
        web_parameters p = read_web_parameters(c.query);
        EXPECT_EQ(p.almanac, c.almanac);
        EXPECT_EQ(p.muted, c.muted);
        EXPECT_EQ(p.quiet_from, c.quiet_from);
        EXPECT_EQ(p.quiet_to, c.quiet_to);
        EXPECT_EQ(p.said, c.said);
        EXPECT_EQ(p.awake, c.awake);
    }
}

// Past the first kilobyte the parameters still count; a long name is shown cut, by characters.
TEST(WebParameters, LongQueriesAreReadWhole) {
    std::string query(1020, 'x');
    query += "&mute&quiet=22-7";
    web_parameters p = read_web_parameters(query);
    EXPECT_TRUE(p.muted);
    EXPECT_EQ(p.quiet_from, 22);
    EXPECT_EQ(p.said, "unknown parameter '" + std::string(40, 'x') + "...' (almanac, daylight, mute, quiet=HH-HH, awake=off)");

    std::string wide;
    for (int i = 0; i < 50; i++) {
        wide += "%E9%9D%99";
    }
    std::string shown;
    for (int i = 0; i < 40; i++) {
        shown += "\xE9\x9D\x99";
    }
    EXPECT_EQ(read_web_parameters(wide).said, "unknown parameter '" + shown + "...' (almanac, daylight, mute, quiet=HH-HH, awake=off)");

    // Up to the bound everything is read; past it nothing is, and the line says why.
    std::string longest = std::string(WEB_QUERY_MAX_BYTES - 5, 'x') + "&mute";
    ASSERT_EQ(longest.size(), WEB_QUERY_MAX_BYTES);
    EXPECT_TRUE(read_web_parameters(longest).muted);
    web_parameters refused = read_web_parameters(longest + "&");
    EXPECT_FALSE(refused.muted);
    EXPECT_EQ(refused.said, "the address's parameters are 8193 bytes, more than the 8192 the page reads: "
                            "none of them is used");
    EXPECT_EQ(refuse_web_query(2000000).said, "the address's parameters are 2000000 bytes, more than the 8192 "
                                               "the page reads: none of them is used");
}

// ?daylight turns the map's night on, alone or with the others; with a value it is refused and
// the rest still count.
TEST(WebParameters, Daylight) {
    EXPECT_FALSE(read_web_parameters("almanac&mute").daylight);
    web_parameters p = read_web_parameters("daylight&almanac");
    EXPECT_TRUE(p.daylight);
    EXPECT_TRUE(p.almanac);
    EXPECT_EQ(p.said, "");
    web_parameters q = read_web_parameters("daylight=yes&mute");
    EXPECT_FALSE(q.daylight);
    EXPECT_TRUE(q.muted);
    EXPECT_EQ(q.said, "parameter daylight takes no value");
}

}  // namespace

// The window program's command line and the quiet hours: what each option sets, what is refused
// and with which words, and which chimes a span of quiet hours silences.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "host/common/host_time.h"
#include "host/core/chime_timing.h"
#include "host/common/window_command.h"
#include "platform/civil_date.h"

namespace {

window_command parse(std::vector<std::string> words, const char* screensaver_window = nullptr) {
    words.insert(words.begin(), "orvantilex");
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    return parse_window_command((int)words.size(), argv.data(), screensaver_window);
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

struct accepted_case {
    std::vector<std::string> words;
    const char* screensaver_window;
    window_action action;
    // What the options must hold afterwards.
    int scale, quiet_from, quiet_to;
    bool fullscreen, muted, root_window, chimes;
    uint64_t foreign_window;
};

TEST(WindowOptions, AcceptedCommandLines) {
    const window_action RUN = window_action::run;
    const accepted_case CASES[] = {
        {{}, nullptr, RUN, 0, -1, -1, false, false, false, true, 0},
        {{"--fullscreen"}, nullptr, RUN, 0, -1, -1, true, false, false, true, 0},
        {{"--fullscreen", "--window"}, nullptr, RUN, 0, -1, -1, false, false, false, true, 0},
        {{"--window", "--fullscreen"}, nullptr, RUN, 0, -1, -1, true, false, false, true, 0},
        {{"--scale", "3"}, nullptr, RUN, 3, -1, -1, false, false, false, true, 0},
        {{"--scale=16"}, nullptr, RUN, 16, -1, -1, false, false, false, true, 0},
        {{"--scale", "01"}, nullptr, RUN, 1, -1, -1, false, false, false, true, 0},
        {{"--mute"}, nullptr, RUN, 0, -1, -1, false, true, false, true, 0},
        {{"--quiet-hours", "22-7"}, nullptr, RUN, 0, 22, 7, false, false, false, true, 0},
        {{"--quiet-hours=08-12"}, nullptr, RUN, 0, 8, 12, false, false, false, true, 0},
        {{"--quiet-hours", "0-24"}, nullptr, RUN, 0, 0, 24, false, false, false, true, 0},
        {{"--quiet-hours", "24-6"}, nullptr, RUN, 0, 0, 6, false, false, false, true, 0},
        {{"--full", "--sc", "2"}, nullptr, RUN, 2, -1, -1, true, false, false, true, 0},  // unambiguous prefixes
        // Screensaver mode: chimes off unless asked; XSCREENSAVER_WINDOW only with --root.
        {{"--root"}, nullptr, RUN, 0, -1, -1, false, false, true, false, 0},
        {{"--root"}, "", RUN, 0, -1, -1, false, false, true, false, 0},
        {{"--root"}, "0x2a00007", RUN, 0, -1, -1, false, false, false, false, 0x2a00007},
        {{"--root", "--chimes"}, "44040199", RUN, 0, -1, -1, false, false, false, true, 44040199},
        {{}, "0x2a00007", RUN, 0, -1, -1, false, false, false, true, 0},
        {{"--window-id", "0x1A"}, nullptr, RUN, 0, -1, -1, false, false, false, false, 0x1a},
        {{"--window-id=123", "--root"}, "0x2a00007", RUN, 0, -1, -1, false, false, false, false, 123},
        {{"--window-id", "4294967295", "--mute", "--chimes"}, nullptr, RUN, 0, -1, -1, false, true, false, true,
         0xFFFFFFFFu},
        // Help and version win over everything else, even a wrong value after them.
        {{"--help"}, nullptr, window_action::help, 0, -1, -1, false, false, false, true, 0},
        {{"-h", "--fullscreen"}, nullptr, window_action::help, 0, -1, -1, true, false, false, true, 0},
        {{"--version"}, nullptr, window_action::version, 0, -1, -1, false, false, false, true, 0},
        {{"--version", "--help"}, nullptr, window_action::help, 0, -1, -1, false, false, false, true, 0},
    };
    for (const accepted_case& c : CASES) {
        SCOPED_TRACE(joined(c.words) + (c.screensaver_window ? std::string(" XSCREENSAVER_WINDOW=") + c.screensaver_window : ""));
        window_command command = parse(c.words, c.screensaver_window);
        ASSERT_EQ(command.action, c.action) << command.error;
        EXPECT_EQ(command.error, "");
        EXPECT_EQ(command.options.scale, c.scale);
        EXPECT_EQ(command.options.quiet_from, c.quiet_from);
        EXPECT_EQ(command.options.quiet_to, c.quiet_to);
        EXPECT_EQ(command.options.fullscreen, c.fullscreen);
        EXPECT_EQ(command.options.muted, c.muted);
        EXPECT_EQ(command.options.root_window, c.root_window);
        EXPECT_EQ(command.options.foreign_window, c.foreign_window);
        EXPECT_EQ(command.options.chimes, c.chimes);
    }
}

TEST(WindowOptions, ExportYear) {
    struct export_case {
        std::vector<std::string> words;
        int year, scale;
        const char* path;
    };
    const export_case CASES[] = {
        {{"--export-year", "2025", "2025.png"}, 2025, 1, "2025.png"},
        {{"--export-year", "2025", "--scale", "4", "out/2025.png"}, 2025, 4, "out/2025.png"},
        {{"--export-year=1", "a b.png", "--scale=2"}, 1, 2, "a b.png"},
        {{"--scale", "3", "--export-year", "9999", "-"}, 9999, 3, "-"},
    };
    for (const export_case& c : CASES) {
        SCOPED_TRACE(joined(c.words));
        window_command command = parse(c.words);
        ASSERT_EQ(command.action, window_action::export_year) << command.error;
        EXPECT_EQ(command.export_year, c.year);
        EXPECT_EQ(command.export_scale, c.scale);
        EXPECT_EQ(command.export_path, c.path);
        EXPECT_FALSE(command.almanac);
    }
}

TEST(WindowOptions, AlmanacGoesWithAWindowAndAnExport) {
    EXPECT_FALSE(parse({}).almanac);
    window_command run = parse({"--almanac", "--scale", "2"});
    ASSERT_EQ(run.action, window_action::run) << run.error;
    EXPECT_TRUE(run.almanac);
    EXPECT_EQ(run.options.scale, 2);
    window_command page = parse({"--export-year", "2033", "--almanac", "2033.png"});
    ASSERT_EQ(page.action, window_action::export_year) << page.error;
    EXPECT_TRUE(page.almanac);
    EXPECT_EQ(page.export_year, 2033);
    EXPECT_EQ(page.export_path, "2033.png");
}

// The almanac's text and calendar file open no window: the words go on as given (almanac_out
// checks the years), and nothing of a window goes with them.
TEST(WindowOptions, AlmanacTextAndCalendarFile) {
    struct almanac_case {
        std::vector<std::string> words;
        window_action action;
        const char* years;
        const char* path;
    };
    const almanac_case CASES[] = {
        {{"--almanac-text", "2024"}, window_action::almanac_text, "2024", ""},
        {{"--almanac-text=2200", "--almanac"}, window_action::almanac_text, "2200", ""},
        {{"--almanac-text", "junk"}, window_action::almanac_text, "junk", ""},
        {{"--export-ics", "2024-2026", "a.ics"}, window_action::export_ics, "2024-2026", "a.ics"},
        {{"--export-ics=1901", "-"}, window_action::export_ics, "1901", "-"},
    };
    for (const almanac_case& c : CASES) {
        SCOPED_TRACE(joined(c.words));
        window_command command = parse(c.words);
        ASSERT_EQ(command.action, c.action) << command.error;
        EXPECT_EQ(command.almanac_years, c.years);
        EXPECT_EQ(command.export_path, c.path);
    }
    struct refused {
        std::vector<std::string> words;
        const char* error;
    };
    const refused REFUSED[] = {
        {{"--almanac-text", "2024", "x"}, "unexpected argument 'x'"},
        {{"--almanac-text", "2024", "--mute"}, "--almanac-text opens no window and takes no window option"},
        {{"--export-ics", "2024", "--scale", "2", "a.ics"}, "--export-ics opens no window and takes no window option"},
        {{"--export-ics", "2024"}, "--export-ics needs the file name: --export-ics FROM[-TO] FILE"},
        {{"--export-ics", "2024", "a.ics", "b.ics"}, "--export-ics writes one file, not 2"},
        {{"--export-ics", "2024", "--almanac-text", "2024", "a.ics"},
         "--export-year, --almanac-text and --export-ics are one each, alone"},
        {{"--export-year", "2024", "--export-ics", "2024", "a.ics"},
         "--export-year, --almanac-text and --export-ics are one each, alone"},
        {{"--almanac-text"}, "--almanac-text needs a value"},
    };
    for (const refused& c : REFUSED) {
        SCOPED_TRACE(joined(c.words));
        window_command command = parse(c.words);
        ASSERT_EQ(command.action, window_action::error);
        EXPECT_EQ(command.error, c.error);
    }
}

// The daylight mode goes with a window (the map is the clock's); with an export it is refused as
// every window option is, and nothing is written.
TEST(WindowOptions, DaylightGoesWithAWindowOnly) {
    EXPECT_FALSE(parse({}).daylight);
    window_command run = parse({"--daylight", "--almanac"});
    ASSERT_EQ(run.action, window_action::run) << run.error;
    EXPECT_TRUE(run.daylight);
    EXPECT_TRUE(run.almanac);
    window_command page = parse({"--export-year", "2024", "--daylight", "2024.png"});
    EXPECT_EQ(page.action, window_action::error);
    EXPECT_NE(page.error.find("--export-year takes only"), std::string::npos) << page.error;
    EXPECT_EQ(parse({"--daylight=1"}).action, window_action::error);
}

// --drift goes with a window of the program's own and with screensaver mode, never with an
// export (which writes the page as the calendar view draws it).
TEST(WindowOptions, DriftGoesWithAWindowAndTheScreensaver) {
    EXPECT_FALSE(parse({}).options.drift);
    EXPECT_FALSE(parse({"--root"}).options.drift);
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"--drift"}, {"--fullscreen", "--drift"}, {"--root", "--drift"}, {"--drift", "--window-id", "0x1a", "--chimes"}}) {
        SCOPED_TRACE(joined(words));
        window_command command = parse(words);
        ASSERT_EQ(command.action, window_action::run) << command.error;
        EXPECT_TRUE(command.options.drift);
    }
    window_command export_year = parse({"--export-year", "2024", "--drift", "2024.png"});
    EXPECT_EQ(export_year.action, window_action::error);
    EXPECT_EQ(export_year.error, "--export-year takes only --scale, --almanac and the file name");
}

// The display is forced only by --display; its value is one of two names, as given.
TEST(WindowOptions, DisplayChoice) {
    struct display_case {
        std::vector<std::string> words;
        const char* display;  // null: refused with error
        const char* error;
    };
    const display_case CASES[] = {
        {{}, "", ""},
        {{"--display", "x11"}, "x11", ""},
        {{"--display=wayland"}, "wayland", ""},
        {{"--disp", "x11", "--scale", "2"}, "x11", ""},
        {{"--display", "wayland", "--display", "x11"}, "x11", ""},  // the last one counts
        {{"--display", "X11"}, nullptr, "--display: 'X11' is not x11 or wayland"},
        {{"--display", "sdl"}, nullptr, "--display: 'sdl' is not x11 or wayland"},
        {{"--display", ""}, nullptr, "--display: '' is not x11 or wayland"},
        {{"--display"}, nullptr, "--display needs a value"},
        {{"--display", "x11", "--export-year", "2024", "a.png"}, nullptr,
         "--export-year takes only --scale, --almanac and the file name"},
    };
    for (const display_case& c : CASES) {
        SCOPED_TRACE(joined(c.words));
        window_command command = parse(c.words);
        if (!c.display) {
            EXPECT_EQ(command.action, window_action::error);
            EXPECT_EQ(command.error, c.error);
            continue;
        }
        ASSERT_EQ(command.action, window_action::run) << command.error;
        EXPECT_STREQ(command.options.display, c.display);
    }
}

TEST(WindowOptions, RefusedCommandLines) {
    struct refused_case {
        std::vector<std::string> words;
        const char* screensaver_window;
        const char* error;  // the whole line
        bool help_hint;
    };
    const refused_case CASES[] = {
        {{"--scale", "0"}, nullptr, "--scale: '0' is not a whole factor from 1 to 16", false},
        {{"--scale", "17"}, nullptr, "--scale: '17' is not a whole factor from 1 to 16", false},
        {{"--scale", "abc"}, nullptr, "--scale: 'abc' is not a whole factor from 1 to 16", false},
        {{"--scale", "-2"}, nullptr, "--scale: '-2' is not a whole factor from 1 to 16", false},
        {{"--scale", "2.5"}, nullptr, "--scale: '2.5' is not a whole factor from 1 to 16", false},
        {{"--scale", ""}, nullptr, "--scale: '' is not a whole factor from 1 to 16", false},
        // A word that would garble the terminal is shown escaped, a long one shortened.
        {{"--scale", "\x1b[2J"}, nullptr, "--scale: '\\x1B[2J' is not a whole factor from 1 to 16", false},
        {{"--scale", "1234567890123456789012345678901234567890x"}, nullptr,
         "--scale: '1234567890123456789012345678901234567890...' is not a whole factor from 1 to 16", false},
        {{"--scale", "99999999999999999999"}, nullptr,
         "--scale: '99999999999999999999' is not a whole factor from 1 to 16", false},
        {{"--scale"}, nullptr, "--scale needs a value", true},
        {{"--mute", "--quiet-hours"}, nullptr, "--quiet-hours needs a value", true},
        {{"--quiet-hours", "25-3"}, nullptr,
         "--quiet-hours: '25-3' is not two different hours HH-HH from 0 to 24, such as 22-7", false},
        {{"--quiet-hours", "7-7"}, nullptr,
         "--quiet-hours: '7-7' is not two different hours HH-HH from 0 to 24, such as 22-7", false},
        {{"--quiet-hours", "0-0"}, nullptr,
         "--quiet-hours: '0-0' is not two different hours HH-HH from 0 to 24, such as 22-7", false},
        {{"--quiet-hours", "22"}, nullptr,
         "--quiet-hours: '22' is not two different hours HH-HH from 0 to 24, such as 22-7", false},
        {{"--quiet-hours", "22-07-1"}, nullptr,
         "--quiet-hours: '22-07-1' is not two different hours HH-HH from 0 to 24, such as 22-7", false},
        {{"--quiet-hours", "-7"}, nullptr,
         "--quiet-hours: '-7' is not two different hours HH-HH from 0 to 24, such as 22-7", false},
        {{"--quiet-hours", "022-7"}, nullptr,
         "--quiet-hours: '022-7' is not two different hours HH-HH from 0 to 24, such as 22-7", false},
        {{"--export-year", "0", "a.png"}, nullptr, "--export-year: '0' is not a year from 1 to 9999", false},
        {{"--export-year", "10000", "a.png"}, nullptr, "--export-year: '10000' is not a year from 1 to 9999",
         false},
        {{"--export-year", "20x5", "a.png"}, nullptr, "--export-year: '20x5' is not a year from 1 to 9999", false},
        {{"--export-year", "2025", "--scale", "9", "a.png"}, nullptr,
         "--scale: '9' is not a whole factor from 1 to 8 for a year page", false},
        {{"--export-year", "2025"}, nullptr,
         "--export-year needs the file name: --export-year YEAR [--scale N] FILE.png", false},
        {{"--export-year", "2025", "a.png", "b.png"}, nullptr, "--export-year writes one file, not 2", false},
        {{"--export-year", "2025", "--mute", "a.png"}, nullptr, "--export-year takes only --scale, --almanac and the file name",
         false},
        {{"--window-id", "abc"}, nullptr,
         "--window-id: 'abc' is not an X11 window id (decimal or 0x hexadecimal)", false},
        {{"--window-id", "0"}, nullptr, "--window-id: '0' is not an X11 window id (decimal or 0x hexadecimal)",
         false},
        {{"--window-id", "0x"}, nullptr, "--window-id: '0x' is not an X11 window id (decimal or 0x hexadecimal)",
         false},
        {{"--window-id", "0x100000000"}, nullptr,
         "--window-id: '0x100000000' is not an X11 window id (decimal or 0x hexadecimal)", false},
        {{"--root"}, "zzz", "XSCREENSAVER_WINDOW: 'zzz' is not an X11 window id", false},
        {{"--root", "--scale", "2"}, nullptr,
         "--scale and --fullscreen have no meaning with --root or --window-id: the picture fills the window", false},
        {{"--window-id", "5", "--fullscreen"}, nullptr,
         "--scale and --fullscreen have no meaning with --root or --window-id: the picture fills the window", false},
        // Words the command line does not take come with the pointer to --help.
        {{"--frobnicate"}, nullptr, "unknown option '--frobnicate'", true},
        {{"-x"}, nullptr, "unknown option '-x'", true},
        {{"--win"}, nullptr, "ambiguous option '--win'", true},
        {{"--mute=yes"}, nullptr, "--mute takes no value", true},
        {{"--help=1"}, nullptr, "--help takes no value", true},
        {{"--mute", "-xm"}, nullptr, "unknown option '-x'", true},  // in a cluster, after a long one
        {{"--zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"}, nullptr,
         "unknown option '--zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz...'", true},  // a long word shortened
        {{"clock.png"}, nullptr, "unexpected argument 'clock.png'", true},
    };
    for (const refused_case& c : CASES) {
        SCOPED_TRACE(joined(c.words));
        window_command command = parse(c.words, c.screensaver_window);
        ASSERT_EQ(command.action, window_action::error);
        EXPECT_EQ(command.error, c.error);
        EXPECT_EQ(command.help_hint, c.help_hint);
        EXPECT_EQ(command.error.find('\n'), std::string::npos);
    }
}

TEST(WindowOptions, RepeatedParsesStartAfresh) {
    // getopt keeps its place in globals; a second parse must not go on from where the first ended.
    EXPECT_EQ(parse({"--bogus"}).action, window_action::error);
    EXPECT_EQ(parse({"--scale", "2"}).options.scale, 2);
    EXPECT_EQ(parse({"--mute", "--nope"}).action, window_action::error);
    EXPECT_TRUE(parse({"--mute"}).options.muted);
}

// The quiet hours are local hours; each test names the zone its moments are in.
class QuietHours : public ::testing::Test {
protected:
    void in_zone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
    void TearDown() override {
        unsetenv("TZ");
        tzset();
    }
    // Seconds since 1970 of a moment of 2026-06-15 in UTC.
    static int64_t utc(int hour, int minute, int second, int day = 15, int month = 6) {
        return civil_day_number(2026, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    }
};

TEST_F(QuietHours, WhichChimesAreSilent) {
    in_zone("UTC0");
    struct quiet_case {
        int from, to;
        int hour, minute, second;
        bool quiet;
    };
    const quiet_case CASES[] = {
        // No quiet hours: every chime sounds.
        {-1, -1, 3, 0, 0, false},
        // 22 to 7, across midnight: 22:00 to 06:00 silent, the chime of 07:00 sounds, pips too.
        {22, 7, 21, 0, 0, false},
        {22, 7, 21, 59, 55, true},  // the pips before 22:00 belong to 22:00
        {22, 7, 21, 59, 49, false},
        {22, 7, 22, 0, 0, true},
        {22, 7, 23, 59, 59, true},
        {22, 7, 0, 0, 0, true},
        {22, 7, 6, 0, 0, true},
        {22, 7, 6, 59, 55, false},  // the pips of 07:00
        {22, 7, 7, 0, 0, false},
        {22, 7, 12, 0, 0, false},
        // 8 to 12 within a day.
        {8, 12, 7, 59, 57, true},
        {8, 12, 8, 0, 0, true},
        {8, 12, 11, 0, 0, true},
        {8, 12, 11, 59, 59, false},
        {8, 12, 12, 0, 0, false},
        {8, 12, 23, 59, 55, false},
        // 23 to 24 (or 0): only the chime of 23:00.
        {23, 24, 22, 59, 55, true},
        {23, 24, 23, 0, 0, true},
        {23, 24, 23, 59, 55, false},
        {23, 0, 23, 0, 0, true},
        {23, 0, 0, 0, 0, false},
        // 0 to 24: the whole day.
        {0, 24, 0, 0, 0, true},
        {0, 24, 23, 59, 55, true},
        {0, 24, 13, 0, 0, true},
        // 0 to 1: the midnight chime, pips before it included.
        {0, 1, 23, 59, 55, true},
        {0, 1, 0, 0, 0, true},
        {0, 1, 0, 59, 56, false},
    };
    for (const quiet_case& c : CASES) {
        SCOPED_TRACE(std::to_string(c.from) + "-" + std::to_string(c.to) + " at " + std::to_string(c.hour) + ":" +
                     std::to_string(c.minute) + ":" + std::to_string(c.second));
        host_options options;
        options.quiet_from = c.from;
        options.quiet_to = c.to;
        EXPECT_EQ(chime_is_quiet(options, utc(c.hour, c.minute, c.second)), c.quiet);
    }
}

TEST_F(QuietHours, ParsedSpansSilenceTheirHoursOnly) {
    in_zone("UTC0");
    // Every hour of the day against the span the command line gave, chime by chime.
    struct span_case {
        const char* text;
        std::vector<int> quiet_hours;
    };
    const span_case CASES[] = {
        {"22-7", {22, 23, 0, 1, 2, 3, 4, 5, 6}},
        {"7-22", {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}},
        {"23-1", {23, 0}},
        {"12-13", {12}},
        {"0-24", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
    };
    for (const span_case& c : CASES) {
        SCOPED_TRACE(c.text);
        window_command command = parse({"--quiet-hours", c.text});
        ASSERT_EQ(command.action, window_action::run) << command.error;
        for (int hour = 0; hour < 24; hour++) {
            bool want = false;
            for (int quiet : c.quiet_hours) {
                want = want || quiet == hour;
            }
            EXPECT_EQ(chime_is_quiet(command.options, utc(hour, 0, 0)), want) << "chime of " << hour << ":00";
            EXPECT_EQ(chime_is_quiet(command.options, utc(hour, 0, 0) - 5), want) << "pips before " << hour
                                                                                         << ":00";
        }
    }
}

// Across New York's changes of summer time the pips belong to the hour the clock shows next: a
// chime is left out or heard whole, never its pips without its tone or the other way round.
TEST_F(QuietHours, AChimeAcrossAChangeOfSummerTimeIsWhole) {
    in_zone("America/New_York");
    struct change_case {
        const char* span;
        int64_t hour_moment;  // the full hour the chime announces, in UTC
        bool quiet;
    };
    // 2026-11-01: 01:59:59 EDT (05:59:59 UTC) is followed by 01:00:00 EST (06:00:00 UTC), and the
    // hour after that is 02:00 EST. 2026-03-08: 01:59:59 EST (06:59:59 UTC) is followed by
    // 03:00:00 EDT.
    const change_case CASES[] = {
        {"1-2", utc(6, 0, 0, 1, 11), true},    // the repeated 01:00 EST
        {"1-2", utc(5, 0, 0, 1, 11), true},    // the first 01:00 EDT
        {"1-2", utc(7, 0, 0, 1, 11), false},   // 02:00 EST
        {"2-3", utc(6, 0, 0, 1, 11), false},   // the pips at 01:59:5x EDT do not announce 02:00
        {"2-3", utc(7, 0, 0, 1, 11), true},
        {"3-4", utc(7, 0, 0, 8, 3), true},     // 03:00 EDT, right after 01:59:59 EST
        {"2-3", utc(7, 0, 0, 8, 3), false},    // there is no 02:00 that day
        {"1-2", utc(6, 0, 0, 8, 3), true},     // 01:00 EST
    };
    for (const change_case& c : CASES) {
        SCOPED_TRACE(std::string(c.span) + " at " + std::to_string(c.hour_moment));
        window_command command = parse({"--quiet-hours", c.span});
        ASSERT_EQ(command.action, window_action::run) << command.error;
        EXPECT_EQ(chime_is_quiet(command.options, c.hour_moment), c.quiet) << "the tone";
        for (int before = 5; before >= 1; before--) {
            EXPECT_EQ(chime_is_quiet(command.options, c.hour_moment - before), c.quiet) << before << " s before";
        }
    }
}

// Past the last moment the clock can show, the moment it is held at counts.
TEST_F(QuietHours, TheFarFutureChimesAsAnyOtherTime) {
    in_zone("UTC0");
    window_command command = parse({"--quiet-hours", "23-24"});
    ASSERT_EQ(command.action, window_action::run);
    const int64_t last = civil_day_number(9999, 12, 31) * 86400 + 23 * 3600 + 59 * 60 + 59;
    EXPECT_TRUE(chime_is_quiet(command.options, last - 3599));   // 9999-12-31 23:00:00
    EXPECT_FALSE(chime_is_quiet(command.options, last - 7199));  // 22:00:00
    EXPECT_FALSE(chime_is_quiet(command.options, last - 3610));  // 22:59:49
    EXPECT_TRUE(chime_is_quiet(command.options, last - 3604));   // 22:59:55, a pip of 23:00
    EXPECT_TRUE(chime_is_quiet(command.options, last + 86400 * 400));
    EXPECT_TRUE(chime_is_quiet(command.options, INT64_MAX));
}

// The offset from UTC the window reports with each clock reading, for the map's daylight: the
// zone's own, with its summer time, on either side of a local midnight and before 1970.
using HostZone = QuietHours;  // the same zone switching
TEST_F(HostZone, UtcOffsetOfTheZone) {
    const struct {
        const char* zone;
        int64_t moment;
        int32_t offset;
    } CASES[] = {
        {"UTC0", utc(12, 0, 0), 0},
        {"JST-9", utc(20, 30, 0), 9 * 3600},  // 05:30 the next day there
        {"EST5EDT,M3.2.0,M11.1.0", utc(2, 0, 0), -4 * 3600},  // 22:00 the day before, summer time
        {"EST5EDT,M3.2.0,M11.1.0", utc(12, 0, 0, 15, 1), -5 * 3600},
        {"<+0545>-5:45", utc(0, 0, 0), 5 * 3600 + 45 * 60},
        {"<-0330>3:30", civil_day_number(1950, 3, 1) * 86400 + 1800, -(3 * 3600 + 30 * 60)},
    };
    for (const auto& c : CASES) {
        in_zone(c.zone);
        std::tm local;
        ASSERT_FALSE(host_local_time(c.moment, &local)) << c.zone;
        EXPECT_EQ(host_utc_offset(c.moment, local), c.offset) << c.zone << " at " << c.moment;
    }
}

}  // namespace

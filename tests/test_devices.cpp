// Keyboard buffer, mouse driver, clock and calendar time, environment, speaker and far heap, over
// a small recording host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/bios_keys.h"
#include "platform/devices.h"
#include "platform/machine_inspect.h"
#include "platform/civil_date.h"
#include "platform/device_inputs.h"
#include "platform/host_interface.h"

namespace {

struct fake_host_state {
    int polls = 0;
    host_clock_reading clock = {2000, 1, 1, 0, 0, 0, 0};
    std::vector<std::string> calls;
    std::vector<std::pair<uint8_t, uint8_t>> keys_on_wait;  // pushed one per wait_for_key
};
fake_host_state fake;

fake_host_state& state_of(void* context) {
    return *static_cast<fake_host_state*>(context);
}

// The state comes through the table's context: the devices must hand it to every call.
const platform_host FAKE_HOST = {
    &fake,
    [](void* c) { state_of(c).polls++; },
    [](void* c, host_clock_reading* r) { *r = state_of(c).clock; },
    [](void* c, uint16_t hz) { state_of(c).calls.push_back("tone " + std::to_string(hz)); },
    [](void* c) { state_of(c).calls.push_back("stop"); },
    [](void* c, uint16_t ms) { state_of(c).calls.push_back("wait " + std::to_string(ms)); },
    [](void* c) {
        fake_host_state& f = state_of(c);
        f.calls.push_back("wait_for_key");
        if (f.keys_on_wait.empty()) {
            throw host_stop{7};
        }
        keyboard_push(f.keys_on_wait.front().first, f.keys_on_wait.front().second);
        f.keys_on_wait.erase(f.keys_on_wait.begin());
    },
};

class Devices : public ::testing::Test {
protected:
    void SetUp() override {
        // Device state outlives a single test, so each one starts with a fresh record, then the
        // host, then a power-on that clears whatever the test before it left in the devices.
        fake = fake_host_state();
        platform_use_host(&FAKE_HOST);
        devices_power_on();
    }
    void TearDown() override { platform_use_host(nullptr); }
};

// Runs one mouse function and returns the registers afterwards. The three other registers go in
// with distinct filler values, so one that the driver failed to set shows up as a mismatch instead
// of passing as zero.
mouse_registers mouse_call(uint16_t function) {
    mouse_registers regs = {function, 0x1111, 0x2222, 0x3333};
    mouse_interrupt(&regs);
    return regs;
}

TEST_F(Devices, GetchGivesBytesAndSplitsExtendedKeys) {
    keyboard_push('a', 0x1E);
    keyboard_push(0, SCAN_F1);
    keyboard_push(ASCII_ENTER, SCAN_ENTER);
    keyboard_push(0, SCAN_PAGE_DOWN);
    // The count is in keystrokes, not bytes: these four give six bytes, since F1 and Page Down are
    // each read as a 0 followed by a scan code.
    EXPECT_EQ(keyboard_waiting(), 4);
    EXPECT_EQ(getch(), 'a');
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(keyboard_waiting(), 2);  // the scan code did not take another keystroke
    EXPECT_TRUE(kbhit());              // its second byte still waits
    EXPECT_EQ(getch(), SCAN_F1);
    EXPECT_EQ(getch(), 13);
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), SCAN_PAGE_DOWN);
    EXPECT_FALSE(kbhit());
    EXPECT_TRUE(fake.calls.empty());  // never had to wait
}

TEST_F(Devices, EveryKeyTestAndReadPollsTheHost) {
    keyboard_push('x', 0);
    int before = fake.polls;
    EXPECT_TRUE(kbhit());
    EXPECT_TRUE(kbhit());  // kbhit does not consume
    EXPECT_EQ(getch(), 'x');
    EXPECT_FALSE(kbhit());
    // Three kbhit calls and one getch make four polls. Taking the difference keeps polls made
    // before this point out of the count.
    EXPECT_EQ(fake.polls - before, 4);
}

TEST_F(Devices, BufferHoldsFifteenKeystrokesAndDropsTheRest) {
    // Pushes 'A' to 'Q'. The first fifteen, 'A' to 'O', are kept, while 'P' and 'Q' find the
    // buffer full and are lost without disturbing the older keys.
    for (int i = 0; i < 17; i++) {
        keyboard_push((uint8_t)('A' + i), 0);
    }
    EXPECT_EQ(keyboard_waiting(), 15);
    EXPECT_EQ(getch(), 'A');
    keyboard_push('z', 0);  // room for one again, at the end of the queue
    keyboard_push('y', 0);  // full again: dropped
    std::string rest;
    while (keyboard_waiting() > 0) {
        rest += (char)getch();
    }
    EXPECT_EQ(rest, "BCDEFGHIJKLMNOz");
    // The ring wraps many times without losing order.
    for (int round = 0; round < 40; round++) {
        // Two keystrokes go in and three bytes come out each round, so 80 keystrokes pass through
        // a buffer that holds 15.
        keyboard_push((uint8_t)('a' + round % 26), 0);
        keyboard_push(0, SCAN_UP);
        EXPECT_EQ(getch(), 'a' + round % 26);
        EXPECT_EQ(getch(), 0);
        EXPECT_EQ(getch(), SCAN_UP);
    }
}

TEST_F(Devices, GetchOnAnEmptyBufferWaitsThroughTheHost) {
    // One queued extended key serves both reads: the first getch waits for it and returns 0, the
    // second takes the pending scan code, which is why only one wait is recorded.
    fake.keys_on_wait = {{0, SCAN_RIGHT}};
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), SCAN_RIGHT);
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0], "wait_for_key");
    // A host with nothing left to give ends the run through its exception.
    try {
        getch();
        FAIL() << "getch returned without a key";
    } catch (const host_stop& stop) {
        EXPECT_EQ(stop.status, 7);
    }
}

TEST_F(Devices, PowerOnEmptiesTheKeyboardIncludingAPendingScanCode) {
    keyboard_push(0, SCAN_F2);
    keyboard_push('q', 0);
    // Reading only the 0 leaves the scan code of F2 half delivered, with 'q' queued behind it. The
    // power-on must drop both, as a leftover scan code alone would still make kbhit true.
    EXPECT_EQ(getch(), 0);
    devices_power_on();
    EXPECT_EQ(keyboard_waiting(), 0);
    EXPECT_FALSE(kbhit());
}

TEST_F(Devices, MouseResetReportsADriverWithTwoButtonsAndHidesTheCursor) {
    EXPECT_EQ(mouse_cursor_counter(), -1);  // hidden before any reset, too
    EXPECT_FALSE(mouse_cursor_shown());
    // Function 1 raises the counter from -1 to 0, the one value at which the cursor shows, so the
    // reset that follows has a visible cursor to hide.
    mouse_call(1);
    EXPECT_TRUE(mouse_cursor_shown());
    mouse_registers regs = mouse_call(0);
    EXPECT_EQ(regs.ax, 0xFFFF);
    EXPECT_EQ(regs.bx, 2);
    EXPECT_EQ(mouse_cursor_counter(), -1);
    EXPECT_FALSE(mouse_cursor_shown());
}

TEST_F(Devices, ShowAndHideNestAndShowNeverGoesAboveVisible) {
    mouse_call(0);
    struct step {
        uint16_t function;
        int counter;
    };
    // Function 1 adds one but stops at 0, and function 2 takes one away. Extra shows are not saved
    // up: after three of them a single hide still gives -1. Hides do add up, so after reaching -3
    // it takes three shows to see the cursor again.
    const step steps[] = {{1, 0}, {1, 0}, {1, 0}, {2, -1}, {2, -2}, {2, -3}, {1, -2}, {1, -1}, {1, 0}, {2, -1}, {1, 0}};
    for (const step& s : steps) {
        mouse_call(s.function);
        EXPECT_EQ(mouse_cursor_counter(), s.counter) << "after function " << s.function;
        EXPECT_EQ(mouse_cursor_shown(), s.counter == 0);
    }
}

TEST_F(Devices, StateReadPollsAndReportsButtonsAndPosition) {
    mouse_call(0);
    mouse_set_position(100, 200);
    mouse_set_buttons(3);
    int before = fake.polls;
    mouse_registers regs = mouse_call(3);
    EXPECT_EQ(fake.polls - before, 1);
    EXPECT_EQ(regs.bx, 3);
    EXPECT_EQ(regs.cx, 100);
    EXPECT_EQ(regs.dx, 200);
    mouse_set_buttons(2);
    mouse_set_position(-5, 900);  // clamped to the screen
    regs = mouse_call(3);
    EXPECT_EQ(regs.bx, 2);
    EXPECT_EQ(regs.cx, 0);
    EXPECT_EQ(regs.dx, 479);
    // The opposite edges from the step before: 700 is held at 639 and -1 at 0, so both ends of
    // both axes are covered.
    mouse_set_position(700, -1);
    regs = mouse_call(3);
    EXPECT_EQ(regs.cx, 639);
    EXPECT_EQ(regs.dx, 0);
    // The reset keeps the host's pointer where it is.
    mouse_set_position(321, 123);
    mouse_call(0);
    regs = mouse_call(3);
    EXPECT_EQ(regs.cx, 321);
    EXPECT_EQ(regs.dx, 123);
    // Power-on: pointer at (0, 0), no button.
    devices_power_on();
    regs = mouse_call(3);
    EXPECT_EQ(regs.bx, 0);
    EXPECT_EQ(regs.cx, 0);
    EXPECT_EQ(regs.dx, 0);
}

// Weekday by Zeller's congruence, 0 = Sunday: independent of the code under test.
int zeller_weekday(int year, int month, int day) {
    // The formula counts January and February as months 13 and 14 of the year before, which puts
    // the leap day at the end of its year.
    if (month < 3) {
        month += 12;
        year -= 1;
    }
    int k = year % 100, j = year / 100;
    // For 2000-01-01 the month is 13 and the year 1999, so k is 99 and j is 19. The sum is 1 + 36
    // + 99 + 24 + 4 + 95 = 259, which leaves 0, Saturday, and the return line turns that into 6.
    int h = (day + 13 * (month + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;  // 0 = Saturday
    return (h + 6) % 7;
}

bool is_leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int month_length(int year, int month) {
    static const int LENGTHS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month runs from 1 to 12, and the condition adds 1 as a number only for February of a
    // leap year.
    return LENGTHS[month - 1] + (month == 2 && is_leap(year));
}

TEST_F(Devices, ClockReadingsRoundTripThroughCalendarTime) {
    // Fields run from year down to hundredths. The dates sit at the edges of the calendar rules:
    // leap days in years 4, 1600 and 2000, the missing ones in 100 and 1900, both sides of 1970,
    // and a five-digit year.
    const host_clock_reading cases[] = {
        {1, 1, 1, 0, 0, 0, 0},        {4, 2, 29, 12, 0, 0, 50},    {100, 3, 1, 1, 2, 3, 4},
        {1600, 2, 29, 23, 59, 59, 99}, {1900, 2, 28, 23, 59, 59, 0}, {1900, 3, 1, 0, 0, 0, 0},
        {1969, 12, 31, 23, 59, 59, 0}, {1970, 1, 1, 0, 0, 0, 0},     {2000, 2, 29, 8, 30, 0, 0},
        {2024, 6, 15, 10, 59, 55, 12}, {2100, 12, 31, 7, 7, 7, 7},   {9999, 12, 31, 23, 59, 59, 99},
        {10000, 1, 1, 0, 0, 1, 0},     {10000, 12, 31, 23, 59, 59, 0},
    };
    for (const host_clock_reading& c : cases) {
        fake.clock = c;
        std::string label = std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day);
        dos_time_of_day t;
        gettime(&t);
        EXPECT_EQ(t.ti_hour, c.hour) << label;
        EXPECT_EQ(t.ti_min, c.minute) << label;
        EXPECT_EQ(t.ti_sec, c.second) << label;
        EXPECT_EQ(t.ti_hund, c.hundredths) << label;
        dos_date d;
        getdate(&d);
        EXPECT_EQ(d.da_year, c.year) << label;
        EXPECT_EQ(d.da_mon, c.month) << label;
        EXPECT_EQ(d.da_day, c.day) << label;
        std::tm tm;
        // dos_time makes a count of seconds from the reading and dos_localtime turns it back.
        // Matching errors in the two could cancel out, so the weekday and day of the year below
        // are worked out separately.
        dos_localtime(dos_time(), &tm);
        EXPECT_EQ(tm.tm_year, c.year - 1900) << label;
        EXPECT_EQ(tm.tm_mon, c.month - 1) << label;
        EXPECT_EQ(tm.tm_mday, c.day) << label;
        EXPECT_EQ(tm.tm_hour, c.hour) << label;
        EXPECT_EQ(tm.tm_min, c.minute) << label;
        EXPECT_EQ(tm.tm_sec, c.second) << label;
        EXPECT_EQ(tm.tm_wday, zeller_weekday(c.year, c.month, c.day)) << label;
        // Counts from 0: for 2000-02-29 it starts at 28 and adds January's 31, giving 59.
        int yday = c.day - 1;
        for (int m = 1; m < c.month; m++) {
            yday += month_length(c.year, m);
        }
        EXPECT_EQ(tm.tm_yday, yday) << label;
        EXPECT_EQ(tm.tm_isdst, 0) << label;
    }
}

TEST_F(Devices, EveryDayFromYear1To10000FollowsTheCalendar) {
    fake.clock = {1, 1, 1, 0, 0, 0, 0};
    int64_t t = dos_time();
    int year = 1, month = 1, day = 1, yday = 0;
    int wday = zeller_weekday(1, 1, 1);
    int mismatches = 0;
    while (year <= 10000) {
        std::tm tm;
        // Only the argument is moved to noon. t itself stays at midnight, which the comparison
        // after the loop relies on.
        dos_localtime(t + 43200, &tm);  // noon of the day
        if (tm.tm_year != year - 1900 || tm.tm_mon != month - 1 || tm.tm_mday != day || tm.tm_wday != wday ||
            tm.tm_yday != yday || tm.tm_hour != 12) {
            // Only the first four mismatches are printed, but all are counted, so one systematic
            // error does not flood the log over some 3.6 million days.
            if (++mismatches < 5) {
                ADD_FAILURE() << year << "-" << month << "-" << day << " came out as " << tm.tm_year + 1900 << "-"
                              << tm.tm_mon + 1 << "-" << tm.tm_mday << " wday " << tm.tm_wday << " yday "
                              << tm.tm_yday;
            }
        }
        t += 86400;
        wday = (wday + 1) % 7;
        yday++;
        // The new day is checked against the month just ended, before month changes. yday goes
        // back to 0 only with the year.
        if (++day > month_length(year, month)) {
            day = 1;
            if (++month > 12) {
                month = 1;
                year++;
                yday = 0;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // The count of days agrees with the clock's own reading at the far end.
    fake.clock = {10001, 1, 1, 0, 0, 0, 0};
    // The loop stops once year becomes 10001, with t already advanced to midnight of 1 January of
    // that year.
    EXPECT_EQ(dos_time(), t);
}

TEST_F(Devices, StrftimeOnTheConvertedTimeGivesTheLocalDate) {
    fake.clock = {2024, 6, 15, 23, 5, 9, 0};
    std::tm tm;
    dos_localtime(dos_time(), &tm);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %w", &tm);
    EXPECT_STREQ(text, "2024-06-15 23:05:09 6");
    fake.clock = {10000, 1, 1, 0, 0, 0, 0};
    dos_localtime(dos_time(), &tm);
    std::strftime(text, sizeof text, "%Y %m %d", &tm);
    EXPECT_STREQ(text, "10000 01 01");
}

TEST_F(Devices, EmulatedEnvironmentLeavesTheProcessEnvironmentAlone) {
    const char* saved = std::getenv("TZ");
    // The text is copied because setenv may invalidate the pointer getenv returned. Later, saved
    // is only tested for null.
    std::string saved_value = saved ? saved : "";
    setenv("TZ", "UTC0", 1);
    fake.clock = {2024, 6, 15, 3, 0, 0, 0};  // 3 in the morning: Pacific time would be the day before
    EXPECT_EQ(dos_putenv("TZ=PST8PDT"), 0);
    dos_tzset();
    EXPECT_STREQ(std::getenv("TZ"), "UTC0");
    ASSERT_NE(dos_getenv("TZ"), nullptr);
    EXPECT_STREQ(dos_getenv("TZ"), "PST8PDT");
    std::tm tm;
    dos_localtime(dos_time(), &tm);
    EXPECT_EQ(tm.tm_mday, 15);
    EXPECT_EQ(tm.tm_hour, 3);

    EXPECT_EQ(dos_putenv("TZ=EST5EDT"), 0);  // replaces
    EXPECT_STREQ(dos_getenv("TZ"), "EST5EDT");
    EXPECT_EQ(dos_putenv("LANG=C"), 0);
    EXPECT_STREQ(dos_getenv("LANG"), "C");
    EXPECT_EQ(dos_getenv("T"), nullptr);  // a prefix of a name is not the name
    EXPECT_EQ(dos_putenv("TZ="), 0);      // removes
    EXPECT_EQ(dos_getenv("TZ"), nullptr);
    EXPECT_STREQ(dos_getenv("LANG"), "C");
    EXPECT_EQ(dos_putenv("no equals sign"), -1);
    EXPECT_EQ(dos_putenv("=value"), -1);
    devices_power_on();
    EXPECT_EQ(dos_getenv("LANG"), nullptr);
    EXPECT_STREQ(std::getenv("TZ"), "UTC0");

    if (saved) {
        setenv("TZ", saved_value.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
}

TEST_F(Devices, SpeakerCallsReachTheHostInOrder) {
    sound(1400);
    delay(700);
    nosound();
    const std::vector<std::string> expected = {"tone 1400", "wait 700", "stop"};
    // Comparing the whole list also rules out extra host calls.
    EXPECT_EQ(fake.calls, expected);
}

TEST_F(Devices, FarmallocHookFailsTheNextAllocationsOnly) {
    farmalloc_fail_next(2);
    EXPECT_EQ(farmalloc(1000), nullptr);
    EXPECT_EQ(farmalloc(1000), nullptr);
    void* block = farmalloc(62000);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xAB, 62000);  // the whole block is usable
    farfree(block);
    farfree(nullptr);
    // This failure is still unspent when the power-on comes, so a successful farmalloc proves it
    // was cancelled.
    farmalloc_fail_next(1);
    devices_power_on();  // power-on clears the hook
    block = farmalloc(16);
    EXPECT_NE(block, nullptr);
    farfree(block);
}

// A plain TEST, so the fixture's SetUp never installs the recording host. With none set, getdate
// still gives a date in 2000, and getch throws instead of waiting for a key that cannot come.
TEST(DevicesWithoutHost, StrayCallsNeitherHangNorCrash) {
    platform_use_host(nullptr);
    devices_power_on();
    EXPECT_FALSE(kbhit());
    dos_date d;
    getdate(&d);
    EXPECT_EQ(d.da_year, 2000);
    EXPECT_THROW(getch(), host_stop);
}

}  // namespace

// Day and night on the world map: the night on the emulated screen centred on the point opposite
// the sun, where the sun is below the horizon and nowhere else; the whole program's moving parts
// over it as without the mode, and its shading kept to the minute; the offset from UTC as the
// host gives it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/civil_date.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "platform/host_interface.h"
#include "platform/vga_inspect.h"
#include "render/daylight.h"
#include "render/world_map.h"
#include "script_harness.h"

namespace {

int64_t utc_of(int year, int month, int day, int hour, int minute) {
    return civil_day_number(year, month, day) * 86400 + hour * 3600 + minute * 60;
}

// A host whose local clock stands at one moment, with the offset it reports.
int64_t fake_local_seconds = 0;
int32_t fake_offset = 0;
void fake_poll(void*) {}
void fake_read_clock(void*, host_clock_reading* r) {
    int32_t year;
    uint8_t month, day;
    int64_t days = civil_floor_div(fake_local_seconds, 86400);
    int64_t second = fake_local_seconds - days * 86400;
    civil_date_of(days, &year, &month, &day);
    *r = host_clock_reading{year, month, day, (uint8_t)(second / 3600), (uint8_t)(second / 60 % 60),
                            (uint8_t)(second % 60), 0};
    r->utc_offset = fake_offset;
}
void fake_tone(void*, uint16_t) {}
void fake_stop(void*) {}
void fake_wait(void*, uint16_t) {}
void fake_key(void*) {
    throw host_stop{1};
}
const platform_host FAKE_HOST = {nullptr, fake_poll, fake_read_clock, fake_tone, fake_stop, fake_wait, fake_key};

struct daylight_on {
    daylight_on() { daylight_enable(true); }
    ~daylight_on() { daylight_enable(false); }
};

using picture = std::vector<uint8_t>;

// The map alone on a black screen, with the local clock at utc + offset.
picture map_at(int64_t utc, int32_t offset, bool daylight) {
    devices_power_on();
    platform_use_host(&FAKE_HOST);
    fake_local_seconds = utc + offset;
    fake_offset = offset;
    int16_t driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    daylight_power_on();
    daylight_enable(daylight);
    draw_world_map();
    daylight_enable(false);
    const uint8_t* slots = vga_slots();
    return picture(slots, slots + SCREEN_WIDTH * SCREEN_HEIGHT);
}

// Signed distance in columns from the column a, -320 to 320.
double offset_from(double x, double a) {
    double d = std::fmod(x - a + 960.0, 640.0) - 320.0;
    return d;
}

// For one row: the farthest night pixel and the nearest day pixel from the column a, among the
// land pixels the dither hides at night ((x + y) odd); -1 / 1e9 when there are none.
struct row_reach {
    double night_far = -1, day_near = 1e9;
    bool night_west = false, night_east = false;
};

row_reach reach_of(const picture& plain, const picture& shaded, int y, double a) {
    row_reach r;
    for (int x = (y + 1) & 1; x < SCREEN_WIDTH; x += 2) {
        int i = y * SCREEN_WIDTH + x;
        if (plain[i] != WORLD_MAP_COLOUR) continue;
        double d = offset_from(x + 0.5, a);
        if (shaded[i] == 0) {
            r.night_far = std::max(r.night_far, std::fabs(d));
            (d < 0 ? r.night_west : r.night_east) = true;
        } else {
            r.day_near = std::min(r.day_near, std::fabs(d));
        }
    }
    return r;
}

const struct moment {
    const char* what;
    int year, month, day, hour, minute;
} MOMENTS[] = {
    {"March equinox 2024", 2024, 3, 20, 3, 6},
    {"June solstice 2024", 2024, 6, 20, 20, 51},
    {"September equinox 2024", 2024, 9, 22, 12, 44},
    {"December solstice 2024", 2024, 12, 21, 9, 20},
    {"a winter noon in 1901", 1901, 1, 15, 12, 0},
    {"a spring evening in 2200", 2200, 4, 30, 18, 37},
};

// In every row the night reaches as far east of the point opposite the sun as west of it: all
// of it nearer that column than any day pixel, and a centre moved by 3 columns breaks that in
// many rows. Only land pixels the dither hides change, and only to black; the sea is untouched.
TEST(DaylightMap, NightIsCentredOppositeTheSun) {
    for (const moment& m : MOMENTS) {
        int64_t utc = utc_of(m.year, m.month, m.day, m.hour, m.minute);
        picture plain = map_at(utc, 0, false);
        picture shaded = map_at(utc, 0, true);
        sun_point sun = daylight_subsolar_point(utc);
        double a = daylight_column_of(sun.longitude + 180);
        int both_sides = 0, broken_moved_east = 0, broken_moved_west = 0;
        for (int y = WORLD_MAP_FIRST_ROW; y <= WORLD_MAP_LAST_ROW; y++) {
            for (int x = 0; x < SCREEN_WIDTH; x++) {
                int i = y * SCREEN_WIDTH + x;
                if (plain[i] != shaded[i]) {
                    ASSERT_TRUE(plain[i] == WORLD_MAP_COLOUR && shaded[i] == 0 && ((x + y) & 1) == 1)
                        << m.what << ": pixel " << x << ", " << y;
                }
            }
            row_reach r = reach_of(plain, shaded, y, a);
            EXPECT_LE(r.night_far, r.day_near) << m.what << ": row " << y;
            if (r.night_west && r.night_east && r.day_near < 1e9) {
                both_sides++;
                broken_moved_east += reach_of(plain, shaded, y, a + 3).night_far > reach_of(plain, shaded, y, a + 3).day_near;
                broken_moved_west += reach_of(plain, shaded, y, a - 3).night_far > reach_of(plain, shaded, y, a - 3).day_near;
            }
        }
        EXPECT_GE(both_sides, 100) << m.what << ": rows with night on both sides of the centre and day";
        EXPECT_GE(broken_moved_east, 20) << m.what;
        EXPECT_GE(broken_moved_west, 20) << m.what;
    }
}

// Where the sun is below the horizon, by what the moment is: at the equinoxes the night is half
// the map in every row (160 columns either side), at the June solstice the far north has none and
// at the December solstice no day; on the screen, within a pixel.
TEST(DaylightMap, NightFollowsTheSeasons) {
    for (const moment& m : MOMENTS) {
        std::string what = m.what;
        int64_t utc = utc_of(m.year, m.month, m.day, m.hour, m.minute);
        picture plain = map_at(utc, 0, false);
        picture shaded = map_at(utc, 0, true);
        double a = daylight_column_of(daylight_subsolar_point(utc).longitude + 180);
        for (int y = WORLD_MAP_FIRST_ROW; y <= WORLD_MAP_LAST_ROW; y++) {
            row_reach r = reach_of(plain, shaded, y, a);
            double latitude = daylight_latitude_of_row((int16_t)y);
            if (what.find("equinox") != std::string::npos) {
                EXPECT_LE(r.night_far, 161) << what << ": row " << y;
                EXPECT_GE(r.day_near, 159) << what << ": row " << y;
            }
            if (what.find("June") != std::string::npos && latitude > 67) {
                EXPECT_LT(r.night_far, 0) << what << ": row " << y << " has night";
            }
            if (what.find("December") != std::string::npos && latitude > 67) {
                EXPECT_GT(r.day_near, 1e8) << what << ": row " << y << " has day";
            }
        }
    }
}

// The host's offset turns the local clock into UTC: the same moment read as 09:20 in UTC+9 or as
// 23:20 the day before in UTC-10 shades the map alike, and the same local time without the offset
// shades it 9 hours (135 degrees, 240 columns) away.
TEST(DaylightMap, HostOffsetGivesUtc) {
    int64_t utc = utc_of(2024, 12, 21, 0, 20);
    picture plain = map_at(utc, 0, false);
    picture at_utc = map_at(utc, 0, true);
    EXPECT_EQ(map_at(utc, 9 * 3600, true), at_utc);
    EXPECT_EQ(map_at(utc, -10 * 3600, true), at_utc);
    EXPECT_NE(map_at(utc + 9 * 3600, 0, true), at_utc);
    EXPECT_NE(at_utc, plain);
}

// ---- The whole program -------------------------------------------------------------------

// A script of shots across the hour and half an hour on, with the hands, the digits, the date
// line and the chimes all moving.
const char SCRIPT[] =
    "clock 2024-03-20 05:59:50\nwait 0.5\nshot a.png\nwait 5\nshot b.png\nwait 4.6\nshot c.png\n"
    "wait 1\nshot d.png\nwait 59\nshot e.png\nwait 1800\nshot f.png\nkey Enter\nwait 0.5\nkey Enter\n"
    "wait 0.5\nshot g.png\n";
const char* const SHOTS[] = {"a.png", "b.png", "c.png", "d.png", "e.png", "f.png", "g.png"};
// The local (= UTC) minute of each shot.
const int SHOT_MINUTES[][2] = {{5, 59}, {5, 59}, {6, 0}, {6, 0}, {6, 1}, {6, 31}, {6, 31}};

// With --daylight every shot is the one without it but for land pixels of the night of its own
// minute, each exactly slot 8 less (so the hands and digits over them are as XORed as without),
// and the runner logs the same tones at the same moments.
TEST(DaylightRunner, MovingPartsAsWithoutAndNightOfEachMinute) {
    script_run_result plain = run_script(SCRIPT);
    script_run_result shaded = run_script(SCRIPT, 600, {"--daylight"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(shaded.status, 0) << shaded.err;
    EXPECT_EQ(shaded.out, plain.out);
    EXPECT_NE(plain.out.find("06:00:00.00 tone 1400 Hz"), std::string::npos) << plain.out;
    for (size_t s = 0; s < sizeof SHOTS / sizeof SHOTS[0]; s++) {
        shot_image a, b;
        ASSERT_TRUE(read_shot(plain.dir + "/" + SHOTS[s], &a)) << SHOTS[s];
        ASSERT_TRUE(read_shot(shaded.dir + "/" + SHOTS[s], &b)) << SHOTS[s];
        ASSERT_EQ(a.width, 640);
        ASSERT_EQ(b.width, 640);
        daylight_power_on();
        daylight_prepare(utc_of(2024, 3, 20, SHOT_MINUTES[s][0], SHOT_MINUTES[s][1]));
        int changed = 0;
        for (int y = 0; y < 480; y++) {
            for (int x = 0; x < 640; x++) {
                uint8_t p = shot_slot(a, x, y), q = shot_slot(b, x, y);
                if (p == q) continue;
                changed++;
                ASSERT_TRUE(y >= WORLD_MAP_FIRST_ROW && y <= WORLD_MAP_LAST_ROW) << SHOTS[s] << ": " << x << ", " << y;
                ASSERT_EQ(p ^ q, WORLD_MAP_COLOUR) << SHOTS[s] << ": " << x << ", " << y;
                uint16_t mask = daylight_word_mask((int16_t)(x / 16), (int16_t)y);
                ASSERT_EQ((mask >> (15 - x % 16)) & 1, 0) << SHOTS[s] << ": " << x << ", " << y
                                                          << " shaded, but day at this minute";
            }
        }
        EXPECT_GT(changed, 5000) << SHOTS[s];
        EXPECT_EQ(std::memcmp(a.rgb, b.rgb, sizeof a.rgb), 0) << SHOTS[s] << ": the palette";
    }
}

// The pixels the night takes from a shot of the same moment without the mode.
std::vector<int> night_pixels(const std::string& clock, const std::vector<std::string>& options) {
    std::string script = "clock " + clock + "\nwait 1\nshot s.png\n";
    script_run_result plain = run_script(script);
    std::vector<std::string> with = options;
    with.push_back("--daylight");
    script_run_result shaded = run_script(script, 600, with);
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(shaded.status, 0) << shaded.err;
    shot_image a, b;
    std::vector<int> night;
    if (!read_shot(plain.dir + "/s.png", &a) || !read_shot(shaded.dir + "/s.png", &b)) {
        ADD_FAILURE() << clock << ": no shot";
        return night;
    }
    for (int i = 0; i < 640 * 480; i++) {
        if (a.slots[i] != b.slots[i]) night.push_back(i);
    }
    return night;
}

// --utc-offset gives the runner's local clock a zone: 14:00 at +02:00 and 06:30 at -05:30 are
// 12:00 UTC, and their night is the one of 12:00 at UTC; 14:00 at UTC is another.
TEST(DaylightRunner, UtcOffsetGivesTheZone) {
    std::vector<int> noon = night_pixels("2024-06-20 12:00:00", {});
    ASSERT_GT(noon.size(), 5000u);
    EXPECT_EQ(night_pixels("2024-06-20 14:00:00", {"--utc-offset", "+02:00"}), noon);
    EXPECT_EQ(night_pixels("2024-06-20 06:30:00", {"--utc-offset=-05:30"}), noon);
    EXPECT_NE(night_pixels("2024-06-20 14:00:00", {}), noon);
    const char* const WRONG[] = {"2:00", "+2:00", "+02:60", "-14:01", "+0200", "+02:00x", ""};
    for (const char* offset : WRONG) {
        script_run_result r = run_script("clock 2024-06-20 12:00:00\nwait 1\n", 60, {"--utc-offset", offset});
        EXPECT_EQ(r.status, 2) << offset;
        EXPECT_NE(r.err.find("--utc-offset: '" + std::string(offset) + "' is not an offset from UTC"), std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "") << offset;
    }
}

// Refused where it has no meaning, with one line and status 2.
TEST(DaylightRunner, NotWithTheYearExport) {
    script_run_result r = run_script("", 60, {"--daylight", "--export-year", "2024"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--daylight goes with a script"), std::string::npos) << r.err;
}

}  // namespace

// The lunar-label font: its index finds every character of every label by a plain substring
// search, the fixed glyphs, and draw_lunar_text on the emulated screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "calendar/lunar_labels.h"
#include "gb2312_text.h"
#include "platform/civil_date.h"
#include "platform/compiler.h"
#include "platform/device_inputs.h"
#include "platform/devices.h"
#include "platform/machine_inspect.h"
#include "platform/host_interface.h"
#include "platform/vga_inspect.h"
#include "render/lunar_font.h"
#include "screen_image.h"

namespace {

const uint8_t* glyph_of(const char* ch) {
    const char* found = strstr(lunar_font_index, std::string(ch, 2).c_str());
    return found ? lunar_font + 6 * (found - lunar_font_index) : nullptr;
}

// The substring search over the whole index lands on the character itself, at an even offset.
void expect_found_whole(const std::string& label, const std::string& what) {
    ASSERT_EQ(label.size() % 2, 0u) << what;
    for (size_t i = 0; i < label.size(); i += 2) {
        std::string key = label.substr(i, 2);
        const char* found = strstr(lunar_font_index, key.c_str());
        ASSERT_NE(found, nullptr) << what << ": character " << i / 2 << " missing";
        EXPECT_EQ((found - lunar_font_index) % 2, 0) << what << ": found across a boundary";
        EXPECT_EQ(std::string(found, 2), key);
    }
}

TEST(LunarFontIndex, EveryCharacterIsFoundAtItsOwnPlace) {
    ASSERT_EQ(strlen(lunar_font_index), 40u);
    for (size_t k = 0; k < 20; k++) {
        std::string key(lunar_font_index + 2 * k, 2);
        EXPECT_EQ(strstr(lunar_font_index, key.c_str()) - lunar_font_index, (long)(2 * k)) << k;
    }
}

// Every label the year page can ask for: the first days of ordinary and leap months, and every
// day from 2 to 30, as the label step builds them.
TEST(LunarFontIndex, EveryLabelTheCalendarBuildsIsFound) {
    std::vector<std::string> built;
    for (int16_t code = 1; code <= 24; code++) {
        for (int16_t day = 1; day <= 30; day++) {
            char label[8] = {};
            build_lunar_label(code, day, label);
            ASSERT_EQ(strlen(label), 4u) << "code " << code << " day " << day;
            expect_found_whole(label, "code " + std::to_string(code) + " day " + std::to_string(day));
            built.emplace_back(label);
        }
    }
    // The words a lunar calendar shows, to be sure the table above really produced them.
    const char* words[] = {"正月", "二月", "十月", "冬月", "腊月", "闰二", "闰十", "闰冬", "闰腊",
                           "初二", "初十", "十一", "十九", "二十", "廿一", "廿九", "三十"};
    for (const char* w : words) {
        EXPECT_NE(std::find(built.begin(), built.end(), gb2312(w)), built.end()) << w;
    }
}

TEST(LunarFontData, FixedGlyphs) {
    struct fixed_glyph {
        const char* ch;
        uint8_t rows[12];
    };
    const fixed_glyph FIXED[] = {
        {"一", {0x00, 0x00, 0x00, 0x00, 0x02, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"十", {0x10, 0x10, 0x10, 0x12, 0xFF, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10}},
        {"月", {0x3E, 0x24, 0x24, 0x3C, 0x24, 0x24, 0x3C, 0x24, 0x24, 0x44, 0x4C, 0x84}},
    };
    for (const fixed_glyph& g : FIXED) {
        const uint8_t* rows = glyph_of(gb2312(g.ch).c_str());
        ASSERT_NE(rows, nullptr);
        EXPECT_EQ(memcmp(rows, g.rows, 12), 0) << g.ch;
    }
    // No glyph is blank or a copy of another.
    for (int k = 0; k < 20; k++) {
        int ink = 0;
        for (int r = 0; r < 12; r++) {
            ink += bit_count(lunar_font[12 * k + r]);
        }
        EXPECT_GT(ink, 4) << k;
        for (int j = 0; j < k; j++) {
            EXPECT_NE(memcmp(lunar_font + 12 * k, lunar_font + 12 * j, 12), 0) << j << " and " << k;
        }
    }
}

// ---- draw_lunar_text on the emulated screen -------------------------------------------------


class DrawLunarText : public ::testing::Test {
protected:
    void SetUp() override {
        vga_reset();
        devices_power_on();
    }
    static uint8_t at(int x, int y) { return vga_get_pixel(x, y); }
};

// Over a picture, each character's set pixels take the colour at x + 8k and nothing else moves;
// the labels cover exactly the columns x to x + 15.
TEST_F(DrawLunarText, GlyphsReplaceTheirPixelsEightApart) {
    std::mt19937 rng(1901);
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            vga_put_pixel(x, y, (uint8_t)(rng() % 16));
        }
    }
    const struct {
        int16_t x, y;
        const char* utf8;
    } cases[] = {{9, 47, "十一"}, {94, 157, "腊月"}, {203, 100, "闰冬"}, {486, 300, "廿九"},
                 {622, 468, "期"}, {330, 90, "初正冬腊月星期日"}};
    for (const auto& c : cases) {
        const std::string text = gb2312(c.utf8);
        const char* label = text.c_str();
        std::vector<uint8_t> expected = screen_slots();
        for (size_t k = 0; 2 * k < strlen(label); k++) {
            const uint8_t* rows = glyph_of(label + 2 * k);
            ASSERT_NE(rows, nullptr);
            for (int r = 0; r < 12; r++) {
                for (int col = 0; col < 8; col++) {
                    if (rows[r] & (0x80 >> col)) {
                        expected[(size_t)((c.y + r) * SCREEN_WIDTH + c.x + 8 * (int)k + col)] = 14;
                    }
                }
            }
        }
        draw_lunar_text(c.x, c.y, label, 14);
        EXPECT_EQ(slot_differences(screen_slots(), expected), 0) << c.utf8;
    }
}

TEST_F(DrawLunarText, TenSetsRowFourAndColumnThree) {
    draw_lunar_text(101, 60, gb2312("十").c_str(), 7);
    for (int col = 0; col < 8; col++) {
        EXPECT_EQ(at(101 + col, 64), 7) << col;
    }
    for (int r = 0; r < 12; r++) {
        EXPECT_EQ(at(104, 60 + r), 7) << r;
    }
    EXPECT_EQ(at(100, 64), 0);
    EXPECT_EQ(at(109, 64), 0);
}

TEST_F(DrawLunarText, DrawnOverEachOtherTheLabelsUnite) {
    draw_lunar_text(200, 200, gb2312("初五").c_str(), 14);
    std::vector<uint8_t> first = screen_slots();
    vga_reset();
    draw_lunar_text(200, 200, gb2312("廿三").c_str(), 14);
    std::vector<uint8_t> second = screen_slots();
    draw_lunar_text(200, 200, gb2312("初五").c_str(), 14);
    std::vector<uint8_t> both = screen_slots();
    int only_first = 0, only_second = 0;
    for (size_t i = 0; i < both.size(); i++) {
        EXPECT_EQ(both[i], (first[i] || second[i]) ? 14 : 0) << i;
        only_first += first[i] && !second[i];
        only_second += second[i] && !first[i];
    }
    EXPECT_GT(only_first, 0);
    EXPECT_GT(only_second, 0);
}

// The empty string, an odd length and characters the font lacks draw nothing of their own, and
// the cursor is left to the caller.
TEST_F(DrawLunarText, OddInputIsSkippedSafely) {
    int counter = mouse_cursor_counter();
    draw_lunar_text(50, 50, "", 15);
    EXPECT_EQ(slot_differences(screen_slots(), std::vector<uint8_t>(SCREEN_WIDTH * SCREEN_HEIGHT, 0)), 0);

    draw_lunar_text(50, 50, gb2312("十年").c_str(), 15);  // "年" is not in this font
    std::vector<uint8_t> got = screen_slots();
    vga_reset();
    draw_lunar_text(50, 50, gb2312("十").c_str(), 15);
    EXPECT_EQ(slot_differences(got, screen_slots()), 0);

    // "一" and the first byte of "二", with its second byte just past the terminator.
    const std::string one = gb2312("一"), two = gb2312("二");
    const char odd[] = {one[0], one[1], two[0], 0, two[1], 0};
    vga_reset();
    draw_lunar_text(50, 50, odd, 15);
    got = screen_slots();
    vga_reset();
    draw_lunar_text(50, 50, one.c_str(), 15);
    EXPECT_EQ(slot_differences(got, screen_slots()), 0);

    // A byte pair that matches across two neighbours of the index is not taken for a glyph.
    const char across[] = {lunar_font_index[1], lunar_font_index[2], 0};
    vga_reset();
    draw_lunar_text(50, 50, across, 15);
    EXPECT_EQ(slot_differences(screen_slots(), std::vector<uint8_t>(SCREEN_WIDTH * SCREEN_HEIGHT, 0)), 0);
    EXPECT_EQ(mouse_cursor_counter(), counter);
}

}  // namespace

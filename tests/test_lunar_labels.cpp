// Lunar day labels: the wording for every kind of day, and every label the walk can ask for is
// two characters of the lunar font.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "calendar/lunar_labels.h"
#include "gb2312_text.h"
#include "render/lunar_font.h"

namespace {

struct label_case {
    int16_t code, day;
    const char* text;
    int16_t colour;
};

const label_case LABELS[] = {
    {11, 11, "十一", 7},  // 1 January 1901
    {1, 1, "正月", 14},   {2, 1, "二月", 14},   {9, 1, "九月", 14},   {10, 1, "十月", 14},
    {11, 1, "冬月", 14},  {12, 1, "腊月", 14},
    {14, 1, "闰二", 14},  {16, 1, "闰四", 14},  {22, 1, "闰十", 14},  {23, 1, "闰冬", 14},
    {24, 1, "闰腊", 14},
    {12, 30, "三十", 7},  {5, 2, "初二", 7},    {5, 9, "初九", 7},    {5, 10, "初十", 7},
    {5, 11, "十一", 7},   {5, 15, "十五", 7},   {5, 19, "十九", 7},   {5, 20, "二十", 7},
    {5, 21, "廿一", 7},   {5, 25, "廿五", 7},   {5, 29, "廿九", 7},   {5, 30, "三十", 7},
    {14, 10, "初十", 7},  {23, 20, "二十", 7},  {23, 29, "廿九", 7},  // days of a leap month
};

TEST(LunarLabel, Wording) {
    for (const label_case& c : LABELS) {
        char label[5] = {'x', 'x', 'x', 'x', 'x'};
        int16_t colour = build_lunar_label(c.code, c.day, label);
        EXPECT_EQ(std::string(label, 5), gb2312(c.text) + '\0') << "code " << c.code << " day " << c.day;
        EXPECT_EQ(colour, c.colour) << "code " << c.code << " day " << c.day;
    }
}

// Every label is exactly two characters, each found at a character boundary of the font's index
// (so draw_lunar_text's substring search finds the character itself).
TEST(LunarLabel, EveryLabelIsTwoFontCharacters) {
    size_t index_length = std::strlen(lunar_font_index);
    for (int16_t code = 1; code <= 24; code++) {
        for (int16_t day = 1; day <= 30; day++) {
            char label[5];
            std::memset(label, 'x', sizeof label);
            build_lunar_label(code, day, label);
            ASSERT_EQ(std::strlen(label), 4u) << "code " << code << " day " << day;
            for (int i = 0; i < 4; i += 2) {
                char key[3] = {label[i], label[i + 1], '\0'};
                const char* found = std::strstr(lunar_font_index, key);
                ASSERT_NE(found, nullptr) << "code " << code << " day " << day;
                size_t offset = (size_t)(found - lunar_font_index);
                EXPECT_EQ(offset % 2, 0u) << "code " << code << " day " << day;
                EXPECT_LT(offset, index_length);
            }
        }
    }
}

}  // namespace

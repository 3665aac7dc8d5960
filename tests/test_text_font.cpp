// The 12-pixel font: the index's layout and coverage of every text the system draws, the glyph
// data's bounds and fixed rows, and draw_text checked against a model built from the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "calendar/menu_bar.h"
#include "gb2312_text.h"
#include "platform/civil_date.h"
#include "platform/device_inputs.h"
#include "platform/devices.h"
#include "platform/host_interface.h"
#include "platform/machine_inspect.h"
#include "platform/vga_inspect.h"
#include "render/text_font.h"
#include "render/texts.h"
#include "screen_image.h"

namespace {

const size_t INDEX_LENGTH = strlen(text_font_index);

// Length of the double-byte part: the index's bytes up to the first ASCII byte.
size_t double_byte_length() {
    size_t n = 0;
    while (n < INDEX_LENGTH && (uint8_t)text_font_index[n] >= 0x80) {
        n++;
    }
    return n;
}

// The offset draw_text should use for the character at text[i]: the first whole double-byte
// pair equal to it, or the first occurrence of the ASCII byte; -1 if the index lacks it.
int glyph_offset(const char* text, size_t i) {
    if ((uint8_t)text[i] >= 0x80) {
        for (size_t j = 0; j + 1 < double_byte_length(); j += 2) {
            if (text_font_index[j] == text[i] && text_font_index[j + 1] == text[i + 1]) {
                return (int)j;
            }
        }
        return -1;
    }
    const char* found = strchr(text_font_index, text[i]);
    return found ? (int)(found - text_font_index) : -1;
}

// Every character of text is in the index, found at the offset where it first stands there.
void expect_covered(const std::string& text, const std::string& what) {
    for (size_t i = 0; i < text.size(); i += (uint8_t)text[i] >= 0x80 ? 2 : 1) {
        ASSERT_LT(i + ((uint8_t)text[i] >= 0x80 ? 1 : 0), text.size()) << what << ": half a character";
        int f = glyph_offset(text.c_str(), i);
        ASSERT_GE(f, 0) << what << ": byte " << i << " is not in the index";
        if ((uint8_t)text[i] >= 0x80) {
            EXPECT_EQ(f % 2, 0) << what << ": byte " << i;
            EXPECT_LT((size_t)f, double_byte_length()) << what << ": byte " << i;
        } else {
            EXPECT_GE((size_t)f, double_byte_length()) << what << ": ASCII byte " << i;
        }
    }
}

std::vector<std::string> menu_label_texts() {
    std::vector<std::string> labels;
    for (int i = 0; i < MENU_ITEMS; i++) {
        labels.emplace_back(MENU_LABELS + 5 * i);
    }
    return labels;
}

struct named_text {
    const char* name;
    const char* text;
};

const named_text FIXED_TEXTS[] = {
    {"STUDIO_TEXT", STUDIO_TEXT},   {"TITLE_TEXT", TITLE_TEXT},
    {"AUTHOR_TEXT", AUTHOR_TEXT},   {"RIGHTS_TEXT", RIGHTS_TEXT},
    {"NOTICE_TEXT", NOTICE_TEXT},   {"EMAIL_TEXT", EMAIL_TEXT},
    {"PHONE_TEXT", PHONE_TEXT},     {"YEAR_PROMPT_TEXT", YEAR_PROMPT_TEXT},
    {"WEEKDAY_CHARS", WEEKDAY_CHARS},
};

TEST(TextFontIndex, DoubleByteCharactersInOrderOfFirstAppearanceThenAscii) {
    std::vector<std::string> sources = {STUDIO_TEXT, TITLE_TEXT, AUTHOR_TEXT};
    for (const std::string& label : menu_label_texts()) {
        sources.push_back(label);
    }
    for (const std::string& text : {std::string(WEEKDAY_CHARS), gb2312("月"), gb2312("星期"),
                                    std::string(RIGHTS_TEXT), std::string(NOTICE_TEXT),
                                    std::string(YEAR_PROMPT_TEXT), std::string(STEM_CHARS),
                                    std::string(BRANCH_CHARS), std::string(ZODIAC_CHARS)}) {
        sources.push_back(text);
    }
    std::string expected;
    for (const std::string& s : sources) {
        for (size_t i = 0; i < s.size();) {
            if ((uint8_t)s[i] >= 0x80) {
                std::string ch = s.substr(i, 2);
                bool seen = false;
                for (size_t j = 0; j < expected.size(); j += 2) {
                    seen = seen || expected.compare(j, 2, ch) == 0;
                }
                if (!seen) {
                    expected += ch;
                }
                i += 2;
            } else {
                i++;
            }
        }
    }
    size_t ascii_start = expected.size();
    expected += "- 0123456789.:()";
    for (const char* text : {EMAIL_TEXT, PHONE_TEXT, STUDIO_TEXT, TITLE_TEXT, AUTHOR_TEXT}) {
        for (const char* c = text; *c; c++) {
            if ((uint8_t)*c < 0x80 && expected.find(*c, ascii_start) == std::string::npos) {
                expected += *c;
            }
        }
    }
    EXPECT_EQ(std::string(text_font_index), expected);
    // The 51 characters of the fixed texts, then the almanac header's 10 stems, 12 branches and
    // 12 animals.
    EXPECT_EQ(double_byte_length(), 170u);
}

// Each character stands once, so the first occurrence draw_text finds is the only one.
TEST(TextFontIndex, EachCharacterStandsOnce) {
    for (size_t i = 0; i < double_byte_length(); i += 2) {
        EXPECT_EQ(glyph_offset(text_font_index, i), (int)i) << "double-byte character at " << i;
    }
    for (size_t i = double_byte_length(); i < INDEX_LENGTH; i++) {
        EXPECT_EQ(glyph_offset(text_font_index, i), (int)i) << "'" << text_font_index[i] << "'";
    }
}

TEST(TextFontIndex, CoversEveryFixedTextAndMenuLabel) {
    for (const named_text& t : FIXED_TEXTS) {
        expect_covered(t.text, t.name);
    }
    for (const std::string& label : menu_label_texts()) {
        expect_covered(label, "menu label");
    }
    // Texts the clock, the year page and the year dialog build from characters of their own.
    expect_covered(gb2312("年"), "year page");
    expect_covered("00:00:00 23:59:59", "digital time");
    for (int v = 0; v <= 9999; v++) {
        char field[16];
        snprintf(field, sizeof field, "%d", v);
        expect_covered(field, "year field");
    }
}

// Every date line the clock can produce, years 1 to 9999 with every day and weekday: the line
// is built the way the clock builds it and its characters gathered, then each checked once.
TEST(TextFontIndex, CoversEveryDateLine) {
    std::vector<bool> seen(65536, false);
    std::string distinct;
    const int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int weekday = 1;  // 1 January of the year 1 was a Monday
    for (int year = 1; year <= 9999; year++) {
        bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
        int y1 = year - 1;
        ASSERT_EQ(weekday, (year + y1 / 4 - y1 / 100 + y1 / 400) % 7) << "1 January " << year;
        for (int month = 1; month <= 12; month++) {
            int days = DAYS[month - 1] + (month == 2 && leap);
            for (int day = 1; day <= days; day++) {
                std::tm tm = {};
                tm.tm_year = year - 1900;
                tm.tm_mon = month - 1;
                tm.tm_mday = day;
                tm.tm_wday = weekday;
                char line[32];
                size_t n = strftime(line, 21, gb2312("%Y年%m月%d日 星期").c_str(), &tm);
                ASSERT_GT(n, 0u);
                if (year >= 1000) {
                    ASSERT_EQ(n, 19u) << year;
                }
                memcpy(line + n, WEEKDAY_CHARS + 2 * weekday, 2);
                line[n + 2] = 0;
                for (size_t i = 0; i < n + 2;) {
                    unsigned key = (uint8_t)line[i];
                    size_t width = key >= 0x80 ? 2 : 1;
                    if (width == 2) {
                        key = key << 8 | (uint8_t)line[i + 1];
                    }
                    if (!seen[key]) {
                        seen[key] = true;
                        distinct.append(line + i, width);
                    }
                    i += width;
                }
                weekday = (weekday + 1) % 7;
            }
        }
    }
    expect_covered(distinct, "date lines");
}

TEST(TextFontData, GlyphsKeepToTheirColumnsAndTheFixedRows) {
    size_t doubles = double_byte_length();
    for (size_t f = 0; f < doubles; f += 2) {
        for (int r = 0; r < 12; r++) {
            EXPECT_EQ(text_font[12 * f + 2 * r + 1] & 0x0F, 0) << "glyph at " << f << " row " << r;
        }
    }
    for (size_t f = doubles; f < INDEX_LENGTH; f++) {
        for (int r = 0; r < 12; r++) {
            EXPECT_EQ(text_font[12 * f + r] & 0x03, 0) << "'" << text_font_index[f] << "' row " << r;
        }
    }
    // The digits all stand in rows 1 to 8 and columns 1 to 5.
    for (char digit = '0'; digit <= '9'; digit++) {
        const uint8_t* rows = text_font + 12 * (strchr(text_font_index, digit) - text_font_index);
        for (int r = 0; r < 12; r++) {
            if (r < 1 || r > 8) {
                EXPECT_EQ(rows[r], 0) << digit << " row " << r;
            }
            EXPECT_EQ(rows[r] & 0x83, 0) << digit << " row " << r;
        }
        EXPECT_NE(rows[1], 0) << digit;
        EXPECT_NE(rows[8], 0) << digit;
    }

    struct fixed_glyph {
        const char* ch;
        uint8_t rows[12];
    };
    const fixed_glyph FIXED_ASCII[] = {
        {"0", {0x00, 0x38, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x38, 0x00, 0x00, 0x00}},
        {"1", {0x00, 0x30, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x7C, 0x00, 0x00, 0x00}},
        {"2", {0x00, 0x38, 0x44, 0x04, 0x08, 0x10, 0x20, 0x44, 0x7C, 0x00, 0x00, 0x00}},
        {":", {0x00, 0x00, 0x00, 0x30, 0x30, 0x00, 0x00, 0x30, 0x30, 0x00, 0x00, 0x00}},
        {"-", {0x00, 0x00, 0x00, 0x00, 0x00, 0x7C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {" ", {0}},
    };
    for (const fixed_glyph& g : FIXED_ASCII) {
        int f = glyph_offset(g.ch, 0);
        ASSERT_GE(f, 0);
        EXPECT_EQ(memcmp(text_font + 12 * f, g.rows, 12), 0) << "'" << g.ch << "'";
    }
    uint8_t one[24] = {};
    one[8] = 0x00, one[9] = 0x20, one[10] = 0xFF, one[11] = 0xF0;
    int f = glyph_offset(gb2312("一").c_str(), 0);
    ASSERT_GE(f, 0);
    EXPECT_EQ(memcmp(text_font + 12 * f, one, 24), 0);
}

// Lengths the screens rely on: the clock face centres the studio and author lines on x = 319,
// the status line needs the author line to end before x = 130 and the rights notice there, and
// the about box's contact lines from x = 224 end before its frame at x = 439.
TEST(FixedTexts, FitTheirPlaces) {
    EXPECT_EQ(strlen(STUDIO_TEXT), 16u);
    EXPECT_EQ(strlen(TITLE_TEXT), 18u);
    EXPECT_EQ(strlen(AUTHOR_TEXT), 18u);
    EXPECT_EQ(strncmp(AUTHOR_TEXT, gb2312("作者:").c_str(), 5), 0);
    EXPECT_LE(10 + 6 * (int)strlen(AUTHOR_TEXT), 130);
    EXPECT_EQ(strncmp(EMAIL_TEXT, "E-mail: ", 8), 0);
    EXPECT_EQ(strncmp(PHONE_TEXT, "Tel: ", 5), 0);
    for (const char* text : {EMAIL_TEXT, PHONE_TEXT}) {
        EXPECT_GT(strlen(text), 10u) << text;
        EXPECT_LE(224 + 6 * (int)strlen(text), 439) << text;
    }
    EXPECT_EQ(strlen(WEEKDAY_CHARS), 14u);
}

// ---- draw_text on the emulated screen -------------------------------------------------------


// The text as the table says it looks: glyph by glyph from text_font, each character at x + 6i;
// characters the index lacks and a lone last first byte draw nothing.
std::vector<uint8_t> model(std::vector<uint8_t> s, int x, int y, const char* text, uint8_t colour,
                           bool xor_mode) {
    size_t n = strlen(text);
    for (size_t i = 0; i < n;) {
        bool wide = (uint8_t)text[i] >= 0x80;
        if (wide && i + 1 >= n) {
            break;
        }
        int f = glyph_offset(text, i);
        for (int r = 0; f >= 0 && r < 12; r++) {
            for (int c = 0; c < (wide ? 16 : 8); c++) {
                uint8_t bits = wide ? text_font[12 * f + 2 * r + c / 8] : text_font[12 * f + r];
                if (bits & (0x80 >> (c % 8))) {
                    uint8_t& p = s[(size_t)((y + r) * SCREEN_WIDTH + x + 6 * (int)i + c)];
                    p = xor_mode ? p ^ colour : colour;
                }
            }
        }
        i += wide ? 2 : 1;
    }
    return s;
}

class DrawText : public ::testing::Test {
protected:
    void SetUp() override {
        vga_reset();
        devices_power_on();
        std::mt19937 rng(2024);
        for (int y = 0; y < SCREEN_HEIGHT; y++) {
            for (int x = 0; x < SCREEN_WIDTH; x++) {
                vga_put_pixel(x, y, (uint8_t)(rng() % 16));
            }
        }
    }
};

struct draw_case {
    int16_t x, y;
    std::string text;
};

TEST_F(DrawText, MatchesTheTableGlyphByGlyphInBothModes) {
    const draw_case cases[] = {
        {295, 360, "12:34"},
        {256, 340, gb2312("2024年06月15日 星期六")},
        {301, 1, gb2312("2024年")},
        {271, 150, STUDIO_TEXT},
        {265, 168, AUTHOR_TEXT},
        {112, 0, TITLE_TEXT},
        {10, 0, NOTICE_TEXT},
        {224, 256, EMAIL_TEXT},
        {224, 274, PHONE_TEXT},
        {250, 210, YEAR_PROMPT_TEXT},
        {3, 468, "  9 "},
    };
    for (const draw_case& c : cases) {
        for (int16_t xor_flag : {0, 1}) {
            std::vector<uint8_t> before = screen_slots();
            draw_text(c.x, c.y, c.text.c_str(), 12, xor_flag);
            EXPECT_EQ(slot_differences(screen_slots(), model(before, c.x, c.y, c.text.c_str(), 12, xor_flag)), 0)
                << c.text << " xor " << xor_flag;
        }
    }
}

// The pen: an ASCII character advances 6 pixels and a double-byte one 12, so the year's "年"
// after four digits stands at x + 24 and the five characters of a time at x, x+6 ... x+24.
TEST_F(DrawText, CharactersStandAtSixPixelsPerByte) {
    vga_reset();
    draw_text(100, 50, gb2312("2024年").c_str(), 15, 0);
    std::vector<uint8_t> whole = screen_slots();
    vga_reset();
    const char* parts[] = {"2", "0", "2", "4"};
    for (int i = 0; i < 4; i++) {
        draw_text((int16_t)(100 + 6 * i), 50, parts[i], 15, 0);
    }
    draw_text(124, 50, gb2312("年").c_str(), 15, 0);
    EXPECT_EQ(slot_differences(screen_slots(), whole), 0);
    int rightmost = -1;
    for (int y = 50; y < 62; y++) {
        for (int x = 100; x < 160; x++) {
            if (whole[(size_t)(y * SCREEN_WIDTH + x)]) {
                rightmost = std::max(rightmost, x);
            }
        }
    }
    EXPECT_GT(rightmost, 124);
    EXPECT_LT(rightmost, 136);  // within the 36 pixels of the string
}

TEST_F(DrawText, XorTwiceRestoresAndReplaceTwiceLooksOnce) {
    std::vector<uint8_t> before = screen_slots();
    draw_text(256, 340, gb2312("2024年06月15日 星期六").c_str(), 4, 1);
    EXPECT_GT(slot_differences(screen_slots(), before), 0);
    draw_text(256, 340, gb2312("2024年06月15日 星期六").c_str(), 4, 1);
    EXPECT_EQ(slot_differences(screen_slots(), before), 0);

    draw_text(295, 360, "23:59:59", 7, 0);
    std::vector<uint8_t> once = screen_slots();
    draw_text(295, 360, "23:59:59", 7, 0);
    EXPECT_EQ(slot_differences(screen_slots(), once), 0);
}

TEST_F(DrawText, SpacesAndTheEmptyStringDrawNothing) {
    std::vector<uint8_t> before = screen_slots();
    int counter = mouse_cursor_counter();
    for (const char* text : {"", " ", "        "}) {
        draw_text(300, 300, text, 15, 0);
        draw_text(300, 300, text, 15, 1);
        EXPECT_EQ(slot_differences(screen_slots(), before), 0) << '"' << text << '"';
    }
    EXPECT_EQ(mouse_cursor_counter(), counter);
    // A space still moves the pen: "1" after it stands 6 pixels on.
    vga_reset();
    draw_text(300, 300, " 1", 15, 0);
    std::vector<uint8_t> spaced = screen_slots();
    vga_reset();
    draw_text(306, 300, "1", 15, 0);
    EXPECT_EQ(slot_differences(screen_slots(), spaced), 0);
}

// Input no caller should pass: a character the font lacks is skipped with its place kept, and a
// last lone first byte is not paired with whatever follows the string's end.
TEST_F(DrawText, MissingCharactersAndHalfCharactersAreSkipped) {
    struct odd_case {
        const char* text;
        const char* drawn;  // what must appear: the same characters at the same places
    };
    const odd_case cases[] = {
        {"1Z2", "1 2"},
        {"1廿2", "1  2"},
        {"年#年", "年 年"},
    };
    for (const odd_case& c : cases) {
        vga_reset();
        draw_text(40, 40, gb2312(c.text).c_str(), 15, 0);
        std::vector<uint8_t> got = screen_slots();
        vga_reset();
        draw_text(40, 40, gb2312(c.drawn).c_str(), 15, 0);
        EXPECT_EQ(slot_differences(got, screen_slots()), 0) << c.text;
    }
    // "1" and the first byte of "年", with the second byte of "年" right after the terminator.
    const std::string nian = gb2312("年");
    const char half[] = {'1', nian[0], 0, nian[1], 0};
    vga_reset();
    draw_text(40, 40, half, 15, 0);
    std::vector<uint8_t> got = screen_slots();
    vga_reset();
    draw_text(40, 40, "1", 15, 0);
    EXPECT_EQ(slot_differences(got, screen_slots()), 0);
}

}  // namespace

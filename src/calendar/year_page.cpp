// The year page: twelve month blocks in a 4 x 3 grid under a top line, any year from 1 to 9999 in
// the proleptic Gregorian calendar, and for 1901-2049 the lunar date under every day.
#include "calendar/year_page.h"

#include <cstdio>
#include <cstring>

#include "calendar/almanac.h"
#include "calendar/gregorian.h"
#include "calendar/lunar_labels.h"
#include "calendar/lunar_walk.h"
#include "calendar/menu_bar.h"
#include "platform/graphics.h"
#include "render/lunar_font.h"
#include "render/screen.h"
#include "render/text_font.h"
#include "render/texts.h"

namespace {

const char* const WEEKDAY_HEADER_TEXT = WEEKDAY_CHARS;

constexpr int16_t BADGE_SLOT = 2;
constexpr int16_t FRAME_COLOUR = 3;
constexpr int16_t BADGE_SHADOW_COLOUR = 7;
constexpr int16_t MONTH_NUMBER_COLOUR = 14;  // XOR over the badge green gives 12
constexpr int16_t TEXT_COLOUR = 15;
constexpr int16_t YEAR_COLOUR = 5;

// Working buffers: a day number or one header character, and the month number or the year; the
// numbers are taken modulo 100 and 10000 so that they always fit.
char cell_text[3];
char number_text[5];
char day_label[5];  // the lunar label being drawn

// The almanac page's header: the lunar year the Gregorian year begins in, left of its number, and
// the one that begins at 春节, right of 年, so the number reads between the two. Each is its stem,
// branch and animal, 36 pixels, 7 clear of the number on either side.
constexpr int16_t HEADER_YEAR_BEFORE_X = 262;
constexpr int16_t HEADER_YEAR_AFTER_X = 348;
constexpr int16_t HEADER_YEAR_WIDTH = 36;
constexpr int16_t HEADER_YEAR_BEFORE_COLOUR = 7;
constexpr int16_t HEADER_YEAR_AFTER_COLOUR = TEXT_COLOUR;
int16_t header_lunar_years[2];  // the lunar years of 1 January and 31 December, as walked
char header_year_text[7];

void draw_lunar_year_name(int16_t x, int16_t lunar_year, int16_t colour) {
    // The cycle counts from 甲子, 4 AD; the years here are all after it.
    int16_t stem = (int16_t)((lunar_year - 4) % 10);
    int16_t branch = (int16_t)((lunar_year - 4) % 12);
    header_year_text[0] = STEM_CHARS[2 * stem];
    header_year_text[1] = STEM_CHARS[2 * stem + 1];
    header_year_text[2] = BRANCH_CHARS[2 * branch];
    header_year_text[3] = BRANCH_CHARS[2 * branch + 1];
    header_year_text[4] = ZODIAC_CHARS[2 * branch];
    header_year_text[5] = ZODIAC_CHARS[2 * branch + 1];
    header_year_text[6] = '\0';
    draw_text(x, 1, header_year_text, colour, 0);
}

void draw_block_furniture(int16_t month) {
    int16_t bx = block_x(month);
    int16_t by = block_y(month);
    setcolor(FRAME_COLOUR);
    rectangle((int16_t)(bx + 1), (int16_t)(by - 2), (int16_t)(bx + 159), (int16_t)(by + 150));
    setfillstyle(SOLID_FILL, BADGE_SHADOW_COLOUR);
    setcolor(BADGE_SHADOW_COLOUR);
    fillellipse((int16_t)(bx + 137), (int16_t)(by + 140), 12, 6);
    setfillstyle(SOLID_FILL, BADGE_SLOT);
    setcolor(BADGE_SLOT);
    fillellipse((int16_t)(bx + 136), (int16_t)(by + 139), 12, 6);
    std::snprintf(number_text, sizeof number_text, "%u", (unsigned)month % 100u);
    draw_text((int16_t)(bx + (month < 10 ? 133 : 130)), (int16_t)(by + 134), number_text,
              MONTH_NUMBER_COLOUR, 1);
}

void draw_weekday_header(int16_t month) {
    int16_t bx = block_x(month);
    int16_t by = block_y(month);
    for (int16_t j = 0; j < 7; j++) {
        cell_text[0] = WEEKDAY_HEADER_TEXT[2 * j];
        cell_text[1] = WEEKDAY_HEADER_TEXT[2 * j + 1];
        cell_text[2] = '\0';
        draw_text((int16_t)(bx + 11 + DAY_COLUMN_PITCH * j), (int16_t)(by + 3), cell_text, TEXT_COLOUR, 0);
    }
}

void draw_full_furniture() {
    fill_box(0, 0, 639, 479, 0);
    draw_text(10, 0, STUDIO_TEXT, TEXT_COLOUR, 0);
    draw_text(112, 0, TITLE_TEXT, TEXT_COLOUR, 0);
    for (int16_t i = 0; i < MENU_ITEMS; i++) {
        draw_menu_label(i, MENU_COLOUR_NORMAL);
    }
    draw_text(330, 0, YEAR_CHAR, TEXT_COLOUR, 0);
    for (int16_t month = 1; month <= 12; month++) {
        draw_block_furniture(month);
    }
    for (int16_t month = 1; month <= 12; month++) {
        draw_weekday_header(month);
    }
}

// The day area of every block: week rows 0 to 4 with their labels, then the two cells of week row
// 5 that a month can reach.
void clear_day_areas() {
    for (int16_t month = 1; month <= 12; month++) {
        int16_t bx = block_x(month);
        int16_t by = block_y(month);
        fill_box((int16_t)(bx + BLOCK_INSET), (int16_t)(by + 15), (int16_t)(bx + BLOCK_WIDTH - BLOCK_INSET),
                 (int16_t)(by + 125), 0);
        fill_box((int16_t)(bx + 9), (int16_t)(by + 126), (int16_t)(bx + 45), (int16_t)(by + 147), 0);
    }
}

void draw_day_numbers(int16_t year, int16_t column) {
    for (int16_t month = 1; month <= 12; month++) {
        int16_t bx = block_x(month);
        int16_t by = block_y(month);
        int16_t row = 0;
        int16_t length = gregorian_month_length(year, month);
        for (int16_t d = 1; d <= length; d++) {
            std::snprintf(cell_text, sizeof cell_text, "%2u", (unsigned)d % 100u);
            draw_text((int16_t)(bx + BLOCK_INSET + DAY_COLUMN_PITCH * column + 2),
                      (int16_t)(by + DAY_ROW_PITCH * row + 16), cell_text, TEXT_COLOUR, 0);
            column++;
            if (column == 7) {
                column = 0;
                row++;
            }
        }
    }
}

// The label of every day of the year walked, 2 pixels left of and 10 below its day number.
void draw_lunar_label(void*, const lunar_walk_day& d) {
    int16_t x = (int16_t)(block_x(d.month) + BLOCK_INSET + DAY_COLUMN_PITCH * d.column);
    int16_t y = (int16_t)(block_y(d.month) + DAY_ROW_PITCH * d.row + 26);
    if (almanac_enabled()) {
        if (d.month == 1 && d.day_of_month == 1) {
            header_lunar_years[0] = d.lunar_year;
        }
        header_lunar_years[1] = d.lunar_year;
        int16_t colour = build_almanac_label(d.year, d.month, d.day_of_month, d.lunar_year, d.code, d.day, day_label);
        draw_almanac_text(x, y, day_label, colour);
        return;
    }
    int16_t colour = build_lunar_label(d.code, d.day, day_label);
    draw_lunar_text(x, y, day_label, colour);
}

}  // namespace

int16_t block_x(int16_t month) {
    return (int16_t)(BLOCK_WIDTH * ((month - 1) % 4));
}

int16_t block_y(int16_t month) {
    return (int16_t)(BLOCK_HEIGHT * ((month - 1) / 4) + GRID_TOP);
}

void draw_year_page(int16_t year, int16_t full) {
    // The clock's colour pulse moves slot 2; the badges are always this green.
    set_palette_rgb(BADGE_SLOT, 0, 40, 0);
    int16_t column = weekday_of_january_first(year);
    mouse_hide();
    if (full) {
        draw_full_furniture();
    } else {
        clear_day_areas();
    }
    fill_box(304, 1, 327, 13, 0);
    std::snprintf(number_text, sizeof number_text, "%04u", (unsigned)year % 10000u);
    draw_text(304, 1, number_text, YEAR_COLOUR, 0);
    draw_day_numbers(year, column);
    if (almanac_enabled()) {
        fill_box(HEADER_YEAR_BEFORE_X, 1, (int16_t)(HEADER_YEAR_BEFORE_X + HEADER_YEAR_WIDTH - 1), 13, 0);
        fill_box(HEADER_YEAR_AFTER_X, 1, (int16_t)(HEADER_YEAR_AFTER_X + HEADER_YEAR_WIDTH - 1), 13, 0);
    }
    if (year >= LUNAR_FIRST_YEAR && year <= lunar_last_year()) {
        walk_lunar_year(year, draw_lunar_label, nullptr, nullptr);
        // Every Gregorian year of the table holds two lunar years: 春节 is never on 1 January.
        if (almanac_enabled()) {
            draw_lunar_year_name(HEADER_YEAR_BEFORE_X, header_lunar_years[0], HEADER_YEAR_BEFORE_COLOUR);
            draw_lunar_year_name(HEADER_YEAR_AFTER_X, header_lunar_years[1], HEADER_YEAR_AFTER_COLOUR);
        }
    }
    mouse_show();
}

void year_page_power_on() {
    std::memset(cell_text, 0, sizeof cell_text);
    std::memset(number_text, 0, sizeof number_text);
    std::memset(day_label, 0, sizeof day_label);
    std::memset(header_lunar_years, 0, sizeof header_lunar_years);
    std::memset(header_year_text, 0, sizeof header_year_text);
}

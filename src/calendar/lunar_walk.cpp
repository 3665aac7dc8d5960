// The lunar month walk: from the stored lunar date of 1 January 1901, one day at a time through
// every Gregorian year up to the one shown, with the month lengths of the table. Nothing is kept
// between pages, so every page counts again from 1901.
#include "calendar/lunar_walk.h"

#include <cstring>

#include "calendar/almanac.h"
#include "calendar/lunar_labels.h"
#include "calendar/year_page.h"
#include "render/lunar_font.h"

namespace {

constexpr int16_t TABLE_FIRST_YEAR = 1900;
constexpr int16_t TABLE_YEARS = 150;
constexpr uint16_t LEAP_BITS = 0x000F;

char day_label[5];  // the label being drawn

bool long_month(uint16_t entry, int16_t month) {
    return (entry >> (16 - month)) & 1;
}

void append(lunar_month_list* list, int16_t code, int16_t length) {
    list->code[list->count] = code;
    list->length[list->count] = length;
    list->count++;
}

// A leap month's length is kept in the low bits of the next year's entry.
int16_t leap_month_length(int16_t next_lunar_year) {
    return (lunar_entry(next_lunar_year) & LEAP_BITS) != 0 ? 30 : 29;
}

}  // namespace

uint16_t lunar_entry(int16_t lunar_year) {
    int16_t index = (int16_t)(lunar_year - TABLE_FIRST_YEAR);
    if (index < 0 || index >= TABLE_YEARS) {
        // Past 2049 only the almanac mode has entries; otherwise the walk never reads outside the
        // table and this only keeps a bad caller in bounds.
        return almanac_lunar_entry(lunar_year);
    }
    return (uint16_t)((lunar_table[2 * index] << 8) | lunar_table[2 * index + 1]);
}

void build_lunar_month_list(int16_t y, int16_t code, lunar_month_list* list) {
    list->count = 0;
    int16_t month = code;
    if (code > LEAP_CODE_OFFSET) {
        append(list, code, leap_month_length(y));
        month = (int16_t)(code - LEAP_CODE_OFFSET + 1);
    }
    uint16_t previous = lunar_entry((int16_t)(y - 1));
    for (; month <= 12; month++) {
        append(list, month, long_month(previous, month) ? 30 : 29);
    }
    uint16_t entry = lunar_entry(y);
    for (month = 1; month <= 12; month++) {
        append(list, month, long_month(entry, month) ? 30 : 29);
        if ((entry & LEAP_BITS) == (uint16_t)month) {
            append(list, (int16_t)(month + LEAP_CODE_OFFSET), leap_month_length((int16_t)(y + 1)));
        }
    }
}

void walk_lunar_year(int16_t year, lunar_day_visitor visit, void* context, lunar_month_list* list) {
    lunar_month_list months = {};
    if (year > lunar_last_year()) {
        year = LUNAR_FIRST_YEAR - 1;  // past the table the lists would run out: no days at all
    }
    int16_t code = LUNAR_START_MONTH;
    int16_t day = LUNAR_START_DAY;
    for (int16_t y = LUNAR_FIRST_YEAR; y <= year; y++) {
        build_lunar_month_list(y, code, &months);
        int16_t i = 0;
        int16_t column = weekday_of_january_first(y);
        for (int16_t month = 1; month <= 12; month++) {
            int16_t row = 0;
            int16_t length = gregorian_month_length(y, month);
            for (int16_t d = 1; d <= length; d++) {
                if (y == year && visit != nullptr) {
                    visit(context, months.code[i], day, month, d, column, row);
                }
                column++;
                if (column == 7) {
                    column = 0;
                    row++;
                }
                day++;
                if (day > months.length[i]) {
                    day = 1;
                    i++;
                }
            }
        }
        code = months.code[i];
    }
    if (list != nullptr) {
        *list = months;
    }
}

void draw_lunar_pass(int16_t year) {
    walk_lunar_year(
        year,
        [](void* shown, int16_t code, int16_t day, int16_t month, int16_t day_of_month,
           int16_t column, int16_t row) {
            int16_t x = (int16_t)(block_x(month) + BLOCK_INSET + DAY_COLUMN_PITCH * column);
            int16_t y = (int16_t)(block_y(month) + DAY_ROW_PITCH * row + 26);
            if (almanac_enabled()) {
                int16_t colour = build_almanac_label(*(int16_t*)shown, month, day_of_month, code, day, day_label);
                draw_almanac_text(x, y, day_label, colour);
                return;
            }
            int16_t colour = build_lunar_label(code, day, day_label);
            draw_lunar_text(x, y, day_label, colour);
        },
        &year, nullptr);
}

void lunar_walk_power_on() {
    std::memset(day_label, 0, sizeof day_label);
}

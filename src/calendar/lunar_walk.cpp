// The lunar month walk: from the stored lunar date of 1 January 1901, one day at a time through
// every Gregorian year up to the one asked for, with the month lengths of the table. Nothing is
// kept between walks, so every walk counts again from 1901.
#include "calendar/lunar_walk.h"

#include "calendar/gregorian.h"

namespace {

void append(lunar_month_list* list, int16_t code, int16_t length) {
    list->code[list->count] = code;
    list->length[list->count] = length;
    list->count++;
}

// The days of Gregorian year y one by one, from the lunar day of 1 January in month 0 of the
// list; returns the index of the month that holds 1 January of y + 1. A year before the one shown
// is only counted.
int16_t count_year(int16_t y, const lunar_month_list& months, int16_t* day) {
    int16_t i = 0;
    for (int16_t month = 1; month <= 12; month++) {
        int16_t length = gregorian_month_length(y, month);
        for (int16_t d = 1; d <= length; d++) {
            (*day)++;
            if (*day > months.length[i]) {
                *day = 1;
                i++;
            }
        }
    }
    return i;
}

// The same for the year shown, each day handed to visit first with its cell and lunar date.
int16_t visit_year(int16_t y, const lunar_month_list& months, int16_t* day, lunar_day_visitor visit,
                   void* context) {
    int16_t i = 0;
    int16_t lunar_year = (int16_t)(months.new_year > 0 ? y - 1 : y);
    int16_t column = weekday_of_january_first(y);
    for (int16_t month = 1; month <= 12; month++) {
        int16_t row = 0;
        int16_t length = gregorian_month_length(y, month);
        for (int16_t d = 1; d <= length; d++) {
            if (visit != nullptr) {
                visit(context, lunar_walk_day{y, month, d, column, row, lunar_year, months.code[i], *day});
            }
            column++;
            if (column == 7) {
                column = 0;
                row++;
            }
            (*day)++;
            if (*day > months.length[i]) {
                *day = 1;
                i++;
                if (i == months.new_year) {
                    lunar_year = y;
                }
            }
        }
    }
    return i;
}

}  // namespace

void build_lunar_month_list(int16_t y, int16_t code, lunar_month_list* list) {
    list->count = 0;
    int16_t month = code;
    if (code > LEAP_CODE_OFFSET) {
        append(list, code, leap_month_length(y));
        month = (int16_t)(code - LEAP_CODE_OFFSET + 1);
    }
    uint16_t previous = lunar_entry((int16_t)(y - 1));
    for (; month <= 12; month++) {
        append(list, month, lunar_month_length(previous, month));
    }
    list->new_year = list->count;
    uint16_t entry = lunar_entry(y);
    int16_t leap = lunar_leap_month(entry);
    for (month = 1; month <= 12; month++) {
        append(list, month, lunar_month_length(entry, month));
        if (leap == month) {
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
        int16_t i = y < year ? count_year(y, months, &day) : visit_year(y, months, &day, visit, context);
        code = months.code[i];
    }
    if (list != nullptr) {
        *list = months;
    }
}

// The day-by-day lunar walk from 1 January 1901: the lunar year, month and day of every day.
#pragma once
#include <cstdint>

#include "calendar/lunar_table.h"

constexpr int16_t LUNAR_START_MONTH = 11;
constexpr int16_t LUNAR_START_DAY = 11;

// The lunar months that cover one Gregorian year, from the month of 1 January to the last month of
// the lunar year that begins in it.
constexpr int16_t LUNAR_LIST_ROOM = 20;
struct lunar_month_list {
    int16_t count;
    int16_t length[LUNAR_LIST_ROOM];
    int16_t code[LUNAR_LIST_ROOM];
    int16_t new_year;  // the index of month 1: the entries before it belong to the lunar year before
};

// Builds the list of Gregorian year y, whose 1 January falls in the month with this code.
void build_lunar_month_list(int16_t y, int16_t code, lunar_month_list* list);

// One day of the year walked: its Gregorian date, its weekday column and week row in the month
// block, and its lunar year, month code and day.
struct lunar_walk_day {
    int16_t year, month, day_of_month;
    int16_t column, row;
    int16_t lunar_year, code, day;
};
typedef void (*lunar_day_visitor)(void* context, const lunar_walk_day& day);

// Counts from 1 January 1901 up to year and hands every day of year, in calendar order, to visit
// (may be null); outside 1901 to lunar_last_year() there are none. list, when not null, receives
// year's month list (empty outside that range).
void walk_lunar_year(int16_t year, lunar_day_visitor visit, void* context, lunar_month_list* list);

// The lunar month table for 1900-2049 and the day-by-day walk from 1 January 1901.
#pragma once
#include <cstdint>

constexpr int16_t LUNAR_FIRST_YEAR = 1901;
constexpr int16_t LUNAR_LAST_YEAR = 2049;
constexpr int16_t LUNAR_START_MONTH = 11;
constexpr int16_t LUNAR_START_DAY = 11;
constexpr int16_t LEAP_CODE_OFFSET = 12;

extern const uint8_t lunar_table[150 * 2];

// The entry of lunar year 1900 to 2049.
uint16_t lunar_entry(int16_t lunar_year);

// The lunar months that cover one Gregorian year, from the month of 1 January to the last month of
// the lunar year that begins in it.
constexpr int16_t LUNAR_LIST_ROOM = 20;
struct lunar_month_list {
    int16_t count;
    int16_t length[LUNAR_LIST_ROOM];
    int16_t code[LUNAR_LIST_ROOM];
};

// Builds the list of Gregorian year y, whose 1 January falls in the month with this code.
void build_lunar_month_list(int16_t y, int16_t code, lunar_month_list* list);

// One day of the year walked: its lunar month code and day, its Gregorian month and day, and its
// weekday column and week row in the month block.
typedef void (*lunar_day_visitor)(void* context, int16_t code, int16_t day, int16_t month,
                                  int16_t day_of_month, int16_t column, int16_t row);

// Counts from 1 January 1901 up to year and hands every day of year, in calendar order, to visit
// (may be null); outside 1901-2049 there are none. list, when not null, receives year's month list
// (empty outside that range).
void walk_lunar_year(int16_t year, lunar_day_visitor visit, void* context, lunar_month_list* list);

// The last step of the year page: the label of every day of year, drawn in its cell. The caller
// hides the mouse cursor and checks the year's range.
void draw_lunar_pass(int16_t year);
// An empty label buffer, as the program starts.
void lunar_walk_power_on();

// The proleptic Gregorian calendar the year page shows, for the years 1 to 9999.
#pragma once
#include <cstdint>

extern const int16_t GREGORIAN_MONTH_DAYS[12];

// The weekday of 1 January (0 = Sunday) and a month's length.
int16_t weekday_of_january_first(int16_t year);
int16_t gregorian_month_length(int16_t year, int16_t month);

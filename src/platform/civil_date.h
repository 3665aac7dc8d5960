// Proleptic Gregorian calendar arithmetic shared by the clock services and the hosts: day 0 is
// 1970-01-01; valid at least for the years 1 to 10000.
#pragma once
#include <cstdint>

int64_t civil_day_number(int32_t year, int month, int day);
void civil_date_of(int64_t day_number, int32_t* year, uint8_t* month, uint8_t* day);
bool civil_date_valid(int32_t year, int month, int day);
// 0 for 1 January.
int civil_day_of_year(int32_t year, int month, int day);
// Division rounding toward minus infinity.
int64_t civil_floor_div(int64_t a, int64_t b);

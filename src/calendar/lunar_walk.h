// The lunar month table for 1900-2049 and the day-by-day walk from 1 January 1901.
#pragma once
#include <cstdint>

constexpr int16_t LUNAR_FIRST_YEAR = 1901;
constexpr int16_t LUNAR_LAST_YEAR = 2049;
constexpr int16_t LUNAR_START_MONTH = 11;
constexpr int16_t LUNAR_START_DAY = 11;
constexpr int16_t LEAP_CODE_OFFSET = 12;

extern const uint8_t lunar_table[150 * 2];

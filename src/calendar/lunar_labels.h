// The two-character lunar date under each day number.
#pragma once
#include <cstdint>

constexpr int16_t LUNAR_COLOUR_FIRST_DAY = 14;
constexpr int16_t LUNAR_COLOUR_DAY = 7;

// Fills label (5 bytes) for the lunar month code and day and returns its colour.
int16_t build_lunar_label(int16_t code, int16_t day, char* label);

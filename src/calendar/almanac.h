// The almanac page, a mode the host chooses before the run: under the day numbers the festivals
// and the 24 solar terms take the place of the lunar day, and lunar dates run on to 2200.
#pragma once
#include <cstdint>

#include "calendar/lunar_table.h"  // the mode's switch, almanac_enable, and the extended table

// Palette slots the calendar view leaves at their standard colours, both clear on black.
constexpr int16_t ALMANAC_COLOUR_FESTIVAL = 13;  // light magenta
constexpr int16_t ALMANAC_COLOUR_TERM = 10;      // light green

constexpr int16_t ALMANAC_FESTIVALS = 8;
constexpr int16_t ALMANAC_TERMS = 24;
constexpr int16_t ALMANAC_NONE = -1;

// Generated table (tools/almanac/gen_almanac.py).
extern const uint8_t almanac_term_day[(ALMANAC_LAST_YEAR - ALMANAC_FIRST_YEAR + 1) * 24];

// The working storage of draw_almanac_text as the program starts. The mode is the host's choice
// and stays as the host set it.
void almanac_power_on();

// The solar term (0 = 小寒 ... 23 = 冬至) on a Gregorian day of 1901-2200, or ALMANAC_NONE.
int16_t almanac_term_on(int16_t year, int16_t month, int16_t day);

// The festival (0 = 春节, 元宵, 端午, 七夕, 中秋, 重阳, 腊八, 7 = 除夕) of a day of a lunar year, or
// ALMANAC_NONE.
int16_t almanac_festival_on(int16_t lunar_year, int16_t code, int16_t day);

// Two-character names, GB2312, NUL-terminated.
const char* almanac_term_name(int16_t term);
const char* almanac_festival_name(int16_t festival);

// The label of one day on the almanac page and its colour: a festival (春节 before the month's
// name), else the month's name on its first day, else a solar term, else the lunar day.
int16_t build_almanac_label(int16_t year, int16_t month, int16_t day_of_month, int16_t lunar_year,
                            int16_t code, int16_t day, char* label);

// draw_lunar_text with the almanac glyphs as well.
void draw_almanac_text(int16_t x, int16_t y, const char* text, int16_t colour);

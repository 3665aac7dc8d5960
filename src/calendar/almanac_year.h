// One Gregorian year of the almanac as facts, for the hosts' text and calendar-file output: the
// lunar years it holds with their stem and branch, the moment of each solar term to the minute,
// the festivals and the first day of each lunar month. Reads the tables only; draws nothing.
#pragma once
#include <cstdint>

#include "calendar/lunar_table.h"

constexpr int16_t ALMANAC_NAME_SLOT = 7;  // two UTF-8 characters and a NUL

// Generated tables (tools/almanac/gen_names.py), UTF-8, one name a slot: the 24 solar terms from
// 小寒, the festivals in almanac.h's order, 正月 ... 腊月, and 闰.
extern const char ALMANAC_TERM_NAMES_UTF8[24 * ALMANAC_NAME_SLOT + 1];
extern const char ALMANAC_FESTIVAL_NAMES_UTF8[8 * ALMANAC_NAME_SLOT + 1];
extern const char LUNAR_MONTH_NAMES_UTF8[12 * ALMANAC_NAME_SLOT + 1];
extern const char LUNAR_LEAP_UTF8[4];

// Generated (tools/almanac/gen_almanac.py): every term's moment, in whole minutes of UT + 8 h
// since 1901-01-01 00:00, rounded down so that its date is the term's day on the page.
extern const uint32_t almanac_term_minute[(ALMANAC_LAST_YEAR - ALMANAC_FIRST_YEAR + 1) * 24];
// The first day of lunar 1900 (year, month, day), whose months 1-10 the lunar table lacks.
extern const int16_t almanac_first_new_year[3];

struct almanac_date {
    int16_t year, month, day;
};

struct almanac_lunar_year {
    int16_t lunar_year;
    almanac_date begins;  // 正月初一, in the year before for the first of two
    int16_t stem, branch;  // sexagenary.h's indices; the animal is the branch's
};

struct almanac_term_moment {
    almanac_date date;
    int16_t hour, minute;
};

struct almanac_festival_day {
    int16_t festival;  // almanac.h's index, 0 = 春节 ... 7 = 除夕
    int16_t lunar_year;
    almanac_date date;
};

struct almanac_month_start {
    int16_t lunar_year;
    int16_t month;  // 1-12
    bool leap;
    int16_t days;  // 29 or 30
    almanac_date date;
};

constexpr int16_t ALMANAC_YEAR_FESTIVALS = 16;  // room: two lunar years' festivals may fall in one year
constexpr int16_t ALMANAC_YEAR_MONTHS = 14;

struct almanac_year {
    int16_t year;
    int16_t lunar_year_count;  // 2: the one on 1 January and the one that begins in the year
    almanac_lunar_year lunar_years[2];
    almanac_term_moment terms[24];  // 小寒 first, in order
    int16_t festival_count;
    almanac_festival_day festivals[ALMANAC_YEAR_FESTIVALS];  // by date
    int16_t month_count;
    almanac_month_start months[ALMANAC_YEAR_MONTHS];  // the months that begin in the year, by date
};

// Fills out for Gregorian year 1901 to 2200 and returns true; false outside. The lunar table past
// 2049 is read only in the almanac mode (lunar_table.h), so the host turns it on first.
bool almanac_year_of(int16_t year, almanac_year* out);

// UTF-8 names: "小寒", "春节", "正月" (leap: "闰" and the name, from the caller); "" out of range.
const char* almanac_term_name_utf8(int16_t term);
const char* almanac_festival_name_utf8(int16_t festival);
const char* lunar_month_name_utf8(int16_t month);

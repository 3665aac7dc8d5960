// The lunar month table, one entry per lunar year from 1900 to 2049 and, in the almanac mode, on
// to 2201, and the one reading of its bits: month lengths, the leap month and its length.
#pragma once
#include <cstdint>

constexpr int16_t LUNAR_FIRST_YEAR = 1901;
constexpr int16_t LUNAR_LAST_YEAR = 2049;
constexpr int16_t LEAP_CODE_OFFSET = 12;
constexpr int16_t LUNAR_TABLE_FIRST = 1900;  // the first entry, read only for its months 11 and 12
constexpr int16_t LUNAR_TABLE_YEARS = 150;

constexpr int16_t ALMANAC_FIRST_YEAR = 1901;
constexpr int16_t ALMANAC_LAST_YEAR = 2200;
constexpr int16_t ALMANAC_TABLE_FIRST = 2050;  // lunar table entries past lunar_table's end
constexpr int16_t ALMANAC_TABLE_LAST = 2201;   // 2201 only for its leap-length bits

// Entries high byte first: bits 15-4 the months 1-12 (1 = 30 days), bits 3-0 the month the leap
// month follows, or 15 when there is none and the previous year's leap month has 30 days.
extern const uint8_t lunar_table[LUNAR_TABLE_YEARS * 2];
// The same for 2050-2201, generated (tools/almanac/gen_almanac.py).
extern const uint8_t almanac_lunar_table[(ALMANAC_TABLE_LAST - ALMANAC_TABLE_FIRST + 1) * 2];

// The almanac mode: off unless the host turns it on before the program starts; it is read, never
// changed, while the program runs.
void almanac_enable(bool on);
bool almanac_enabled();

// The last year with lunar labels: 2049, or 2200 in the almanac mode.
int16_t lunar_last_year();

// The entry of lunar year 2050 to 2201 in the almanac mode; 0 otherwise.
uint16_t lunar_entry_past_table(int16_t lunar_year);

// The entry of lunar year 1900 to 2049, or 2050 to 2201 in the almanac mode; 0 otherwise. Inline:
// the walk reads it for every year it counts.
inline uint16_t lunar_entry(int16_t lunar_year) {
    int16_t index = (int16_t)(lunar_year - LUNAR_TABLE_FIRST);
    if (index >= 0 && index < LUNAR_TABLE_YEARS) {
        return (uint16_t)((lunar_table[2 * index] << 8) | lunar_table[2 * index + 1]);
    }
    return lunar_entry_past_table(lunar_year);
}

constexpr uint16_t LUNAR_LEAP_BITS = 0x000F;

// The length of ordinary month 1-12 of an entry.
inline int16_t lunar_month_length(uint16_t entry, int16_t month) {
    return ((entry >> (16 - month)) & 1) ? 30 : 29;
}

// The month (1-12) the entry's leap month follows, 0 for none.
inline int16_t lunar_leap_month(uint16_t entry) {
    uint16_t leap = entry & LUNAR_LEAP_BITS;
    return leap <= 12 ? (int16_t)leap : 0;
}

// A leap month's length is kept in the low bits of the next year's entry.
inline int16_t leap_month_length(int16_t next_lunar_year) {
    return (lunar_entry(next_lunar_year) & LUNAR_LEAP_BITS) != 0 ? 30 : 29;
}

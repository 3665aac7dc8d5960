// Reading the lunar month table: the one place that knows its bits.
#include "calendar/lunar_table.h"

namespace {

constexpr int16_t TABLE_FIRST_YEAR = 1900;
constexpr int16_t TABLE_YEARS = 150;

bool almanac_on = false;

uint16_t entry_at(const uint8_t* table, int16_t index) {
    return (uint16_t)((table[2 * index] << 8) | table[2 * index + 1]);
}

}  // namespace

void almanac_enable(bool on) {
    almanac_on = on;
}

bool almanac_enabled() {
    return almanac_on;
}

int16_t lunar_last_year() {
    return almanac_on ? ALMANAC_LAST_YEAR : LUNAR_LAST_YEAR;
}

uint16_t lunar_entry(int16_t lunar_year) {
    int16_t index = (int16_t)(lunar_year - TABLE_FIRST_YEAR);
    if (index >= 0 && index < TABLE_YEARS) {
        return entry_at(lunar_table, index);
    }
    // Past 2049 only the almanac mode has entries; otherwise the walk never reads outside the
    // table and this only keeps a bad caller in bounds.
    if (!almanac_on || lunar_year < ALMANAC_TABLE_FIRST || lunar_year > ALMANAC_TABLE_LAST) {
        return 0;
    }
    return entry_at(almanac_lunar_table, (int16_t)(lunar_year - ALMANAC_TABLE_FIRST));
}

int16_t leap_month_length(int16_t next_lunar_year) {
    return (lunar_entry(next_lunar_year) & LUNAR_LEAP_BITS) != 0 ? 30 : 29;
}

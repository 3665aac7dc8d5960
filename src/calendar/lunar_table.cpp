// The almanac mode's switch and the lunar table past 2049 that it turns on.
#include "calendar/lunar_table.h"

static bool almanac_on = false;

void almanac_enable(bool on) {
    almanac_on = on;
}

bool almanac_enabled() {
    return almanac_on;
}

int16_t lunar_last_year() {
    return almanac_on ? ALMANAC_LAST_YEAR : LUNAR_LAST_YEAR;
}

// Past 2049 only the almanac mode has entries; otherwise the walk never reads outside the table and
// this only keeps a bad caller in bounds.
uint16_t lunar_entry_past_table(int16_t lunar_year) {
    if (!almanac_on || lunar_year < ALMANAC_TABLE_FIRST || lunar_year > ALMANAC_TABLE_LAST) {
        return 0;
    }
    int16_t index = (int16_t)(lunar_year - ALMANAC_TABLE_FIRST);
    return (uint16_t)((almanac_lunar_table[2 * index] << 8) | almanac_lunar_table[2 * index + 1]);
}

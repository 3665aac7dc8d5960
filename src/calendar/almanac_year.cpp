// One Gregorian year of the almanac as facts: the walk's lunar days, the festivals of almanac.cpp,
// and the term moments of the generated table.
#include "calendar/almanac_year.h"

#include "calendar/almanac.h"
#include "calendar/lunar_walk.h"
#include "calendar/sexagenary.h"

namespace {

constexpr int32_t MINUTES_A_DAY = 24 * 60;

// Days since 1970-01-01 of a proleptic Gregorian date, and back (the era arithmetic of 400-year
// cycles, exact for every year of the table).
int32_t days_from_date(int32_t y, int32_t m, int32_t d) {
    y -= m <= 2;
    int32_t era = (y >= 0 ? y : y - 399) / 400;
    int32_t year_of_era = y - era * 400;
    int32_t day_of_year = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int32_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

almanac_date date_from_days(int32_t z) {
    z += 719468;
    int32_t era = (z >= 0 ? z : z - 146096) / 146097;
    int32_t day_of_era = z - era * 146097;
    int32_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    int32_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    int32_t mp = (5 * day_of_year + 2) / 153;
    int32_t d = day_of_year - (153 * mp + 2) / 5 + 1;
    int32_t m = mp + (mp < 10 ? 3 : -9);
    return almanac_date{(int16_t)(year_of_era + era * 400 + (m <= 2)), (int16_t)m, (int16_t)d};
}

const int32_t MOMENT_EPOCH_DAYS = days_from_date(1901, 1, 1);

void set_lunar_year(almanac_lunar_year* out, int16_t lunar_year, almanac_date begins) {
    out->lunar_year = lunar_year;
    out->begins = begins;
    out->stem = sexagenary_stem(lunar_year);
    out->branch = sexagenary_branch(lunar_year);
}

// The days from 正月初一 of lunar_year to day of the month with code (leap months after their
// ordinary one).
int32_t days_into_lunar_year(int16_t lunar_year, int16_t code, int16_t day) {
    uint16_t entry = lunar_entry(lunar_year);
    int16_t leap = lunar_leap_month(entry);
    int32_t days = 0;
    for (int16_t m = 1; m <= 12 && code != m; m++) {
        days += lunar_month_length(entry, m);
        if (leap == m) {
            if (code == m + LEAP_CODE_OFFSET) {
                break;
            }
            days += leap_month_length((int16_t)(lunar_year + 1));
        }
    }
    return days + day - 1;
}

void visit_day(void* context, const lunar_walk_day& d) {
    almanac_year* out = static_cast<almanac_year*>(context);
    almanac_date date = {d.year, d.month, d.day_of_month};
    bool leap = d.code > LEAP_CODE_OFFSET;
    int16_t month = (int16_t)(leap ? d.code - LEAP_CODE_OFFSET : d.code);
    if (d.month == 1 && d.day_of_month == 1) {
        almanac_date begins = {almanac_first_new_year[0], almanac_first_new_year[1], almanac_first_new_year[2]};
        if (d.lunar_year > LUNAR_TABLE_FIRST) {
            begins = date_from_days(days_from_date(d.year, 1, 1) - days_into_lunar_year(d.lunar_year, d.code, d.day));
        }
        set_lunar_year(&out->lunar_years[0], d.lunar_year, begins);
        out->lunar_year_count = 1;
    } else if (d.code == 1 && d.day == 1 && out->lunar_year_count < 2) {
        set_lunar_year(&out->lunar_years[out->lunar_year_count++], d.lunar_year, date);
    }
    if (d.day == 1 && out->month_count < ALMANAC_YEAR_MONTHS) {
        uint16_t entry = lunar_entry(d.lunar_year);
        int16_t days = leap ? leap_month_length((int16_t)(d.lunar_year + 1)) : lunar_month_length(entry, month);
        out->months[out->month_count++] = almanac_month_start{d.lunar_year, month, leap, days, date};
    }
    int16_t festival = almanac_festival_on(d.lunar_year, d.code, d.day);
    if (festival != ALMANAC_NONE && out->festival_count < ALMANAC_YEAR_FESTIVALS) {
        out->festivals[out->festival_count++] = almanac_festival_day{festival, d.lunar_year, date};
    }
}

const char* name_slot(const char* names, int16_t count, int16_t index) {
    return index >= 0 && index < count ? names + ALMANAC_NAME_SLOT * index : "";
}

}  // namespace

bool almanac_year_of(int16_t year, almanac_year* out) {
    *out = almanac_year{};
    out->year = year;
    if (year < ALMANAC_FIRST_YEAR || year > ALMANAC_LAST_YEAR || year > lunar_last_year()) {
        return false;
    }
    for (int16_t k = 0; k < ALMANAC_TERMS; k++) {
        int32_t minutes = (int32_t)almanac_term_minute[24 * (year - ALMANAC_FIRST_YEAR) + k];
        out->terms[k].date = date_from_days(MOMENT_EPOCH_DAYS + minutes / MINUTES_A_DAY);
        out->terms[k].hour = (int16_t)(minutes % MINUTES_A_DAY / 60);
        out->terms[k].minute = (int16_t)(minutes % 60);
    }
    walk_lunar_year(year, visit_day, out, nullptr);
    return out->lunar_year_count > 0;
}

const char* almanac_term_name_utf8(int16_t term) {
    return name_slot(ALMANAC_TERM_NAMES_UTF8, ALMANAC_TERMS, term);
}

const char* almanac_festival_name_utf8(int16_t festival) {
    return name_slot(ALMANAC_FESTIVAL_NAMES_UTF8, ALMANAC_FESTIVALS, festival);
}

const char* lunar_month_name_utf8(int16_t month) {
    return name_slot(LUNAR_MONTH_NAMES_UTF8, 12, (int16_t)(month - 1));
}

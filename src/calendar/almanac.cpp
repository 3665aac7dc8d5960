// The almanac page: festivals and solar terms in the lunar labels' place, lunar dates to 2200.
#include "calendar/almanac.h"

#include <cstring>

#include "calendar/lunar_labels.h"
#include "render/glyph_writer.h"
#include "render/lunar_almanac_font.h"
#include "render/lunar_font.h"
#include "render/texts.h"

namespace {

// The names are ALMANAC_TERM_NAMES and ALMANAC_FESTIVAL_NAMES of tools/fonts/texts.txt, 5 bytes
// each.
static_assert(sizeof ALMANAC_TERM_NAMES == 5 * ALMANAC_TERMS, "two characters and a NUL a term");
static_assert(sizeof ALMANAC_FESTIVAL_NAMES == 5 * ALMANAC_FESTIVALS, "two characters and a NUL a festival");

const char* term_name(int16_t term) {
    return ALMANAC_TERM_NAMES + 5 * term;
}

const char* festival_name(int16_t festival) {
    return ALMANAC_FESTIVAL_NAMES + 5 * festival;
}

// Festivals on a fixed day of an ordinary month; 除夕 is the last day of the year instead.
constexpr int16_t NEW_YEAR_EVE = 7;
const struct {
    int16_t month;
    int16_t day;
} FIXED_FESTIVALS[NEW_YEAR_EVE] = {{1, 1}, {1, 15}, {5, 5}, {7, 7}, {8, 15}, {9, 9}, {12, 8}};

// The cell write_glyph takes: the glyph's rows in the even bytes, the odd bytes always 0.
uint8_t almanac_cell[24];
char one_character[3];

}  // namespace

void almanac_power_on() {
    std::memset(almanac_cell, 0, sizeof almanac_cell);
    std::memset(one_character, 0, sizeof one_character);
}

int16_t almanac_term_on(int16_t year, int16_t month, int16_t day) {
    if (year < ALMANAC_FIRST_YEAR || year > ALMANAC_LAST_YEAR || month < 1 || month > 12) {
        return ALMANAC_NONE;
    }
    // Two terms a month: term k falls in month k / 2 + 1 in every year of the table.
    const uint8_t* row = almanac_term_day + 24 * (year - ALMANAC_FIRST_YEAR);
    for (int16_t k = (int16_t)(2 * (month - 1)); k < 2 * month; k++) {
        if (row[k] == day) {
            return k;
        }
    }
    return ALMANAC_NONE;
}

int16_t almanac_festival_on(int16_t lunar_year, int16_t code, int16_t day) {
    for (int16_t f = 0; f < NEW_YEAR_EVE; f++) {
        if (code == FIXED_FESTIVALS[f].month && day == FIXED_FESTIVALS[f].day) {
            return f;
        }
    }
    // The last day of month 12, or of the leap month after it.
    uint16_t entry = lunar_entry(lunar_year);
    bool leap_twelve = lunar_leap_month(entry) == 12;
    if (code == 12 && !leap_twelve && day == lunar_month_length(entry, 12)) {
        return NEW_YEAR_EVE;
    }
    if (code == 12 + LEAP_CODE_OFFSET && leap_twelve && day == leap_month_length((int16_t)(lunar_year + 1))) {
        return NEW_YEAR_EVE;
    }
    return ALMANAC_NONE;
}

const char* almanac_term_name(int16_t term) {
    return term >= 0 && term < ALMANAC_TERMS ? term_name(term) : "";
}

const char* almanac_festival_name(int16_t festival) {
    return festival >= 0 && festival < ALMANAC_FESTIVALS ? festival_name(festival) : "";
}

int16_t build_almanac_label(int16_t year, int16_t month, int16_t day_of_month, int16_t lunar_year,
                            int16_t code, int16_t day, char* label) {
    const char* name = nullptr;
    int16_t colour = ALMANAC_COLOUR_FESTIVAL;
    int16_t festival = almanac_festival_on(lunar_year, code, day);
    int16_t term = almanac_term_on(year, month, day_of_month);
    if (festival != ALMANAC_NONE) {
        name = festival_name(festival);
    } else if (day != 1 && term != ALMANAC_NONE) {
        name = term_name(term);
        colour = ALMANAC_COLOUR_TERM;
    }
    if (name == nullptr) {
        return build_lunar_label(code, day, label);
    }
    for (int16_t i = 0; i < 4; i++) {
        label[i] = name[i];
    }
    label[4] = '\0';
    return colour;
}

void draw_almanac_text(int16_t x, int16_t y, const char* text, int16_t colour) {
    for (int16_t i = 0; text[i] != 0 && text[i + 1] != 0; i += 2) {
        // Searched two bytes at a time, so a match never straddles two characters.
        int16_t found = -1;
        for (int16_t k = 0; lunar_almanac_index[k] != 0; k += 2) {
            if (lunar_almanac_index[k] == text[i] && lunar_almanac_index[k + 1] == text[i + 1]) {
                found = k;
                break;
            }
        }
        if (found < 0) {
            one_character[0] = text[i];
            one_character[1] = text[i + 1];
            one_character[2] = '\0';
            draw_lunar_text((int16_t)(x + 4 * i), y, one_character, colour);
            continue;
        }
        const uint8_t* rows = lunar_almanac_font + 6 * found;
        for (int16_t r = 0; r < 12; r++) {
            almanac_cell[2 * r] = rows[r];
        }
        write_glyph((int16_t)(x + 4 * i), y, almanac_cell, colour, GLYPH_REPLACE);
    }
}

// Lunar day labels in the traditional wording: the month's name on its first day, otherwise the
// day as 初五, 十八 or 廿三.
#include "calendar/lunar_labels.h"

#include "calendar/lunar_table.h"
#include "render/texts.h"

namespace {

void put(char* at, const char* character) {
    at[0] = character[0];
    at[1] = character[1];
}

// The n-th double-byte character of a text, counted from 0.
const char* nth(const char* text, int16_t n) {
    return text + 2 * n;
}

}  // namespace

int16_t build_lunar_label(int16_t code, int16_t day, char* label) {
    int16_t colour = LUNAR_COLOUR_DAY;
    if (day == 1) {
        colour = LUNAR_COLOUR_FIRST_DAY;
        if (code > LEAP_CODE_OFFSET) {
            put(label, LUNAR_LEAP_CHAR);
            put(label + 2, nth(LUNAR_MONTH_CHARS, (int16_t)(code - LEAP_CODE_OFFSET - 1)));
        } else {
            put(label, nth(LUNAR_MONTH_CHARS, (int16_t)(code - 1)));
            put(label + 2, LUNAR_MONTH_CHAR);
        }
    } else if (day == 20) {
        put(label, LUNAR_TWO_CHAR);
        put(label + 2, LUNAR_TEEN_CHAR);
    } else if (day == 30) {
        put(label, LUNAR_THREE_CHAR);
        put(label + 2, LUNAR_TEEN_CHAR);
    } else {
        const char* first = day <= 10 ? LUNAR_EARLY_CHAR : day < 20 ? LUNAR_TEEN_CHAR : LUNAR_TWENTIES_CHAR;
        put(label, first);
        put(label + 2, nth(LUNAR_DIGIT_CHARS, (int16_t)(day % 10)));
    }
    label[4] = '\0';
    return colour;
}

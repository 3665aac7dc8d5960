// Lunar day labels in the traditional wording: the month's name on its first day, otherwise the
// day as 初五, 十八 or 廿三.
#include "calendar/lunar_labels.h"

#include "calendar/lunar_walk.h"

namespace {

const char LUNAR_MONTH_CHARS[] = "正二三四五六七八九十冬腊";  // months 1 to 12
const char LUNAR_DIGIT_CHARS[] = "十一二三四五六七八九";      // by day mod 10
const char MONTH_CHAR[] = "月";
const char LEAP_CHAR[] = "闰";
const char EARLY_CHAR[] = "初";
const char TEEN_CHAR[] = "十";
const char TWENTIES_CHAR[] = "廿";
const char TWO_CHAR[] = "二";
const char THREE_CHAR[] = "三";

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
            put(label, LEAP_CHAR);
            put(label + 2, nth(LUNAR_MONTH_CHARS, (int16_t)(code - LEAP_CODE_OFFSET - 1)));
        } else {
            put(label, nth(LUNAR_MONTH_CHARS, (int16_t)(code - 1)));
            put(label + 2, MONTH_CHAR);
        }
    } else if (day == 20) {
        put(label, TWO_CHAR);
        put(label + 2, TEEN_CHAR);
    } else if (day == 30) {
        put(label, THREE_CHAR);
        put(label + 2, TEEN_CHAR);
    } else {
        const char* first = day <= 10 ? EARLY_CHAR : day < 20 ? TEEN_CHAR : TWENTIES_CHAR;
        put(label, first);
        put(label + 2, nth(LUNAR_DIGIT_CHARS, (int16_t)(day % 10)));
    }
    label[4] = '\0';
    return colour;
}

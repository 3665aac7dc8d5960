// The proleptic Gregorian calendar: its leap rule and weekday count run back to year 1, with no
// change-over from the Julian calendar.
#include "calendar/gregorian.h"

const int16_t GREGORIAN_MONTH_DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Every intermediate value fits in 16 bits for years up to 9999.
int16_t weekday_of_january_first(int16_t year) {
    int16_t before = (int16_t)(year - 1);
    return (int16_t)((year + before / 4 - before / 100 + before / 400) % 7);
}

int16_t gregorian_month_length(int16_t year, int16_t month) {
    bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return (int16_t)(GREGORIAN_MONTH_DAYS[month - 1] + (month == 2 && leap ? 1 : 0));
}

// Proleptic Gregorian calendar arithmetic.
#include "platform/civil_date.h"

int64_t civil_floor_div(int64_t a, int64_t b) {
    // C++ division truncates toward zero, so an inexact quotient of operands with opposite signs
    // is lowered by one: -1 / 4 gives -1, not 0.
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

static bool leap_year(int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days from 0001-01-01 to the first of January of year.
static int64_t days_before_year(int64_t year) {
    int64_t y = year - 1;
    // Floor division keeps the leap count right before year 1 too: year 0 gives -366, its own leap
    // length.
    return 365 * y + civil_floor_div(y, 4) - civil_floor_div(y, 100) + civil_floor_div(y, 400);
}

// The 13th entry lets December's length come from a subtraction like the others: 365 - 334 = 31.
static const int16_t DAYS_BEFORE_MONTH[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
static const int64_t DAY_OF_EPOCH = 719162;  // 1970-01-01 counted from 0001-01-01

// The month indexes the table unchecked, so it must be 1 to 12.
static int days_before_month(int64_t year, int month) {
    return DAYS_BEFORE_MONTH[month - 1] + (month > 2 && leap_year(year) ? 1 : 0);
}

bool civil_date_valid(int32_t year, int month, int day) {
    if (month < 1 || month > 12 || day < 1) {
        return false;
    }
    int length = DAYS_BEFORE_MONTH[month] - DAYS_BEFORE_MONTH[month - 1] + (month == 2 && leap_year(year) ? 1 : 0);
    return day <= length;
}

int64_t civil_day_number(int32_t year, int month, int day) {
    return days_before_year(year) + days_before_month(year, month) + (day - 1) - DAY_OF_EPOCH;
}

void civil_date_of(int64_t day_number, int32_t* year, uint8_t* month, uint8_t* day) {
    int64_t n = day_number + DAY_OF_EPOCH;
    // 400 years have 146097 days; this is only an estimate, which the loops correct. For n = 365
    // it gives year 1, and the first loop moves to year 2.
    int64_t y = 1 + civil_floor_div(n * 400, 146097);
    while (days_before_year(y + 1) <= n) {
        y++;
    }
    while (days_before_year(y) > n) {
        y--;
    }
    int day_of_year = (int)(n - days_before_year(y));
    int m = 1;
    // Day 59 is 1 March in a common year, 29 February in a leap year.
    while (m < 12 && days_before_month(y, m + 1) <= day_of_year) {
        m++;
    }
    *year = (int32_t)y;
    *month = (uint8_t)m;
    *day = (uint8_t)(day_of_year - days_before_month(y, m) + 1);
}

int civil_day_of_year(int32_t year, int month, int day) {
    return days_before_month(year, month) + day - 1;
}

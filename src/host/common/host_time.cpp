#include "host/common/host_time.h"

#include <time.h>
#include <unistd.h>

#include <cstring>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The page's C library has a 32-bit time_t, whose localtime ends in January 2038: there the
// browser's Date gives the wall clock and local time, for any moment of the clock's years, in
// the browser's own zone.
EM_JS(double, host_page_now_ms, (), { return Date.now(); });
EM_JS(int, host_page_local_fields, (double ms, int32_t* fields), {
    const d = new Date(ms);
    if (isNaN(d.getTime())) {
        return 0;
    }
    const year = d.getFullYear(), month = d.getMonth(), day = d.getDate();
    const leap = (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
    const before = [0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334][month] + (leap && month > 1 ? 1 : 0);
    // Summer time: further ahead of UTC than the year's least (getTimezoneOffset counts minutes
    // the other way). setMonth keeps the year, where new Date(year, ...) reads 0 to 99 as 19xx.
    const january = new Date(ms), july = new Date(ms);
    january.setMonth(0, 1);
    july.setMonth(6, 1);
    const i = fields >> 2;
    HEAP32[i] = year;
    HEAP32[i + 1] = month;
    HEAP32[i + 2] = day;
    HEAP32[i + 3] = d.getHours();
    HEAP32[i + 4] = d.getMinutes();
    HEAP32[i + 5] = d.getSeconds();
    HEAP32[i + 6] = d.getDay();
    HEAP32[i + 7] = before + day - 1;
    HEAP32[i + 8] = d.getTimezoneOffset() < Math.max(january.getTimezoneOffset(), july.getTimezoneOffset()) ? 1 : 0;
    return 1;
});
#endif

namespace {

constexpr int64_t SECOND_US = 1000000;
// Two days past 9999-12-31 23:59:59 UTC: later than that moment's local time in any zone, and
// far from where microseconds since 1970 would overflow.
constexpr int64_t LAST_WALL_SECOND = 253402300799 + 2 * 86400;

bool past_end_said = false;

int64_t floor_div(int64_t a, int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

}  // namespace

int64_t host_wall_us() {
#ifdef __EMSCRIPTEN__
    double ms = host_page_now_ms();  // whole milliseconds, within a double's exact integers
    if (ms > LAST_WALL_SECOND * 1000.0) {
        return LAST_WALL_SECOND * SECOND_US;
    }
    if (ms < -LAST_WALL_SECOND * 1000.0) {
        return -LAST_WALL_SECOND * SECOND_US;
    }
    return (int64_t)ms * 1000;
#else
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    if (t.tv_sec > LAST_WALL_SECOND) {
        return LAST_WALL_SECOND * SECOND_US;
    }
    if (t.tv_sec < -LAST_WALL_SECOND) {
        return -LAST_WALL_SECOND * SECOND_US;
    }
    return (int64_t)t.tv_sec * SECOND_US + t.tv_nsec / 1000;
#endif
}

int64_t host_wall_seconds() {
    return floor_div(host_wall_us(), SECOND_US);
}

uint64_t host_monotonic_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint64_t)t.tv_sec * 1000000000u + (uint64_t)t.tv_nsec;
}

namespace {

// The moment's local time; false when there is none to give.
bool convert_local(int64_t seconds, std::tm* local) {
#ifdef __EMSCRIPTEN__
    int32_t f[9];
    // Any second the clock can show is exact as a double of milliseconds (below 2^53).
    if (seconds > LAST_WALL_SECOND || seconds < -LAST_WALL_SECOND ||
        !host_page_local_fields((double)seconds * 1000, f)) {
        return false;
    }
    std::memset(local, 0, sizeof *local);
    local->tm_year = f[0] - 1900;
    local->tm_mon = f[1];
    local->tm_mday = f[2];
    local->tm_hour = f[3];
    local->tm_min = f[4];
    local->tm_sec = f[5];
    local->tm_wday = f[6];
    local->tm_yday = f[7];
    local->tm_isdst = f[8];
    return true;
#else
    time_t t = (time_t)seconds;
    // A C library whose time_t is narrower than the moment would give another one.
    return (int64_t)t == seconds && localtime_r(&t, local);
#endif
}

}  // namespace

bool host_local_time(int64_t seconds, std::tm* local) {
    if (convert_local(seconds, local) && local->tm_year + 1900 <= HOST_LAST_YEAR) {
        return false;
    }
    std::memset(local, 0, sizeof *local);
    local->tm_year = HOST_LAST_YEAR - 1900;
    local->tm_mon = 11;
    local->tm_mday = 31;
    local->tm_hour = 23;
    local->tm_min = 59;
    local->tm_sec = 59;
    local->tm_wday = 5;  // a Friday
    local->tm_yday = 364;
    return true;
}

int32_t host_utc_offset(int64_t seconds, const std::tm& local) {
    // The local fields counted as if they were UTC (days from 1970 of the proleptic Gregorian
    // date, by March-based years), less the moment itself.
    int64_t year = local.tm_year + 1900 - (local.tm_mon < 2);
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t year_of_era = year - era * 400;
    int64_t month = local.tm_mon < 2 ? local.tm_mon + 10 : local.tm_mon - 2;
    int64_t day_of_year = (153 * month + 2) / 5 + local.tm_mday - 1;
    int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    int64_t days = era * 146097 + day_of_era - 719468;
    int64_t local_seconds = days * 86400 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return (int32_t)(local_seconds - seconds);
}

bool host_reading_at(int64_t now_us, host_clock_reading* reading) {
    int64_t second = floor_div(now_us, SECOND_US);
    std::tm local;
    bool held = host_local_time(second, &local);
    reading->year = local.tm_year + 1900;
    reading->month = (uint8_t)(local.tm_mon + 1);
    reading->day = (uint8_t)local.tm_mday;
    reading->hour = (uint8_t)local.tm_hour;
    reading->minute = (uint8_t)local.tm_min;
    reading->second = (uint8_t)local.tm_sec;
    reading->hundredths = held ? 99 : (uint8_t)((now_us - second * SECOND_US) / 10000);
    reading->utc_offset = held ? 0 : host_utc_offset(second, local);
    return held;
}

void host_local_reading(host_clock_reading* reading) {
    bool held = host_reading_at(host_wall_us(), reading);
    if (held && !past_end_said) {
        past_end_said = true;
        const char line[] = "orvantilex: the system clock is past 9999-12-31 23:59:59, the last moment the clock can show; it stays there\n";
        ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
        (void)written;
    }
}

void host_time_zone_init() {
    tzset();
}

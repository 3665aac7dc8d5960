/*
 * Reads the system's real-time and monotonic clocks and turns wall time into the local date and
 * time the program shows. Wall time is held as one signed count of microseconds, clamped first and
 * then split by rounding down, so the part below a second is never negative. A moment that cannot
 * be shown is replaced by the last second the clock has, and a bool tells the caller so.
 */
#include "host/host_time.h"

#include <time.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr int64_t SECOND_US = 1000000;
// Two days past 9999-12-31 23:59:59 UTC: later than that moment's local time in any zone, and
// far from where microseconds since 1970 would overflow.
constexpr int64_t LAST_WALL_SECOND = 253402300799 + 2 * 86400;

bool past_end_said = false;

// Division in C++ rounds toward zero, so one is taken off when there is a remainder and the signs
// differ: floor_div(-1, 1000000) is -1, not 0.
int64_t floor_div(int64_t a, int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

}  // namespace

int64_t host_wall_us() {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    // Compared in whole seconds, before the multiplication that an extreme clock would overflow.
    if (t.tv_sec > LAST_WALL_SECOND) {
        return LAST_WALL_SECOND * SECOND_US;
    }
    if (t.tv_sec < -LAST_WALL_SECOND) {
        return -LAST_WALL_SECOND * SECOND_US;
    }
    return (int64_t)t.tv_sec * SECOND_US + t.tv_nsec / 1000;
}

int64_t host_wall_seconds() {
    return floor_div(host_wall_us(), SECOND_US);
}

uint64_t host_monotonic_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint64_t)t.tv_sec * 1000000000u + (uint64_t)t.tv_nsec;
}

bool host_local_time(int64_t seconds, std::tm* local) {
    time_t t = (time_t)seconds;
    // A null result is tested first, so local is not read when the conversion failed.
    if (localtime_r(&t, local) && local->tm_year + 1900 <= HOST_LAST_YEAR) {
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

void host_local_reading(host_clock_reading* reading) {
    int64_t now = host_wall_us();
    std::tm local;
    bool held = host_local_time(floor_div(now, SECOND_US), &local);
    reading->year = local.tm_year + 1900;
    reading->month = (uint8_t)(local.tm_mon + 1);
    reading->day = (uint8_t)local.tm_mday;
    reading->hour = (uint8_t)local.tm_hour;
    reading->minute = (uint8_t)local.tm_min;
    reading->second = (uint8_t)local.tm_sec;
    // At 250000 microseconds before 1970 the second is -1 and the remainder 750000, which gives 75
    // hundredths.
    reading->hundredths = held ? 99 : (uint8_t)((now - floor_div(now, SECOND_US) * SECOND_US) / 10000);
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

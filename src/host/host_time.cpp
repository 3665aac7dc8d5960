#include "host/host_time.h"

#include <time.h>

int64_t host_wall_ns() {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

uint64_t host_monotonic_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint64_t)t.tv_sec * 1000000000u + (uint64_t)t.tv_nsec;
}

void host_local_time(int64_t seconds, std::tm* local) {
    time_t t = (time_t)seconds;
    localtime_r(&t, local);
}

void host_time_zone_init() {
    tzset();
}

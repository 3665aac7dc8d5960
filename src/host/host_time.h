// The host's clocks and time zone, the only place the window host asks the operating system for
// the time.
#pragma once
#include <cstdint>
#include <ctime>

int64_t host_wall_ns();        // real time, nanoseconds since 1970
uint64_t host_monotonic_ns();  // a clock that never steps, for measuring intervals
// Seconds since 1970 as local time in the process's zone (TZ or the system's setting).
void host_local_time(int64_t seconds, std::tm* local);
// Reads the zone setting once, so later local times need no look-up.
void host_time_zone_init();

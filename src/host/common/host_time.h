// The host's clocks and time zone, the only place the window host asks the operating system for
// the time.
#pragma once
#include <cstdint>
#include <ctime>

#include "platform/host_interface.h"

// The last moment the program's clock can show: its years have four digits.
constexpr int32_t HOST_LAST_YEAR = 9999;

// Real time, microseconds since 1970 (64 bits hold them for some 290000 years either way, where
// nanoseconds end in 2262). A system clock beyond any local 9999 reads as a moment just past it.
int64_t host_wall_us();
// The same in whole seconds, rounded down.
int64_t host_wall_seconds();
uint64_t host_monotonic_ns();  // a clock that never steps, for measuring intervals
// Seconds since 1970 as local time in the process's zone (TZ or the system's setting). A moment
// whose local year is past HOST_LAST_YEAR (or that the C library cannot convert) gives
// 9999-12-31 23:59:59; true then.
bool host_local_time(int64_t seconds, std::tm* local);
// How far the local time of a moment is ahead of UTC in seconds, from the two readings of it.
int32_t host_utc_offset(int64_t seconds, const std::tm& local);
// The local time of a moment (microseconds since 1970), to the hundredth, with its offset from
// UTC; past the end of 9999 it stays at 9999-12-31 23:59:59.99 and the result is true.
bool host_reading_at(int64_t now_us, host_clock_reading* reading);
// The local time now, to the hundredth, with its offset from UTC. Past the end of 9999 it stays at 9999-12-31 23:59:59.99,
// and one line on standard error says so the first time.
void host_local_reading(host_clock_reading* reading);
// Reads the zone setting once, so later local times need no look-up.
void host_time_zone_init();

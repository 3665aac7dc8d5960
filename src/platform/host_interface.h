// What a host (the window or the headless script runner) gives the device services. Only the
// device services and the hosts include this; the program sees devices.h, graphics.h and vga.h.
#pragma once
#include <cstdint>

struct host_clock_reading {
    int32_t year;
    uint8_t month, day, hour, minute, second, hundredths;
    // How far this local time is ahead of UTC, in seconds, when the host knows it: the machine's
    // clock gives local time only, and the map's daylight needs UTC. 0 leaves the clock as UTC.
    int32_t utc_offset = 0;
};

// Every call is handed the table's context: the host's own state, so that no host needs state
// of its own at file level to answer one.
struct platform_host {
    void* context;
    // Called at every keyboard test or read and every mouse state read: take new input, present
    // what changed, advance virtual time. May wait briefly when nothing is new.
    void (*poll)(void* context);
    // The local wall-clock time now.
    void (*read_clock)(void* context, host_clock_reading* reading);
    void (*tone_start)(void* context, uint16_t hz);
    void (*tone_stop)(void* context);
    // Block for ms while the host stays alive (input queued, window repainted).
    void (*wait)(void* context, uint16_t ms);
    // getch found the buffer empty: block until a key is pushed.
    void (*wait_for_key)(void* context);
};

void platform_use_host(const platform_host* host);
const platform_host* platform_current_host();

// Thrown by a host to end the program at once (window closed, script finished).
struct host_stop {
    int status;
};

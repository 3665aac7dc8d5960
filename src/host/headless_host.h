// The headless host: no window and no audio, a virtual clock that advances 1 ms at every poll and
// by the length of every tone or delay, and input from a timeline of actions (parsed from a script
// or built by code). Callers may watch every applied action and every poll.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/civil_date.h"
#include "platform/device_inputs.h"
#include "platform/host_interface.h"

enum class script_action_kind : uint8_t { key, mouse_move, button_down, button_up, shot, set_clock };

struct script_action {
    int64_t at_ms = 0;  // script time, from the start of the run
    script_action_kind kind = script_action_kind::key;
    uint8_t ascii = 0, scan = 0;  // key
    int16_t x = 0, y = 0;         // mouse_move
    uint16_t button = 0;          // button_down, button_up: 1 left, 2 right
    std::string file;             // shot
    host_clock_reading clock = {2000, 1, 1, 0, 0, 0, 0};  // set_clock: the local time jumps to it
    int line = 0;                 // script line it came from, 0 when built by code
};

struct script_timeline {
    host_clock_reading start = {2000, 1, 1, 0, 0, 0, 0};  // virtual local time of the start
    std::vector<script_action> actions;                     // in time order
    int64_t end_ms = 0;  // the run stops when virtual time reaches it (due actions applied first)
};

// Called after every applied action and at every poll (either may be null). An observer may throw
// host_stop to end the run.
struct headless_observer {
    void* context = nullptr;
    void (*after_action)(void* context, const script_action& action) = nullptr;
    void (*at_poll)(void* context) = nullptr;
    // When set, takes each shot instead of the PNG file (tests keep the screens in memory).
    void (*take_shot)(void* context, const script_action& action) = nullptr;
};

// Prepares the host for one run: virtual time 0, the first action next. The timeline and observer
// must outlive the run. Events (tones, exit) go to events; failures (a shot that cannot be
// written) to errors.
void headless_start(const script_timeline* timeline, FILE* events, FILE* errors,
                    const headless_observer* observer);
const platform_host* headless_host();
// A timeline built as the run goes: an observer's at_poll may append actions due from the next
// millisecond on (never from after_action, which holds a reference into the list), then calls
// this so the host sees the new next action.
void headless_timeline_grew();

// Virtual milliseconds since the start, and the virtual local time now.
int64_t headless_elapsed_ms();
void headless_local_time(host_clock_reading* reading);

// The program returned through its exit sequence: logs the exit line.
void headless_log_exit();
// Logs a tone that started and has not been logged yet (the run ended before its delay).
void headless_finish();

// Runs program on the headless host (after devices_power_on) until it returns or the timeline ends.
// Returns 0 when the timeline ran out or the program ended, 1 when a shot could not be written.
int headless_run(const script_timeline& timeline, void (*program)(), FILE* events, FILE* errors,
                 const headless_observer* observer = nullptr);

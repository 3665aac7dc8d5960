// The headless host. One run at a time; its state is static because the host interface is a table
// of plain functions. A poll is an increment and one comparison unless an action or the end is due.
#include "host/headless_host.h"

#include <cstdint>
#include <string>

#include "platform/devices.h"
#include "host/shot_png.h"

constexpr int64_t MS_PER_DAY = 86400000;

static const script_timeline* timeline = nullptr;
static const headless_observer* observer = nullptr;
static FILE* events = nullptr;
static FILE* errors = nullptr;
static int64_t start_ms = 0;     // virtual local time of the start, ms from 1970-01-01
static int64_t now_ms = 0;       // virtual time since the start
static size_t next_action = 0;   // index of the first action not yet applied
static int64_t next_due_ms = 0;  // when the next action or the end is due
static uint16_t buttons = 0;     // bit 0 left, bit 1 right
static bool tone_unlogged = false;
static uint16_t tone_hz = 0;
static int64_t tone_at_ms = 0;

static int64_t ms_of(const host_clock_reading& r) {
    return civil_day_number(r.year, r.month, r.day) * MS_PER_DAY +
           ((r.hour * 60 + r.minute) * 60 + r.second) * 1000 + r.hundredths * 10;
}

static void update_next_due() {
    next_due_ms = timeline->end_ms;
    if (next_action < timeline->actions.size() && timeline->actions[next_action].at_ms < next_due_ms) {
        next_due_ms = timeline->actions[next_action].at_ms;
    }
}

static void local_time_at(int64_t elapsed_ms, host_clock_reading* reading) {
    int64_t t = start_ms + elapsed_ms;
    int64_t day = t / MS_PER_DAY;
    int64_t ms = t % MS_PER_DAY;
    if (ms < 0) {
        ms += MS_PER_DAY;
        day--;
    }
    // The program reads the clock at nearly every poll; the date changes once a virtual day.
    static int64_t cached_day = INT64_MIN;
    static int32_t year;
    static uint8_t month, mday;
    if (day != cached_day) {
        civil_date_of(day, &year, &month, &mday);
        cached_day = day;
    }
    reading->year = year;
    reading->month = month;
    reading->day = mday;
    reading->hour = (uint8_t)(ms / 3600000);
    reading->minute = (uint8_t)(ms / 60000 % 60);
    reading->second = (uint8_t)(ms / 1000 % 60);
    reading->hundredths = (uint8_t)(ms / 10 % 100);
}

static void print_time(int64_t elapsed_ms) {
    host_clock_reading r;
    local_time_at(elapsed_ms, &r);
    std::fprintf(events, "%02u:%02u:%02u.%02u", r.hour, r.minute, r.second, r.hundredths);
}

static void log_tone(uint16_t ms) {
    if (tone_unlogged) {
        tone_unlogged = false;
        print_time(tone_at_ms);
        std::fprintf(events, " tone %u Hz %u ms\n", tone_hz, ms);
    }
}

static void apply(const script_action& action) {
    switch (action.kind) {
    case script_action_kind::key:
        keyboard_push(action.ascii, action.scan);
        break;
    case script_action_kind::mouse_move:
        mouse_set_position(action.x, action.y);
        break;
    case script_action_kind::button_down:
        buttons |= action.button;
        mouse_set_buttons(buttons);
        break;
    case script_action_kind::button_up:
        buttons &= (uint16_t)~action.button;
        mouse_set_buttons(buttons);
        break;
    case script_action_kind::set_clock:
        // The machine's clock is set: local time jumps, script time runs on.
        start_ms = ms_of(action.clock) - now_ms;
        break;
    case script_action_kind::shot: {
        if (observer && observer->take_shot) {
            observer->take_shot(observer->context, action);
            break;
        }
        std::string why;
        if (!write_screen_shot(action.file.c_str(), &why)) {
            std::fprintf(errors, "shot %s: %s\n", action.file.c_str(), why.c_str());
            throw host_stop{1};
        }
        break;
    }
    }
}

// Applies every action due by now, then stops the run once the end of the timeline is reached.
static void catch_up() {
    const std::vector<script_action>& actions = timeline->actions;
    while (next_action < actions.size() && actions[next_action].at_ms <= now_ms) {
        const script_action& action = actions[next_action++];
        apply(action);
        if (observer && observer->after_action) {
            observer->after_action(observer->context, action);
        }
    }
    if (now_ms >= timeline->end_ms) {
        throw host_stop{0};
    }
    update_next_due();
}

static void headless_poll() {
    now_ms++;
    if (now_ms >= next_due_ms) {
        catch_up();
    }
    if (observer && observer->at_poll) {
        observer->at_poll(observer->context);
    }
}

static void headless_read_clock(host_clock_reading* reading) {
    local_time_at(now_ms, reading);
}

static void headless_tone_start(uint16_t hz) {
    log_tone(0);
    tone_unlogged = true;
    tone_hz = hz;
    tone_at_ms = now_ms;
}

static void headless_tone_stop() {
    log_tone(0);
}

// Time passes in steps from one due action to the next, so keys typed during a tone queue up.
static void headless_wait(uint16_t ms) {
    log_tone(ms);
    int64_t until = now_ms + ms;
    while (now_ms < until) {
        now_ms = next_due_ms < until ? next_due_ms : until;
        if (now_ms >= next_due_ms) {
            catch_up();
        }
    }
}

// Virtual time jumps to the next scripted key; with none left, the rest of the timeline is
// applied and the run ends.
static void headless_wait_for_key() {
    const std::vector<script_action>& actions = timeline->actions;
    size_t i = next_action;
    while (i < actions.size() && actions[i].kind != script_action_kind::key) {
        i++;
    }
    int64_t target = i < actions.size() && actions[i].at_ms < timeline->end_ms ? actions[i].at_ms : timeline->end_ms;
    if (target > now_ms) {
        now_ms = target;
    }
    catch_up();
}

static const platform_host HEADLESS_HOST = {headless_poll, headless_read_clock, headless_tone_start,
                                            headless_tone_stop, headless_wait, headless_wait_for_key};

void headless_start(const script_timeline* new_timeline, FILE* new_events, FILE* new_errors,
                    const headless_observer* new_observer) {
    timeline = new_timeline;
    events = new_events;
    errors = new_errors;
    observer = new_observer;
    start_ms = ms_of(timeline->start);
    now_ms = 0;
    next_action = 0;
    buttons = 0;
    tone_unlogged = false;
    update_next_due();
}

const platform_host* headless_host() {
    return &HEADLESS_HOST;
}

void headless_timeline_grew() {
    update_next_due();
}

int64_t headless_elapsed_ms() {
    return now_ms;
}

void headless_local_time(host_clock_reading* reading) {
    local_time_at(now_ms, reading);
}

void headless_log_exit() {
    log_tone(0);
    print_time(now_ms);
    std::fprintf(events, " exit\n");
}

void headless_finish() {
    log_tone(0);
    std::fflush(events);
}

int headless_run(const script_timeline& run_timeline, void (*program)(), FILE* run_events, FILE* run_errors,
                 const headless_observer* run_observer) {
    struct host_restorer {
        const platform_host* previous = platform_current_host();
        ~host_restorer() { platform_use_host(previous); }
    } restorer;
    devices_power_on();
    headless_start(&run_timeline, run_events, run_errors, run_observer);
    platform_use_host(&HEADLESS_HOST);
    int status = 0;
    try {
        program();
        headless_log_exit();
    } catch (const host_stop& stop) {
        status = stop.status;
    }
    headless_finish();
    return status;
}

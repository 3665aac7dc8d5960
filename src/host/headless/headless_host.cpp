// The headless host. One run at a time; its state is static because the host interface is a table
// of plain functions. A poll is an increment and one comparison unless an action or the end is due.
#include "host/headless/headless_host.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "platform/bios_keys.h"
#include "platform/devices.h"
#include "host/common/shot_png.h"

// ---- The timeline's actions, packed -----------------------------------------------------------

uint32_t script_actions::keep_text(const char* text, size_t length) {
    if (texts_.size() + length + 1 > UINT32_MAX) {
        throw std::bad_alloc();
    }
    uint32_t at = (uint32_t)texts_.size();
    texts_.append(text, length);
    texts_.push_back('\0');
    return at;
}

static script_packed_action packed_at(int64_t at_ms, int line, script_action_kind kind) {
    script_packed_action p = {};
    p.at_ms = at_ms;
    p.line = line;
    p.kind = kind;
    return p;
}

void script_actions::push_shot(int64_t at_ms, int line, const char* file, size_t length, uint8_t scale) {
    script_packed_action p = packed_at(at_ms, line, script_action_kind::shot);
    p.small = scale;
    // A script that shoots the same file again and again keeps its name once.
    if (last_shot_ != UINT32_MAX && last_shot_length_ == length &&
        std::memcmp(texts_.data() + last_shot_, file, length) == 0) {
        p.ref = last_shot_;
    } else {
        p.ref = keep_text(file, length);
        last_shot_ = p.ref;
        last_shot_length_ = length;
    }
    packed_.push_back(p);
}

void script_actions::push_type(int64_t at_ms, int line, const char* text, size_t length) {
    script_packed_action p = packed_at(at_ms, line, script_action_kind::type);
    p.ref = keep_text(text, length);
    packed_.push_back(p);
}

void script_actions::push_back(const script_action& action) {
    switch (action.kind) {
    case script_action_kind::shot:
        push_shot(action.at_ms, action.line, action.file.c_str(), std::strlen(action.file.c_str()), action.scale);
        return;
    case script_action_kind::type:
        push_type(action.at_ms, action.line, action.text.c_str(), std::strlen(action.text.c_str()));
        return;
    default:
        break;
    }
    script_packed_action p = packed_at(action.at_ms, action.line, action.kind);
    p.ascii = action.ascii;
    p.scan = action.scan;
    p.x = action.x;
    p.y = action.y;
    p.small = (uint8_t)action.button;
    if (action.kind == script_action_kind::set_clock) {
        p.ref = (uint32_t)clocks_.size();
        clocks_.push_back(action.clock);
    }
    packed_.push_back(p);
}

script_actions& script_actions::operator=(std::initializer_list<script_action> actions) {
    clear();
    for (const script_action& action : actions) {
        push_back(action);
    }
    return *this;
}

void script_actions::clear() {
    packed_.clear();
    texts_.clear();
    clocks_.clear();
    last_shot_ = UINT32_MAX;
    last_shot_length_ = 0;
}

script_action script_actions::operator[](size_t i) const {
    const script_packed_action& p = packed_[i];
    script_action a;
    a.at_ms = p.at_ms;
    a.kind = p.kind;
    a.line = p.line;
    switch (p.kind) {
    case script_action_kind::key:
        a.ascii = p.ascii;
        a.scan = p.scan;
        break;
    case script_action_kind::mouse_move:
        a.x = p.x;
        a.y = p.y;
        break;
    case script_action_kind::button_down:
    case script_action_kind::button_up:
        a.button = p.small;
        break;
    case script_action_kind::shot:
        a.file = text_of(p);
        a.scale = p.small;
        break;
    case script_action_kind::set_clock:
        a.clock = clock_of(p);
        break;
    case script_action_kind::type:
        a.text = text_of(p);
        break;
    }
    return a;
}

// ---- The host ---------------------------------------------------------------------------------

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
static bool events_lost = false;
static int32_t utc_offset = 0;  // of the virtual local clock, as the command line set it

static int64_t ms_of(const host_clock_reading& r) {
    return civil_day_number(r.year, r.month, r.day) * MS_PER_DAY +
           ((r.hour * 60 + r.minute) * 60 + r.second) * 1000 + r.hundredths * 10;
}

static void update_next_due() {
    next_due_ms = timeline->end_ms;
    if (next_action < timeline->actions.size() && timeline->actions.packed(next_action).at_ms < next_due_ms) {
        next_due_ms = timeline->actions.packed(next_action).at_ms;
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
    reading->utc_offset = utc_offset;
}

void headless_set_utc_offset(int32_t seconds) {
    utc_offset = seconds;
}

// One event line, written whole and at once: a run that is killed leaves only whole lines, and a
// log that cannot be written is noticed at its first line. False (with the reason on errors) when
// it was lost.
static bool log_event(int64_t elapsed_ms, const char* what) {
    if (events_lost) {
        return false;
    }
    if (!events) {
        return true;  // a run without a log
    }
    host_clock_reading r;
    local_time_at(elapsed_ms, &r);
    char line[80];
    int n = std::snprintf(line, sizeof line, "%02u:%02u:%02u.%02u %s\n", r.hour, r.minute, r.second, r.hundredths,
                          what);
    errno = 0;
    if (std::fwrite(line, 1, (size_t)n, events) != (size_t)n || std::fflush(events) != 0) {
        events_lost = true;
        std::fprintf(errors, "cannot write the event log: %s\n", errno ? std::strerror(errno) : "write error");
        return false;
    }
    return true;
}

// Within the run a lost event line ends it.
static void log_or_stop(int64_t elapsed_ms, const char* what) {
    if (!log_event(elapsed_ms, what)) {
        throw host_stop{1};
    }
}

static bool log_tone_if_due(uint16_t ms) {
    if (!tone_unlogged) {
        return true;
    }
    tone_unlogged = false;
    char what[48];
    std::snprintf(what, sizeof what, "tone %u Hz %u ms", tone_hz, ms);
    return log_event(tone_at_ms, what);
}

static void log_tone(uint16_t ms) {
    if (!log_tone_if_due(ms)) {
        throw host_stop{1};
    }
}

static void press_typed(const script_packed_action& action) {
    for (const char* c = timeline->actions.text_of(action); *c; c++) {
        uint8_t scan = *c == ' ' ? SCAN_SPACE : 0;
        keyboard_push((uint8_t)*c, scan);
        if (observer && observer->after_action) {
            script_action key;
            key.at_ms = action.at_ms;
            key.kind = script_action_kind::key;
            key.ascii = (uint8_t)*c;
            key.scan = scan;
            key.line = action.line;
            observer->after_action(observer->context, key);
        }
    }
}

static void apply(size_t index) {
    const script_packed_action& action = timeline->actions.packed(index);
    switch (action.kind) {
    case script_action_kind::key:
        keyboard_push(action.ascii, action.scan);
        break;
    case script_action_kind::mouse_move:
        mouse_set_position(action.x, action.y);
        break;
    case script_action_kind::button_down:
        buttons |= action.small;
        mouse_set_buttons(buttons);
        break;
    case script_action_kind::button_up:
        buttons &= (uint16_t)~action.small;
        mouse_set_buttons(buttons);
        break;
    case script_action_kind::set_clock:
        // The machine's clock is set: local time jumps, script time runs on.
        start_ms = ms_of(timeline->actions.clock_of(action)) - now_ms;
        break;
    case script_action_kind::shot: {
        if (observer && observer->take_shot) {
            observer->take_shot(observer->context, timeline->actions[index]);
            break;
        }
        std::string why;
        const char* file = timeline->actions.text_of(action);
        if (!write_screen_shot(file, action.small, &why)) {
            std::fprintf(errors, "shot %s: %s\n", file, why.c_str());
            throw host_stop{1};
        }
        break;
    }
    case script_action_kind::type:
        press_typed(action);
        return;
    }
    if (observer && observer->after_action) {
        observer->after_action(observer->context, timeline->actions[index]);
    }
}

// Applies every action due by now, then stops the run once the end of the timeline is reached.
static void catch_up() {
    const script_actions& actions = timeline->actions;
    while (next_action < actions.size() && actions.packed(next_action).at_ms <= now_ms) {
        apply(next_action++);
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
    const script_actions& actions = timeline->actions;
    size_t i = next_action;
    while (i < actions.size() && actions.packed(i).kind != script_action_kind::key &&
           actions.packed(i).kind != script_action_kind::type) {
        i++;
    }
    int64_t target = i < actions.size() && actions.packed(i).at_ms < timeline->end_ms ? actions.packed(i).at_ms
                                                                                        : timeline->end_ms;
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
    events_lost = false;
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
    log_or_stop(now_ms, "exit");
}

bool headless_finish() {
    return log_tone_if_due(0) && !events_lost;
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
    if (!headless_finish()) {
        status = 1;
    }
    return status;
}

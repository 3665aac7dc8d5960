// The headless host: a virtual clock, the timeline's actions applied when due, the event log.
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

// How far the virtual local clock is ahead of UTC, as the command line set it, for every run after.
static int32_t utc_offset = 0;

static int64_t ms_of(const host_clock_reading& r) {
    return civil_day_number(r.year, r.month, r.day) * MS_PER_DAY +
           ((r.hour * 60 + r.minute) * 60 + r.second) * 1000 + r.hundredths * 10;
}

headless_host::headless_host(const script_timeline& timeline, FILE* events, FILE* errors,
                             const headless_observer* observer)
    : table_{this, poll, read_clock, tone_start, tone_stop, wait, wait_for_key},
      timeline_(timeline),
      observer_(observer),
      events_(events),
      errors_(errors),
      start_ms_(ms_of(timeline.start)) {
    update_next_due();
}

void headless_host::update_next_due() {
    next_due_ms_ = timeline_.end_ms;
    if (next_action_ < timeline_.actions.size() && timeline_.actions.packed(next_action_).at_ms < next_due_ms_) {
        next_due_ms_ = timeline_.actions.packed(next_action_).at_ms;
    }
}

void headless_host::local_time_at(int64_t elapsed_ms, host_clock_reading* reading) {
    int64_t t = start_ms_ + elapsed_ms;
    int64_t day = t / MS_PER_DAY;
    int64_t ms = t % MS_PER_DAY;
    if (ms < 0) {
        ms += MS_PER_DAY;
        day--;
    }
    if (day != cached_day_) {
        civil_date_of(day, &year_, &month_, &mday_);
        cached_day_ = day;
    }
    reading->year = year_;
    reading->month = month_;
    reading->day = mday_;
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
bool headless_host::log_event(int64_t elapsed_ms, const char* what) {
    if (events_lost_) {
        return false;
    }
    if (!events_) {
        return true;  // a run without a log
    }
    host_clock_reading r;
    local_time_at(elapsed_ms, &r);
    char line[80];
    int n = std::snprintf(line, sizeof line, "%02u:%02u:%02u.%02u %s\n", r.hour, r.minute, r.second, r.hundredths,
                          what);
    errno = 0;
    if (std::fwrite(line, 1, (size_t)n, events_) != (size_t)n || std::fflush(events_) != 0) {
        events_lost_ = true;
        std::fprintf(errors_, "cannot write the event log: %s\n", errno ? std::strerror(errno) : "write error");
        return false;
    }
    return true;
}

// Within the run a lost event line ends it.
void headless_host::log_or_stop(int64_t elapsed_ms, const char* what) {
    if (!log_event(elapsed_ms, what)) {
        throw host_stop{1};
    }
}

bool headless_host::log_tone_if_due(uint16_t ms) {
    if (!tone_unlogged_) {
        return true;
    }
    tone_unlogged_ = false;
    char what[48];
    std::snprintf(what, sizeof what, "tone %u Hz %u ms", tone_hz_, ms);
    return log_event(tone_at_ms_, what);
}

void headless_host::log_tone(uint16_t ms) {
    if (!log_tone_if_due(ms)) {
        throw host_stop{1};
    }
}

void headless_host::press_typed(const script_packed_action& action) {
    for (const char* c = timeline_.actions.text_of(action); *c; c++) {
        uint8_t scan = *c == ' ' ? SCAN_SPACE : 0;
        keyboard_push((uint8_t)*c, scan);
        if (observer_ && observer_->after_action) {
            script_action key;
            key.at_ms = action.at_ms;
            key.kind = script_action_kind::key;
            key.ascii = (uint8_t)*c;
            key.scan = scan;
            key.line = action.line;
            observer_->after_action(observer_->context, *this, key);
        }
    }
}

void headless_host::apply(size_t index) {
    const script_packed_action& action = timeline_.actions.packed(index);
    switch (action.kind) {
    case script_action_kind::key:
        keyboard_push(action.ascii, action.scan);
        break;
    case script_action_kind::mouse_move:
        mouse_set_position(action.x, action.y);
        break;
    case script_action_kind::button_down:
        buttons_ |= action.small;
        mouse_set_buttons(buttons_);
        break;
    case script_action_kind::button_up:
        buttons_ &= (uint16_t)~action.small;
        mouse_set_buttons(buttons_);
        break;
    case script_action_kind::set_clock:
        // The machine's clock is set: local time jumps, script time runs on.
        start_ms_ = ms_of(timeline_.actions.clock_of(action)) - now_ms_;
        break;
    case script_action_kind::shot: {
        if (observer_ && observer_->take_shot) {
            observer_->take_shot(observer_->context, *this, timeline_.actions[index]);
            break;
        }
        std::string why;
        const char* file = timeline_.actions.text_of(action);
        if (!write_screen_shot(file, action.small, &why)) {
            std::fprintf(errors_, "shot %s: %s\n", file, why.c_str());
            throw host_stop{1};
        }
        break;
    }
    case script_action_kind::type:
        press_typed(action);
        return;
    }
    if (observer_ && observer_->after_action) {
        observer_->after_action(observer_->context, *this, timeline_.actions[index]);
    }
}

// Applies every action due by now, then stops the run once the end of the timeline is reached.
void headless_host::catch_up() {
    const script_actions& actions = timeline_.actions;
    while (next_action_ < actions.size() && actions.packed(next_action_).at_ms <= now_ms_) {
        apply(next_action_++);
    }
    if (now_ms_ >= timeline_.end_ms) {
        throw host_stop{0};
    }
    update_next_due();
}

void headless_host::poll(void* context) {
    headless_host& h = of(context);
    h.now_ms_++;
    if (h.now_ms_ >= h.next_due_ms_) {
        h.catch_up();
    }
    if (h.observer_ && h.observer_->at_poll) {
        h.observer_->at_poll(h.observer_->context, h);
    }
}

void headless_host::read_clock(void* context, host_clock_reading* reading) {
    headless_host& h = of(context);
    h.local_time_at(h.now_ms_, reading);
}

void headless_host::tone_start(void* context, uint16_t hz) {
    headless_host& h = of(context);
    h.log_tone(0);
    h.tone_unlogged_ = true;
    h.tone_hz_ = hz;
    h.tone_at_ms_ = h.now_ms_;
}

void headless_host::tone_stop(void* context) {
    of(context).log_tone(0);
}

// Time passes in steps from one due action to the next, so keys typed during a tone queue up.
void headless_host::wait(void* context, uint16_t ms) {
    headless_host& h = of(context);
    h.log_tone(ms);
    int64_t until = h.now_ms_ + ms;
    while (h.now_ms_ < until) {
        h.now_ms_ = h.next_due_ms_ < until ? h.next_due_ms_ : until;
        if (h.now_ms_ >= h.next_due_ms_) {
            h.catch_up();
        }
    }
}

// Virtual time jumps to the next scripted key; with none left, the rest of the timeline is
// applied and the run ends.
void headless_host::wait_for_key(void* context) {
    headless_host& h = of(context);
    const script_actions& actions = h.timeline_.actions;
    size_t i = h.next_action_;
    while (i < actions.size() && actions.packed(i).kind != script_action_kind::key &&
           actions.packed(i).kind != script_action_kind::type) {
        i++;
    }
    int64_t target = i < actions.size() && actions.packed(i).at_ms < h.timeline_.end_ms ? actions.packed(i).at_ms
                                                                                          : h.timeline_.end_ms;
    if (target > h.now_ms_) {
        h.now_ms_ = target;
    }
    h.catch_up();
}

void headless_host::log_exit() {
    log_tone(0);
    log_or_stop(now_ms_, "exit");
}

bool headless_host::finish() {
    return log_tone_if_due(0) && !events_lost_;
}

int headless_host::run(void (*program)()) {
    struct host_restorer {
        const platform_host* previous = platform_current_host();
        ~host_restorer() { platform_use_host(previous); }
    } restorer;
    devices_power_on();
    platform_use_host(&table_);
    int status = 0;
    try {
        program();
        log_exit();
    } catch (const host_stop& stop) {
        status = stop.status;
    }
    if (!finish()) {
        status = 1;
    }
    return status;
}

int headless_run(const script_timeline& timeline, void (*program)(), FILE* events, FILE* errors,
                 const headless_observer* observer) {
    headless_host host(timeline, events, errors, observer);
    return host.run(program);
}

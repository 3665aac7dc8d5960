// The headless host: no window and no audio, a virtual clock that advances 1 ms at every poll and
// by the length of every tone or delay, and input from a timeline of actions (parsed from a script
// or built by code). Callers may watch every applied action and every poll.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/civil_date.h"
#include "platform/device_inputs.h"
#include "platform/host_interface.h"

// type: a text typed at one moment, one key per character (printable ASCII, Space with its scan
// code); it stays one action in the timeline and becomes keys only when it is applied.
enum class script_action_kind : uint8_t { key, mouse_move, button_down, button_up, shot, set_clock, type };

// One action as code builds it and as the timeline hands it back.
struct script_action {
    int64_t at_ms = 0;  // script time, from the start of the run
    script_action_kind kind = script_action_kind::key;
    uint8_t ascii = 0, scan = 0;  // key
    int16_t x = 0, y = 0;         // mouse_move
    uint16_t button = 0;          // button_down, button_up: 1 left, 2 right
    uint8_t scale = 1;            // shot: each pixel becomes a scale x scale block (1 to 8)
    std::string file;             // shot: the file name
    std::string text;             // type: the characters
    host_clock_reading clock = {2000, 1, 1, 0, 0, 0, 0};  // set_clock: the local time jumps to it
    int line = 0;                 // script line it came from, 0 when built by code
};

// How the timeline keeps an action: 24 bytes, with texts and clock readings kept beside the list.
struct script_packed_action {
    int64_t at_ms;
    int32_t line;
    uint32_t ref;  // shot, type: offset of its NUL-ended text in the text store; set_clock: reading
    int16_t x, y;
    script_action_kind kind;
    uint8_t ascii, scan;
    uint8_t small;  // button_down, button_up: the button; shot: the scale
};

// The actions of a timeline, in time order. Reads give copies (script_action values); the host
// reads the packed form.
class script_actions {
public:
    class iterator {
    public:
        iterator(const script_actions* list, size_t at) : list_(list), at_(at) {}
        script_action operator*() const { return (*list_)[at_]; }
        iterator& operator++() {
            at_++;
            return *this;
        }
        bool operator==(const iterator& other) const { return at_ == other.at_; }
        bool operator!=(const iterator& other) const { return at_ != other.at_; }

    private:
        const script_actions* list_;
        size_t at_;
    };

    script_actions& operator=(std::initializer_list<script_action> actions);

    void push_back(const script_action& action);
    // The same without building a script_action: a shot (the name is kept once when it is the
    // last shot's name again) and a typed text of length bytes.
    void push_shot(int64_t at_ms, int line, const char* file, size_t length, uint8_t scale = 1);
    void push_type(int64_t at_ms, int line, const char* text, size_t length);

    size_t size() const { return packed_.size(); }
    bool empty() const { return packed_.empty(); }
    void reserve(size_t count) { packed_.reserve(count); }
    void clear();
    script_action operator[](size_t i) const;
    script_action back() const { return (*this)[size() - 1]; }
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, size()); }

    const script_packed_action& packed(size_t i) const { return packed_[i]; }
    const char* text_of(const script_packed_action& action) const { return texts_.data() + action.ref; }
    const host_clock_reading& clock_of(const script_packed_action& action) const { return clocks_[action.ref]; }
    // Bytes of text kept (type texts and file names, each with its NUL).
    size_t text_bytes() const { return texts_.size(); }

private:
    uint32_t keep_text(const char* text, size_t length);
    std::vector<script_packed_action> packed_;
    std::string texts_;
    std::vector<host_clock_reading> clocks_;
    uint32_t last_shot_ = UINT32_MAX;
    size_t last_shot_length_ = 0;
};

struct script_timeline {
    host_clock_reading start = {2000, 1, 1, 0, 0, 0, 0};  // virtual local time of the start
    script_actions actions;                                 // in time order
    int64_t end_ms = 0;  // the run stops when virtual time reaches it (due actions applied first)
};

class headless_host;

// Called after every applied action (for a typed text, after each of its keys, which the observer
// sees as key actions) and at every poll (either may be null), with the host that runs. An
// observer may throw host_stop to end the run.
struct headless_observer {
    void* context = nullptr;
    void (*after_action)(void* context, headless_host& host, const script_action& action) = nullptr;
    void (*at_poll)(void* context, headless_host& host) = nullptr;
    // When set, takes each shot instead of the PNG file (tests keep the screens in memory).
    void (*take_shot)(void* context, headless_host& host, const script_action& action) = nullptr;
};

// One run's host. Its state is its own and reaches the device services as the context of its
// table, so runs one after another (or hosts side by side, one running) share nothing. A poll is
// an increment and one comparison unless an action or the end is due. The timeline and observer
// must outlive the host. Events (tones, exit) go to events (null: nowhere), each line written
// whole as it happens; failures (a shot that cannot be written, an event line that cannot) to
// errors.
class headless_host {
public:
    headless_host(const script_timeline& timeline, FILE* events, FILE* errors,
                  const headless_observer* observer = nullptr);
    headless_host(const headless_host&) = delete;
    headless_host& operator=(const headless_host&) = delete;

    // Runs program on this host (after devices_power_on) until it returns or the timeline ends,
    // then puts back the host that was installed. Returns 0 when the timeline ran out or the
    // program ended, 1 when a shot or an event line could not be written.
    int run(void (*program)());

    // A timeline built as the run goes: an observer's at_poll may append actions due from the
    // next millisecond on (never from after_action), then calls this so the host sees the new
    // next action.
    void timeline_grew() { update_next_due(); }

    // Virtual milliseconds since the start, and the virtual local time now.
    int64_t elapsed_ms() const { return now_ms_; }
    void local_time(host_clock_reading* reading) { local_time_at(now_ms_, reading); }

private:
    // The program returned through its exit sequence: logs the exit line.
    void log_exit();
    // Logs a tone that started and has not been logged yet (the run ended before its delay).
    // False when an event line could not be written (the reason has gone to errors).
    bool finish();

    static headless_host& of(void* context) { return *static_cast<headless_host*>(context); }
    static void poll(void* context);
    static void read_clock(void* context, host_clock_reading* reading);
    static void tone_start(void* context, uint16_t hz);
    static void tone_stop(void* context);
    static void wait(void* context, uint16_t ms);
    static void wait_for_key(void* context);

    void update_next_due();
    void local_time_at(int64_t elapsed_ms, host_clock_reading* reading);
    bool log_event(int64_t elapsed_ms, const char* what);
    void log_or_stop(int64_t elapsed_ms, const char* what);
    bool log_tone_if_due(uint16_t ms);
    void log_tone(uint16_t ms);
    void press_typed(const script_packed_action& action);
    void apply(size_t index);
    void catch_up();

    const platform_host table_;
    const script_timeline& timeline_;
    const headless_observer* observer_;
    FILE* events_;
    FILE* errors_;
    int64_t start_ms_;         // virtual local time of the start, ms from 1970-01-01
    int64_t now_ms_ = 0;       // virtual time since the start
    size_t next_action_ = 0;   // index of the first action not yet applied
    int64_t next_due_ms_ = 0;  // when the next action or the end is due
    uint16_t buttons_ = 0;     // bit 0 left, bit 1 right
    bool tone_unlogged_ = false;
    uint16_t tone_hz_ = 0;
    int64_t tone_at_ms_ = 0;
    bool events_lost_ = false;
    // The program reads the clock at nearly every poll; the date changes once a virtual day.
    int64_t cached_day_ = INT64_MIN;
    int32_t year_ = 0;
    uint8_t month_ = 0, mday_ = 0;
};

// A run on a host of its own, for a caller that needs nothing of the host afterwards.
int headless_run(const script_timeline& timeline, void (*program)(), FILE* events, FILE* errors,
                 const headless_observer* observer = nullptr);

// How far the virtual local clock is ahead of UTC, reported with every reading; 0 (the clock is
// UTC) unless set, for every run after.
void headless_set_utc_offset(int32_t seconds);

// The web host's services: polling, the clock, the speaker and the blocking waits, and the page's
// run of the program (again after it ends, when the page asks).
//
// The program polls without ever sleeping, as it did on DOS. Here a poll may give the page back
// to the browser (Asyncify: the program's stack is put aside until the page wakes it), for input
// or until the next moment at which the program can find something new: the next second, or 11
// hundredths after a hundredth in which it last changed the screen or palette. Only one poll per
// pass of the program's loop sleeps: a pass ends when the program reads the clock, and a loop that
// never reads it still gets a sleep every few polls. What the program drew goes to the canvas just
// before the host sleeps.
#include <emscripten.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "app/main_loop.h"
#include "calendar/almanac.h"
#include "host/common/host_time.h"
#include "host/web/web_host.h"
#include "host/web/web_parameters.h"
#include "host/common/window_command.h"
#include "platform/device_inputs.h"
#include "platform/host_interface.h"

namespace {

constexpr int POLLS_PER_WAIT = 16;
constexpr int64_t HUNDREDTH_MS = 10;
constexpr int64_t SECOND_MS = 1000;
constexpr int64_t NEXT_STEP_MS = 11 * HUNDREDTH_MS;

host_options options;  // the chime options, read from the page's address
bool wait_allowed = false;
bool woke_on_second = false;
int polls_since_wait = 0;

constexpr int EXPECTED_STEPS = 4;
int64_t expected_steps[EXPECTED_STEPS];
int expected_count = 0;

// The tone sounding: how long the program has waited since it started, which is when it ends
// however late the browser wakes the program.
bool tone_on = false;
uint32_t tone_waited_ms = 0;
uint32_t tone_stop_sent_ms = UINT32_MAX;  // the end the page has been given for it

}  // namespace

// The page's side (web/page.js). Sleeping hands the browser back; an event wakes the sleep early.
EM_JS(void, web_page_sleep, (int ms), {
    Asyncify.handleSleep(function(wake) { ORV.sleep(ms, wake); });
});
EM_JS(void, web_page_wait_restart, (), {
    Asyncify.handleSleep(function(wake) { ORV.ended(wake); });
});
EM_JS(double, web_page_now_ms, (), { return ORV.now(); });
EM_JS(double, web_page_monotonic_ms, (), { return performance.now(); });
EM_JS(void, web_page_tone, (int hz, int sounding), { ORV.tone(hz, sounding); });
EM_JS(void, web_page_tone_stop, (int after_ms), { ORV.toneStop(after_ms); });
EM_JS(void, web_page_mute, (), { ORV.mute(); });
EM_JS(void, web_page_say, (const char* line), { ORV.say(UTF8ToString(line)); });
EM_JS(int, web_page_parameters_bytes, (), { return lengthBytesUTF8(location.search.substring(1)); });
EM_JS(int, web_page_parameters, (char* text, int capacity), {
    return stringToUTF8(location.search.substring(1), text, capacity);
});

namespace {

int64_t wall_ms() {
    return (int64_t)web_page_now_ms();
}

void expect_step(int64_t at) {
    for (int i = 0; i < expected_count; i++) {
        if (expected_steps[i] == at) {
            return;
        }
    }
    if (expected_count == EXPECTED_STEPS) {
        for (int i = 1; i < EXPECTED_STEPS; i++) {
            expected_steps[i - 1] = expected_steps[i];
        }
        expected_count--;
    }
    expected_steps[expected_count++] = at;
}

int64_t next_wake(int64_t now, bool* second_only) {
    int64_t second = (now / SECOND_MS + 1) * SECOND_MS;
    int64_t wake = second;
    int kept = 0;
    for (int i = 0; i < expected_count; i++) {
        if (expected_steps[i] > now) {
            expected_steps[kept++] = expected_steps[i];
            wake = expected_steps[i] < wake ? expected_steps[i] : wake;
        }
    }
    expected_count = kept;
    *second_only = wake == second;
    for (int i = 0; i < expected_count; i++) {
        *second_only &= expected_steps[i] != second;
    }
    return wake;
}

// Presents, then sleeps for input or ms (until input when negative), then takes what came.
bool idle_step(int64_t ms) {
    web_screen_present();
    if (ms != 0) {
        web_page_sleep(ms > 1000 ? 1000 : (int)ms);
    }
    return web_input_take();
}

void host_poll(void*) {
    if (web_input_counts_poll()) {
        return;  // no sleeping while a click's release is held back
    }
    if (!wait_allowed && ++polls_since_wait < POLLS_PER_WAIT) {
        return;
    }
    int64_t now = wall_ms();
    bool palette = false;
    if (web_screen_take_changes(&palette) && (palette || !woke_on_second)) {
        expect_step(now / HUNDREDTH_MS * HUNDREDTH_MS + NEXT_STEP_MS);
    }
    bool second_only = false;
    int64_t wake = next_wake(now, &second_only);
    bool input = idle_step(wake - now);
    woke_on_second = second_only && !input;
    wait_allowed = false;
    polls_since_wait = 0;
}

void host_read_clock(void*, host_clock_reading* reading) {
    int64_t now = wall_ms();
    int64_t second = now / SECOND_MS - (now % SECOND_MS < 0);
    std::tm local;
    bool held = host_local_time(second, &local);  // past the end of 9999 it stays at its last second
    reading->year = local.tm_year + 1900;
    reading->month = (uint8_t)(local.tm_mon + 1);
    reading->day = (uint8_t)local.tm_mday;
    reading->hour = (uint8_t)local.tm_hour;
    reading->minute = (uint8_t)local.tm_min;
    reading->second = (uint8_t)local.tm_sec;
    reading->hundredths = held ? 99 : (uint8_t)((now - second * SECOND_MS) / HUNDREDTH_MS);
    wait_allowed = true;
}

bool quiet_now() {
    if (options.quiet_from < 0) {
        return false;
    }
    int64_t now = wall_ms();
    return chime_is_quiet(options, now / SECOND_MS - (now % SECOND_MS < 0));
}

void host_tone_start(void*, uint16_t hz) {
    tone_on = true;
    tone_waited_ms = 0;
    tone_stop_sent_ms = UINT32_MAX;
    web_page_tone(hz, quiet_now() ? 0 : 1);
}

void host_tone_stop(void*) {
    if (tone_on && tone_stop_sent_ms != tone_waited_ms) {
        web_page_tone_stop((int)tone_waited_ms);
    }
    tone_on = false;
}

// The program stands still for ms, as on DOS, while the page stays alive. A tone sounding ends
// when this wait does, unless the program says otherwise: its end is scheduled now, so that a
// wake-up the browser delays (a busy page, a hidden tab's slowed timers) leaves the pip as long.
void host_wait(void*, uint16_t ms) {
    if (tone_on) {
        tone_waited_ms += ms;
        web_page_tone_stop((int)tone_waited_ms);
        tone_stop_sent_ms = tone_waited_ms;
    }
    double end = web_page_monotonic_ms() + ms;
    web_input_take();
    for (double now = web_page_monotonic_ms(); now < end; now = web_page_monotonic_ms()) {
        idle_step((int64_t)(end - now) + 1);
    }
    web_screen_present();
}

void host_wait_for_key(void*) {
    web_input_take();
    while (!keyboard_waiting()) {
        idle_step(-1);
    }
}

const platform_host WEB_HOST = {nullptr, host_poll, host_read_clock, host_tone_start,
                                host_tone_stop, host_wait, host_wait_for_key};

// The page's address parameters, read as the window program reads its options; one that is
// wrong is named in a line on the page and left out.
void read_parameters() {
    size_t bytes = (size_t)web_page_parameters_bytes();
    web_parameters read;
    if (bytes > WEB_QUERY_MAX_BYTES) {
        read = refuse_web_query(bytes);
    } else {
        std::string query(bytes + 1, '\0');  // and the terminator stringToUTF8 writes
        web_page_parameters(&query[0], (int)query.size());
        query.resize(bytes);
        read = read_web_parameters(query);
    }
    if (read.almanac) {
        almanac_enable(true);
    }
    options.muted = read.muted;
    options.quiet_from = read.quiet_from;
    options.quiet_to = read.quiet_to;
    if (options.muted) {
        web_page_mute();
    }
    if (!read.said.empty()) {
        web_page_say(read.said.c_str());
    }
}

}  // namespace

int main() {
    // Before the program starts: the calendar's mode is read, never changed, while it runs.
    read_parameters();
    platform_use_host(&WEB_HOST);
    for (;;) {
        web_input_power_on();
        web_screen_mark_all();
        // No sleep before the program first reads the clock: its first pass draws the hands and
        // the time, and the picture is whole only then.
        wait_allowed = false;
        woke_on_second = false;
        polls_since_wait = 0;
        expected_count = 0;
        tone_on = false;
        orvantilex_main();
        host_tone_stop(nullptr);
        // The page keeps the last screen presented, dimmed, until it is asked to start again.
        web_page_wait_restart();
    }
}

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
#include "host/core/pacing.h"
#include "render/daylight.h"
#include "host/web/web_host.h"
#include "host/web/web_parameters.h"
#include "host/common/host_options.h"
#include "host/core/chime_timing.h"
#include "platform/device_inputs.h"
#include "platform/host_interface.h"

namespace {

constexpr int64_t HUNDREDTH_MS = 10;
constexpr int64_t SECOND_MS = 1000;

// The host's state, in one struct.
struct web_host_state {
    host_options options;  // the chime options, read from the page's address
    pacing_state pacing;
    // The tone sounding: how long the program has waited since it started, which is when it ends
    // however late the browser wakes the program.
    bool tone_on = false;
    uint32_t tone_waited_ms = 0;
    uint32_t tone_stop_sent_ms = UINT32_MAX;  // the end the page has been given for it
    // What the program showed when the page was last told (view, and year in the calendar).
    int16_t told_view = -1;
    int16_t told_year = -1;
};

web_host_state the_host;
web_host_state* const host = &the_host;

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
EM_JS(void, web_page_awake, (int on), { ORV.setAwake(on !== 0); });
EM_JS(void, web_page_shown, (int view, int year), { ORV.shown(view, year); });
EM_JS(int, web_page_parameters_bytes, (), { return lengthBytesUTF8(location.search.substring(1)); });
EM_JS(int, web_page_parameters, (char* text, int capacity), {
    return stringToUTF8(location.search.substring(1), text, capacity);
});

namespace {

int64_t wall_ms() {
    return (int64_t)web_page_now_ms();
}

// What the program shows, told to the page when it changes (the page names its picture with it).
void tell_shown() {
    int16_t year = 0;
    int16_t view = orvantilex_shown(&year);
    if (view != host->told_view || (view != 0 && year != host->told_year)) {
        host->told_view = view;
        host->told_year = year;
        web_page_shown(view, year);
    }
}

// Presents, then sleeps for input or ms (until input when negative), then takes what came.
bool idle_step(int64_t ms) {
    web_screen_present();
    tell_shown();
    if (ms != 0) {
        web_page_sleep(ms > 1000 ? 1000 : (int)ms);
    }
    return web_input_take();
}

void host_poll() {
    if (web_input_counts_poll()) {
        return;  // no sleeping while a click's release is held back
    }
    if (!pacing_poll_waits(&host->pacing)) {
        return;
    }
    int64_t now = wall_ms();
    bool palette = false;
    bool changed = web_screen_take_changes(&palette);
    pacing_wake wake = pacing_next_wake(&host->pacing, now, changed, palette, false);
    bool input = idle_step(wake.at - now);
    pacing_woke(&host->pacing, wake.second_only && !input);
    pacing_poll_done(&host->pacing);
}

void host_read_clock(host_clock_reading* reading) {
    // Past the end of 9999 the reading stays at its last second; the page says nothing of it.
    host_reading_at(wall_ms() * 1000, reading);
    pacing_clock_read(&host->pacing);
}

bool quiet_now() {
    if (host->options.quiet_from < 0) {
        return false;
    }
    int64_t now = wall_ms();
    return chime_is_quiet(host->options, now / SECOND_MS - (now % SECOND_MS < 0));
}

void host_tone_start(uint16_t hz) {
    host->tone_on = true;
    host->tone_waited_ms = 0;
    host->tone_stop_sent_ms = UINT32_MAX;
    web_page_tone(hz, quiet_now() ? 0 : 1);
}

void host_tone_stop() {
    if (host->tone_on && host->tone_stop_sent_ms != host->tone_waited_ms) {
        web_page_tone_stop((int)host->tone_waited_ms);
    }
    host->tone_on = false;
}

// The program stands still for ms, as on DOS, while the page stays alive. A tone sounding ends
// when this wait does, unless the program says otherwise: its end is scheduled now, so that a
// wake-up the browser delays (a busy page, a hidden tab's slowed timers) leaves the pip as long.
void host_wait(uint16_t ms) {
    if (host->tone_on) {
        host->tone_waited_ms += ms;
        web_page_tone_stop((int)host->tone_waited_ms);
        host->tone_stop_sent_ms = host->tone_waited_ms;
    }
    double end = web_page_monotonic_ms() + ms;
    web_input_take();
    for (double now = web_page_monotonic_ms(); now < end; now = web_page_monotonic_ms()) {
        idle_step((int64_t)(end - now) + 1);
    }
    web_screen_present();
}

void host_wait_for_key() {
    web_input_take();
    while (!keyboard_waiting()) {
        idle_step(-1);
    }
}

const platform_host WEB_HOST = {host_poll, host_read_clock, host_tone_start, host_tone_stop, host_wait,
                                host_wait_for_key};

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
    if (read.daylight) {
        daylight_enable(true);
    }
    host->options.muted = read.muted;
    host->options.quiet_from = read.quiet_from;
    host->options.quiet_to = read.quiet_to;
    if (host->options.muted) {
        web_page_mute();
    }
    if (!read.awake) {
        web_page_awake(0);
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
        host->pacing = pacing_start(HUNDREDTH_MS, false);
        host->tone_on = false;
        orvantilex_main();
        host_tone_stop();
        tell_shown();  // ended
        // The page keeps the last screen presented, dimmed, until it is asked to start again.
        web_page_wait_restart();
    }
}

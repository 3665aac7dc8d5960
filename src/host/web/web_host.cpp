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
//
// The tones: the audio output plays a change some 40 ms after it is made (more on some devices),
// so once the sound has started the program's clock runs that much ahead of the page's, and each
// tone change is placed on the output's own clock where it is heard on its moment, by the window's
// rule (chime_timing.h): a tone on its second or not at all, a stop as long after its start as the
// program waited. A picture of a second that has not yet come waits for it, so the screen still
// changes on the second. Between chimes the page's audio is suspended.
#include <emscripten.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "app/main_loop.h"
#include "calendar/almanac.h"
#include "host/common/host_options.h"
#include "host/common/host_time.h"
#include "host/common/window_command.h"
#include "host/core/chime_timing.h"
#include "host/core/pacing.h"
#include "host/web/web_host.h"
#include "host/web/web_parameters.h"
#include "platform/device_inputs.h"
#include "platform/host_interface.h"
#include "render/daylight.h"

namespace {

constexpr int64_t HUNDREDTH_MS = 10;
constexpr int64_t SECOND_MS = 1000;
constexpr int64_t MS_NS = 1000000;

// The program's clock ahead of the page's by the output's delay (and a margin for a late wake),
// from the first time the sound runs; it only grows, so the program's time never steps back.
constexpr int64_t LEAD_MARGIN_MS = 15;
constexpr int64_t LEAD_MAX_MS = 250;

// The audio is wanted from this many seconds before the first pip (hh:59:55) to the end of the
// hour's tone and a little after, when chimes may sound at all.
constexpr int WARM_FROM_SECOND = 45;
constexpr int COOL_AFTER_SECOND = 3;

// The host's state, in one struct.
struct web_host_state {
    host_options options;  // the chime options, read from the page's address
    pacing_state pacing;
    // The tone sounding: how long the program has waited since it started, which is when it ends
    // however late the browser wakes the program.
    bool tone_on = false;
    uint32_t tone_waited_ms = 0;
    uint32_t tone_stop_sent_ms = UINT32_MAX;  // the end the page has been given for it
    int64_t lead_ms = 0;         // the program's clock ahead of the page's
    double present_due_ms = 0;   // on the monotonic clock: when the second last read has come
    // The output's changes as chime_place made them; the schedule as the start left it, from
    // which each later end of the same tone is placed again.
    chime_schedule schedule;
    chime_schedule schedule_at_start;
    int64_t tone_start_ns = 0;
    bool audio_wanted = true;  // as last told to the page
    // What the program showed when the page was last told (view, and year in the calendar).
    int16_t told_view = -1;
    int16_t told_year = -1;
};

web_host_state the_host;
web_host_state* const host = &the_host;

}  // namespace

// The page's side (web/page.js). Sleeping hands the browser back; an event wakes the sleep early.
// on_time: the wake must come on time even in a hidden page (a chime is near).
EM_JS(void, web_page_sleep, (int ms, int on_time), {
    Asyncify.handleSleep(function(wake) { ORV.sleep(ms, wake, on_time); });
});
EM_JS(void, web_page_wait_restart, (), {
    Asyncify.handleSleep(function(wake) { ORV.ended(wake); });
});
EM_JS(double, web_page_now_ms, (), { return ORV.now(); });
EM_JS(double, web_page_monotonic_ms, (), { return performance.now(); });
// The output's clock into out[0..2]: when its sample 0 is heard (monotonic ms), the first sample a
// change can still reach, samples a second; 0 when the sound is not running.
EM_JS(int, web_page_audio_clock, (double* out), { return ORV.audioClock(out); });
EM_JS(void, web_page_tone_at, (int hz, int sounding, double sample), { ORV.toneAt(hz, sounding, sample); });
EM_JS(void, web_page_tone_end_at, (double sample), { ORV.toneEndAt(sample); });
EM_JS(void, web_page_audio_wanted, (int wanted), { ORV.audioWanted(wanted); });
EM_JS(int, web_page_is_hidden, (), { return ORV.hidden() ? 1 : 0; });
EM_JS(void, web_page_mute, (), { ORV.mute(); });
EM_JS(void, web_page_say, (const char* line), { ORV.say(UTF8ToString(line)); });
EM_JS(void, web_page_awake, (int on), { ORV.setAwake(on !== 0); });
EM_JS(void, web_page_shown, (int view, int year), { ORV.shown(view, year); });
EM_JS(int, web_page_parameters_bytes, (), { return lengthBytesUTF8(location.search.substring(1)); });
EM_JS(int, web_page_parameters, (char* text, int capacity), {
    return stringToUTF8(location.search.substring(1), text, capacity);
});

namespace {

// The program's clock: the page's, and the lead once the sound has started.
int64_t wall_ms() {
    return (int64_t)web_page_now_ms() + host->lead_ms;
}

struct audio_clock {
    int64_t zero_ns;  // when sample 0 is heard, on the monotonic clock
    int64_t first;    // the earliest sample a change can still reach
    int rate;
};

bool read_audio_clock(audio_clock* clock) {
    double out[3];
    if (!web_page_audio_clock(out)) {
        return false;
    }
    clock->zero_ns = (int64_t)(out[0] * MS_NS);
    clock->first = (int64_t)out[1];
    clock->rate = (int)out[2];
    // How long a change made now takes to be heard, and the lead that covers it.
    int64_t heard_ns = clock->zero_ns + clock->first * 1000000000LL / clock->rate;
    int64_t need = (heard_ns - (int64_t)(web_page_monotonic_ms() * MS_NS)) / MS_NS + 1 + LEAD_MARGIN_MS;
    need = need > LEAD_MAX_MS ? LEAD_MAX_MS : need;
    host->lead_ms = need > host->lead_ms ? need : host->lead_ms;
    return true;
}

bool quiet_now();

// Whether the sound may be needed soon: from before the pips to just after the hour's tone, unless
// the hour's chime is in the quiet hours; and while a tone sounds that is heard.
bool chime_near(int64_t now) {
    if (host->tone_on) {
        return !quiet_now();
    }
    int64_t second = now / SECOND_MS - (now % SECOND_MS < 0);
    std::tm local;
    host_local_time(second, &local);
    int64_t hour;  // the full hour of the chime near
    if (local.tm_min == 59 && local.tm_sec >= WARM_FROM_SECOND) {
        hour = second + 60 - local.tm_sec;
    } else if (local.tm_min == 0 && local.tm_sec < COOL_AFTER_SECOND) {
        hour = second - local.tm_sec;
    } else {
        return false;
    }
    return host->options.quiet_from < 0 || !chime_is_quiet(host->options, hour);
}

// From two minutes before the full hour to its tone's end: a hidden page's own timers, which the
// browser may hold back to one a minute, would wake the program too late for the pips.
bool chime_coming(int64_t at) {
    if (host->tone_on) {
        return true;
    }
    int64_t second = at / SECOND_MS - (at % SECOND_MS < 0);
    std::tm local;
    host_local_time(second, &local);
    return local.tm_min >= 58 || (local.tm_min == 0 && local.tm_sec < COOL_AFTER_SECOND);
}

void want_audio(bool wanted) {
    if (wanted != host->audio_wanted) {
        host->audio_wanted = wanted;
        web_page_audio_wanted(wanted ? 1 : 0);
    }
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

// What was drawn goes to the canvas, once the second it shows has come on the page's clock (a
// hidden page shows nothing, so nothing waits). True when input came while it waited.
bool present() {
    bool input = false;
    for (double now = web_page_monotonic_ms(); now < host->present_due_ms && !web_page_is_hidden();
         now = web_page_monotonic_ms()) {
        web_page_sleep((int)(host->present_due_ms - now) + 1, 1);
        input |= web_input_take();
    }
    web_screen_present();
    tell_shown();
    return input;
}

// Presents, then sleeps for input or ms (until input when negative), then takes what came.
bool idle_step(int64_t ms) {
    bool input = present();
    if (ms != 0) {
        web_page_sleep(ms > 1000 ? 1000 : (int)ms, chime_coming(wall_ms() + ms) ? 1 : 0);
    }
    return web_input_take() || input;
}

void host_poll(void*) {
    if (web_input_counts_poll()) {
        return;  // no sleeping while a click's release is held back
    }
    if (!pacing_poll_waits(&host->pacing)) {
        return;
    }
    int64_t now = wall_ms();
    bool palette = false;
    bool changed = web_screen_take_changes(&palette);
    want_audio(chime_near(now));
    audio_clock clock;
    if (host->audio_wanted) {
        read_audio_clock(&clock);  // the lead, known before the first tone
    }
    pacing_wake wake = pacing_next_wake(&host->pacing, now, changed, palette, web_page_is_hidden() != 0);
    bool input = idle_step(wake.at - now);
    pacing_woke(&host->pacing, wake.second_only && !input);
    pacing_poll_done(&host->pacing);
}

void host_read_clock(void*, host_clock_reading* reading) {
    // Past the end of 9999 the reading stays at its last second; the page says nothing of it.
    int64_t now = wall_ms();
    bool held = host_reading_at(now * 1000, reading);
    pacing_clock_read(&host->pacing);
    // A second read ahead of the page's clock is shown when it comes; never longer than the lead.
    int64_t second = now / SECOND_MS - (now % SECOND_MS < 0);
    int64_t ahead = second * SECOND_MS - (now - host->lead_ms);
    if (ahead > 0 && !held) {
        host->present_due_ms = web_page_monotonic_ms() + (double)(ahead < host->lead_ms ? ahead : host->lead_ms);
    }
}

bool quiet_now() {
    if (host->options.quiet_from < 0) {
        return false;
    }
    int64_t now = wall_ms();
    return chime_is_quiet(host->options, now / SECOND_MS - (now % SECOND_MS < 0));
}

// A start lands on the output where it is heard at the beginning of its second (a moment on the
// program's clock, which runs the lead ahead), or is left out with its stop.
void host_tone_start(void*, uint16_t hz) {
    host->tone_on = true;
    host->tone_waited_ms = 0;
    host->tone_stop_sent_ms = UINT32_MAX;
    bool quiet = quiet_now();
    want_audio(!quiet);
    int64_t now = wall_ms();
    host->tone_start_ns = (int64_t)(web_page_monotonic_ms() * MS_NS) + host->lead_ms * MS_NS;
    std::tm local;
    int64_t second = now / SECOND_MS - (now % SECOND_MS < 0);
    // A clock held at its last moment shows a second that ended long before: its tones are late.
    int64_t due = host_local_time(second, &local) ? host->tone_start_ns - SECOND_MS * MS_NS
                                                  : tone_due_ns(host->tone_start_ns, now * 1000);
    tone_change change = {host->tone_start_ns, due, hz};
    audio_clock clock;
    tone_place place = {true, 0};
    if (read_audio_clock(&clock)) {
        place = chime_place(host->schedule, change, clock.zero_ns, 0, clock.first, clock.rate, true);
    }
    chime_made(&host->schedule, change, place);
    host->schedule_at_start = host->schedule;
    if (!place.left_out) {
        web_page_tone_at(hz, quiet ? 0 : 1, (double)place.sample);
    }
}

// The end as long after the start as the program has waited; placed again from the start when
// the program goes on waiting, the later end replacing the earlier. With the sound gone meanwhile
// it ends at once.
void send_tone_end() {
    int64_t at = host->tone_start_ns + (int64_t)host->tone_waited_ms * MS_NS;
    tone_change change = {at, at, 0};
    audio_clock clock;
    bool clocked = read_audio_clock(&clock);
    tone_place place = clocked ? chime_place(host->schedule_at_start, change, clock.zero_ns, 0, clock.first, clock.rate, true)
                               : tone_place{true, 0};
    host->schedule = host->schedule_at_start;
    chime_made(&host->schedule, change, place);
    if (!host->schedule_at_start.leaving_out) {
        web_page_tone_end_at(clocked ? (double)place.sample : -1.0);
    }
    host->tone_stop_sent_ms = host->tone_waited_ms;
}

void host_tone_stop(void*) {
    if (host->tone_on && host->tone_stop_sent_ms != host->tone_waited_ms) {
        send_tone_end();
    }
    host->tone_on = false;
}

// The program stands still for ms, as on DOS, while the page stays alive. A tone sounding ends
// when this wait does, unless the program says otherwise: its end is scheduled now, so that a
// wake-up the browser delays (a busy page, a hidden tab's slowed timers) leaves the pip as long.
void host_wait(void*, uint16_t ms) {
    if (host->tone_on) {
        host->tone_waited_ms += ms;
        send_tone_end();
    }
    double end = web_page_monotonic_ms() + ms;
    web_input_take();
    for (double now = web_page_monotonic_ms(); now < end; now = web_page_monotonic_ms()) {
        idle_step((int64_t)(end - now) + 1);
    }
    present();
}

void host_wait_for_key(void*) {
    web_input_take();
    while (!keyboard_waiting()) {
        idle_step(-1);
    }
}

const platform_host WEB_HOST = {&the_host, host_poll, host_read_clock, host_tone_start,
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
        host_tone_stop(nullptr);
        tell_shown();  // ended
        // The page keeps the last screen presented, dimmed, until it is asked to start again.
        web_page_wait_restart();
    }
}

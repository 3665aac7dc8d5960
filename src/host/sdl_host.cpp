// The window host's services: polling, the clock, the speaker and the blocking waits.
//
// The program polls without ever sleeping, as it did on DOS. To keep that cheap here, a poll may
// wait, for input or until the next moment at which the program can find something new: the next
// second, or 11 hundredths after a hundredth in which it last changed the screen or palette
// (whatever the program steps within a second, it steps once more than ten hundredths have passed
// since its last step). Only one poll per pass of the program's loop waits: a pass ends when the
// program reads the clock, which every loop that changes anything over time does, and a loop that
// never reads it still gets a wait every few polls.
#include <SDL.h>

#include <cstdio>
#include <ctime>

#ifdef ORV_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

#include "host/host_time.h"
#include "host/sdl_host.h"

namespace {

#ifdef ORV_HAVE_X11
XErrorHandler default_x_error = nullptr;

// SDL ends its wait for events by sending a message to the window from a second connection of
// its own. When a key ends the program during such a wait, the server may take that message only
// after the window is destroyed, and the BadWindow that comes back is read while SDL closes the
// connection, where Xlib's default handler would end the program with status 1. Nothing is lost
// by such a message going nowhere; every other error goes to the default handler as before.
int x_error(Display* display, XErrorEvent* error) {
    if (error->request_code == X_SendEvent && error->error_code == BadWindow) {
        return 0;
    }
    return default_x_error ? default_x_error(display, error) : 0;
}
#endif

constexpr int POLLS_PER_WAIT = 16;
constexpr int64_t HUNDREDTH_NS = 10000000;
constexpr int64_t SECOND_NS = 100 * HUNDREDTH_NS;
constexpr int64_t NEXT_STEP_NS = 11 * HUNDREDTH_NS;
constexpr int KEY_WAIT_MS = 1000;

bool wait_allowed = true;
int polls_since_wait = 0;

// Moments at which a step of something the program changed lately may come, oldest first.
constexpr int EXPECTED_STEPS = 4;
int64_t expected_steps[EXPECTED_STEPS];
int expected_count = 0;

int64_t wall_ns() {
    return host_wall_ns();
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

// The next moment worth waking for, after now.
int64_t next_wake(int64_t now) {
    int64_t wake = (now / SECOND_NS + 1) * SECOND_NS;
    int kept = 0;
    for (int i = 0; i < expected_count; i++) {
        if (expected_steps[i] > now) {
            expected_steps[kept++] = expected_steps[i];
            wake = expected_steps[i] < wake ? expected_steps[i] : wake;
        }
    }
    expected_count = kept;
    return wake;
}

// Waits for input, a present that falls due, or the moment wake (wall clock), whichever is first;
// up to limit_ms at most.
void idle_step(int64_t wake, int limit_ms) {
    int64_t left_ms = (wake - wall_ns() + 999999) / 1000000;
    int timeout = left_ms <= 0 ? 0 : (left_ms > limit_ms ? limit_ms : (int)left_ms);
    int present = window_ms_to_present();
    if (present >= 0 && present < timeout) {
        timeout = present;
    }
    if (timeout > 0) {
        input_wait(timeout);  // returns at once when an event is already waiting
    } else {
        input_pump();
    }
    window_present_if_due();
}

void host_poll() {
    if (input_counts_poll()) {
        return;  // no waiting while a click's release is held back
    }
    if (!wait_allowed && ++polls_since_wait < POLLS_PER_WAIT) {
        return;
    }
    int64_t now = wall_ns();
    if (window_take_changes()) {
        expect_step(now / HUNDREDTH_NS * HUNDREDTH_NS + NEXT_STEP_NS);
    }
    idle_step(next_wake(now), 1000);
    audio_idle();
    wait_allowed = false;
    polls_since_wait = 0;
}

// The machine's local time, in the zone of this process (TZ, the system's setting), to the
// hundredth.
void host_read_clock(host_clock_reading* reading) {
    int64_t now = host_wall_ns();
    std::tm local;
    host_local_time(now / SECOND_NS, &local);
    reading->year = local.tm_year + 1900;
    reading->month = (uint8_t)(local.tm_mon + 1);
    reading->day = (uint8_t)local.tm_mday;
    reading->hour = (uint8_t)local.tm_hour;
    reading->minute = (uint8_t)local.tm_min;
    reading->second = (uint8_t)local.tm_sec;
    reading->hundredths = (uint8_t)(now % SECOND_NS / HUNDREDTH_NS);
    wait_allowed = true;
}

// The program stands still for ms, as on DOS, while the window stays alive: input is queued,
// the cursor follows the pointer, changes are presented.
void host_wait(uint16_t ms) {
    Uint64 end = SDL_GetTicks64() + ms;
    input_pump();
    window_present_if_due();
    for (Uint64 now = SDL_GetTicks64(); now < end; now = SDL_GetTicks64()) {
        idle_step(INT64_MAX, (int)(end - now));
    }
}

void host_wait_for_key() {
    input_pump();
    window_present_if_due();
    while (!keyboard_waiting()) {
        idle_step(INT64_MAX, KEY_WAIT_MS);
    }
}

const platform_host SDL_HOST = {host_poll, host_read_clock, audio_tone_start, audio_tone_stop, host_wait,
                                host_wait_for_key};

}  // namespace

bool sdl_host_open(const sdl_host_options& options) {
    // The window surface needs no GPU context (no GL library, one thread); a desktop clock leaves
    // the screensaver to the desktop.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, "Orvantilex");
#ifdef ORV_HAVE_X11
    // Before SDL's own: SDL passes on what it does not handle to the handler it found, and puts
    // that one back before it closes its connections.
    default_x_error = XSetErrorHandler(x_error);
#endif
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "orvantilex: cannot open the display: %s\n", SDL_GetError());
        return false;
    }
    if (!window_open(options)) {
        std::fprintf(stderr, "orvantilex: cannot open a window: %s\n", SDL_GetError());
        SDL_Quit();
        return false;
    }
    SDL_StartTextInput();
    host_time_zone_init();
    return true;
}

const platform_host* sdl_host() {
    return &SDL_HOST;
}

void sdl_host_close() {
    audio_close();
    window_close();
    SDL_Quit();
}

// The window host's services: polling, the clock, the speaker and the blocking waits.
//
// The program polls without ever sleeping, as it did on DOS. To keep that cheap here, a poll may
// wait, for input or until the next moment at which the program can find something new: the next
// second, or 11 hundredths after a hundredth in which it last changed the screen or palette
// (whatever the program steps within a second, it steps once more than ten hundredths have passed
// since its last step). Only one poll per pass of the program's loop waits: a pass ends when the
// program reads the clock, which every loop that changes anything over time does, and a loop that
// never reads it still gets a wait every few polls. What the program drew goes to the window just
// before the host sleeps, so each wake-up is one step: wake, pump the events once, let the program
// draw, present, sleep.
//
// While nothing of the window can be seen, the host wakes only for the seconds (and input): what
// the program steps within a second shows nowhere then. The clock's time, every tone and its
// moment stay as they are; the colour pulse steps once a second instead of nine times, and goes
// on from where it is once the window shows again.
#include <SDL.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/core/drift.h"
#include "host/window/display_choice.h"
#include "host/common/host_time.h"
#include "host/window/window_host.h"
#include "host/window/window_internal.h"
#include "platform/vga_present.h"

namespace {

// The host's state: the presenter, the chosen backend and its state, the input.
window_host the_host;
window_host* const host = &the_host;

// Wall-clock moments are microseconds since 1970: nanoseconds would overflow in 2262.
constexpr int64_t HUNDREDTH_US = 10000;
constexpr int64_t SECOND_US = 1000000;

int64_t wall_us() {
    return host_wall_us();
}

// Presents what the program drew, then waits for input or the moment wake (wall clock),
// whichever is first; up to limit_ms at most (none when negative), and no longer than until the
// window is to be asked again to show. Pumps the events once (before the window first shows,
// once more before presenting).
bool pump() {
    if (input_stop_asked) {
        throw host_stop{0};  // SIGTERM or SIGINT, should SDL's own handler not have said so
    }
    input_restore_title(host);
    return host->backend->wait(host, 0);
}

bool wait_for_input(int timeout_ms) {
    if (input_stop_asked) {
        throw host_stop{0};
    }
    input_restore_title(host);
    int title_ms = input_ms_to_title(host);
    if (title_ms >= 0 && (timeout_ms < 0 || timeout_ms > title_ms)) {
        timeout_ms = title_ms;  // the wait may be for input alone; the title still returns on time
    }
    bool any = host->backend->wait(host, timeout_ms);
    input_restore_title(host);
    return any;
}

void present() {
    host->backend->present(host);
}

void idle_step(int64_t wake, int limit_ms, bool second_only) {
    // Until the window shows, the server has usually mapped it while the program drew its first
    // picture: one pump learns that, so the first present is the one that shows.
    bool input_first = host->backend->ms_to_next(host) >= 0 && pump();
    present();
    int64_t left_ms = wake == INT64_MAX ? INT64_MAX : (wake - wall_us() + 999) / 1000;
    int64_t timeout = left_ms <= 0 ? 0 : left_ms;
    bool limited = false;
    if (limit_ms >= 0 && timeout > limit_ms) {
        timeout = limit_ms;
        limited = true;
    }
    int map_ms = host->backend->ms_to_next(host);
    if (map_ms >= 0 && map_ms < timeout) {
        timeout = map_ms;
        limited = true;
    }
    int title_ms = input_ms_to_title(host);
    if (title_ms >= 0 && title_ms < timeout) {
        timeout = title_ms;
        limited = true;
    }
    // A longer wait (for a key alone) still wakes for the picture's next move; a shorter one ends
    // at the second it falls on anyway.
    int drift_ms = host->drift && timeout > 1000 ? drift_ms_to_next(wall_us()) : -1;
    if (drift_ms >= 0 && drift_ms < timeout) {
        timeout = drift_ms;
        limited = true;
    }
    bool input = input_first;
    if (input_first) {
        // what the pump brought is the program's to see before any wait
    } else if (timeout > 0) {
        input = wait_for_input(timeout == INT64_MAX ? -1 : (int)timeout);  // INT64_MAX: until input
    } else {
        input = pump();
    }
    pacing_woke(&host->pacing, second_only && !limited && !input);
}

void host_poll(void*) {
    if (input_counts_poll(host)) {
        return;  // no waiting while a click's release is held back
    }
    if (!pacing_poll_waits(&host->pacing)) {
        return;
    }
    int64_t now = wall_us();
    bool palette = false;
    bool changed = window_take_changes(host, &palette);
    pacing_wake wake = pacing_next_wake(&host->pacing, now, changed, palette, host->hidden);
    idle_step(wake.at, 1000, wake.second_only);
    audio_idle();
    pacing_poll_done(&host->pacing);
}

// The machine's local time, in the zone of this process (TZ, the system's setting), to the
// hundredth.
void host_read_clock(void*, host_clock_reading* reading) {
    host_local_reading(reading);
    pacing_clock_read(&host->pacing);
}

// The program stands still for ms, as on DOS, while the window stays alive: input is queued,
// the cursor follows the pointer, changes are presented.
void host_wait(void*, uint16_t ms) {
    Uint64 end = SDL_GetTicks64() + ms;
    pump();
    for (Uint64 now = SDL_GetTicks64(); now < end; now = SDL_GetTicks64()) {
        idle_step(INT64_MAX, (int)(end - now), false);
    }
    present();
}

// Nothing but a key ends this wait, so it waits for input alone.
void host_wait_for_key(void*) {
    pump();
    while (!keyboard_waiting()) {
        idle_step(INT64_MAX, -1, false);
    }
}

void host_tone_start(void*, uint16_t hz) {
    audio_tone_start(hz);
}

void host_tone_stop(void*) {
    audio_tone_stop();
}

const platform_host SDL_HOST = {&the_host, host_poll, host_read_clock, host_tone_start,
                                host_tone_stop, host_wait, host_wait_for_key};


// True when SDL_VIDEODRIVER names the driver: only then may the window be an invisible one.
bool user_chose_driver(const char* driver) {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    size_t length = std::strlen(driver);
    for (const char* p = asked; p && *p;) {
        const char* end = std::strchr(p, ',');
        size_t n = end ? (size_t)(end - p) : std::strlen(p);
        if (n == length && strncasecmp(p, driver, n) == 0) {
            return true;
        }
        p = end ? end + 1 : nullptr;
    }
    return false;
}

// SDL_Init probes the displays it may use; without a Wayland session libwayland says so on
// standard error in a line of its own, which is noise where X11 or nothing is found: the probe
// runs with standard error aside, and the host says what matters itself.
int init_video_quietly() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    int saved = -1;
    if (!runtime || !*runtime) {
        std::fflush(stderr);
        saved = dup(2);
        FILE* null = std::fopen("/dev/null", "w");
        if (null) {
            dup2(fileno(null), 2);
            std::fclose(null);
        }
    }
    int status = SDL_Init(SDL_INIT_VIDEO);
    if (saved >= 0) {
        dup2(saved, 2);
        close(saved);
    }
    return status;
}

// A variable set for SDL_Init's own probing only, and put back as it was right after: nothing
// the program starts or shows later sees it.
struct probe_variable {
    const char* name;
    char* before;  // the value it had, or null when it was not set
    bool changed;
};

void set_for_probe(probe_variable* variable, const char* value) {
    const char* before = std::getenv(variable->name);
    variable->before = before ? strdup(before) : nullptr;
    variable->changed = setenv(variable->name, value, 1) == 0;
}

void put_back(probe_variable* variable) {
    if (variable->changed) {
        if (variable->before) {
            setenv(variable->name, variable->before, 1);
        } else {
            unsetenv(variable->name);
        }
    }
    std::free(variable->before);
    variable->before = nullptr;
    variable->changed = false;
}

// No session bus to be found where libdbus looks for one: the address named, else the
// desktop's per-user bus in XDG_RUNTIME_DIR.
bool no_session_bus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) {
        return false;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) {
        return true;
    }
    char path[4096];
    struct stat info;
    std::snprintf(path, sizeof path, "%s/bus", runtime);
    return stat(path, &info) != 0 || !S_ISSOCK(info.st_mode);
}

// True when a backend made ready for its display, which SDL is about to try first. Only X11's
// backend has such a display (SDL tries X11 first, and only where one is named).
bool video_start_hooks_before(const char* driver_wanted) {
    const display_backend* const built[] = {x11_backend(), wayland_backend(), sdl_backend()};
    bool x11_first = false;
    for (const display_backend* b : built) {
        if (b && b->before_video_start && b->before_video_start(driver_wanted)) {
            x11_first |= std::strcmp(b->name, "x11") == 0;
        }
    }
    return x11_first;
}

void video_start_hooks_after(const char* driver_chosen) {
    const display_backend* const built[] = {x11_backend(), wayland_backend(), sdl_backend()};
    for (const display_backend* b : built) {
        if (b && b->after_video_start) {
            b->after_video_start(driver_chosen);
        }
    }
}

}  // namespace

bool sdl_video_open(const char* driver_wanted, const char** driver_chosen, char* why, size_t why_size) {
    *driver_chosen = "";
    if (driver_wanted && *driver_wanted) {
        // Over SDL_VIDEODRIVER too: the command line has the last word.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver_wanted, SDL_HINT_OVERRIDE);
    }
    // The program takes ASCII characters only, so Xlib's compose table for the locale
    // (milliseconds to load at start under a UTF-8 locale) is not needed; a file the user names
    // still counts. Only for X11: xkbcommon, which reads the same variable on Wayland, would
    // complain.
    bool x11_first = video_start_hooks_before(driver_wanted);
    bool compose_off = x11_first && !std::getenv("XCOMPOSEFILE");
    if (compose_off) {
        setenv("XCOMPOSEFILE", "/dev/null", 1);
    }
    // For the same reason no input method: SDL_Init looks on the session bus for one (Fcitx where
    // XMODIFIERS or SDL_IM_MODULE names it, else IBus) and, where one runs, sets up a context
    // with it through several calls, after which every key would pass through it, one call each.
    // Any module name but fcitx sends SDL to IBus; SDL reads IBUS_ADDRESS as the name of the file
    // that holds IBus's address, and /dev/null holds none.
    probe_variable input_module = {"SDL_IM_MODULE", nullptr, false};
    set_for_probe(&input_module, "none");
    probe_variable input_method = {"IBUS_ADDRESS", nullptr, false};
    set_for_probe(&input_method, "/dev/null");
    // Without a session bus libdbus would start one for SDL (dbus-launch: a fork, and a daemon
    // left running) only for SDL to look for the input method on it; an address of no transport
    // makes SDL do without, at once. Where a bus is found, SDL keeps it (and the system bus, which
    // lends the sound thread its priority).
    probe_variable session_bus = {"DBUS_SESSION_BUS_ADDRESS", nullptr, false};
    if (no_session_bus()) {
        set_for_probe(&session_bus, "disabled:");
    }
    int init_status = init_video_quietly();
    put_back(&session_bus);
    put_back(&input_method);
    put_back(&input_module);
    if (init_status != 0) {
        std::snprintf(why, why_size, "%s", SDL_GetError());
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    driver = driver ? driver : "";
    bool x11 = std::strcmp(driver, "x11") == 0;
    video_start_hooks_after(driver);
    if (compose_off && !x11) {
        unsetenv("XCOMPOSEFILE");
    }
    // SDL falls back to drivers that show nothing; a window there is only wanted when asked for.
    if ((std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) && !user_chose_driver(driver)) {
        std::snprintf(why, why_size, "SDL found only its %s driver, which shows nothing", driver);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // On X11 SDL's window surface must not go through a GPU context (no GL library, one thread);
    // on Wayland SDL has no other surface, so the hint is set only here, before any surface.
    if (x11) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    *driver_chosen = driver;
    return true;
}

void sdl_video_close() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool window_host_open(const host_options& options) {
    // A desktop clock leaves the screensaver to the desktop, and lets the compositor do its work.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, "Orvantilex");
    presenter_init(&host->screen);
    host->pacing = pacing_start(HUNDREDTH_US, true);
    window_input_configure(host, options);
    host->drift = options.drift;
    if (!display_open(host, options)) {
        SDL_Quit();
        return false;
    }
    SDL_StartTextInput();
    host_time_zone_init();
    return true;
}

const platform_host* window_platform_host() {
    return &SDL_HOST;
}

void input_configure(const host_options&) {
    // Taken when the host opens (window_input_configure), with the rest of the options.
}

void window_close() {
    if (host->backend) {
        host->backend->close(host);
        host->backend = nullptr;
    }
}

void window_host_close() {
    bool audio_closed = audio_close();
    window_close();
    if (audio_closed) {
        SDL_Quit();  // with the output stuck, SDL's audio clean-up would wait for it for ever
    }
}

// What every backend's present starts with.
bool window_take_changes(window_host* h, bool* palette) {
    uint8_t dirty[VGA_TILES_Y][VGA_TILES_X];
    bool changed = vga_take_dirty(dirty);
    if (changed) {
        presenter_add_tiles(&h->screen, dirty);
    }
    bool palette_changed = vga_palette_serial() != h->palette_seen;
    if (palette_changed) {
        h->palette_seen = vga_palette_serial();
        changed = true;
    }
    if (palette) {
        *palette = palette_changed;
    }
    return changed;
}

presenter_cursor window_cursor(const window_host* h) {
    presenter_cursor cursor = {mouse_cursor_shown() && !h->foreign && !h->pointer_unseen, 0, 0};
    mouse_cursor_position(&cursor.x, &cursor.y);
    return cursor;
}

bool window_present_due(window_host* h, presenter_input* input) {
    window_take_changes(h);
    if (h->hidden) {
        return false;
    }
    if (h->drift) {
        drift_offset offset = drift_at(civil_floor_div(wall_us(), SECOND_US));
        presenter_set_offset(&h->screen, offset.dx, offset.dy);
    }
    // The cursor is sampled now, so it shows what the driver's counter says at this moment.
    presenter_cursor cursor = window_cursor(h);
    if (!presenter_wants_frame(&h->screen, cursor)) {
        return false;
    }
    *input = presenter_input{vga_slots(), vga_palette_serial(), vga_slot_colours_8bit, cursor};
    return true;
}

void window_set_hidden(window_host* h, bool hidden) {
    if (h->hidden && !hidden) {
        presenter_mark_all(&h->screen);  // what it showed is gone or stale: all of it again
        // Hidden, the host woke for the seconds only, so no step of the program's is expected any
        // more: one is looked for again, and a running pulse is found and followed as before.
        pacing_shown(&h->pacing, wall_us());
    }
    h->hidden = hidden;
}

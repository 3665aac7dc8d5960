// Which display the window goes to, decided here and nowhere else. Wayland comes first where a
// session offers it (what keeps HiDPI sharp where DISPLAY is set too, for XWayland), when this
// build has the native Wayland backend; then SDL's own choice, which takes X11 first. What was
// asked for (--display, else SDL_VIDEODRIVER) is kept to; where nothing was, a Wayland display
// that cannot be had leaves the window to X11. When no window can be opened, one line says what
// was asked or tried, and what is missing.
#include "host/window/display_choice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/window/answer_watch.h"

namespace {

constexpr size_t WHY_SIZE = 512;

// What the user asked for, and where: the command line first, then the first of SDL's drivers named.
struct display_request {
    char driver[32];
    char asked_by[96];  // "--display x11", "SDL_VIDEODRIVER=x11"; "" when nothing was asked
    bool x11_next;      // SDL_VIDEODRIVER goes on to x11 after the driver asked ("wayland,x11")
};

display_request read_request(const host_options& options) {
    display_request request = {};
    const char* forced = options.display && *options.display ? options.display : nullptr;
    if (forced) {
        std::snprintf(request.driver, sizeof request.driver, "%s", forced);
        std::snprintf(request.asked_by, sizeof request.asked_by, "--display %s", forced);
        return request;
    }
    sdl_driver_named(request.driver, sizeof request.driver);
    if (*request.driver) {
        sdl_driver_asked(request.asked_by, sizeof request.asked_by, &request.x11_next);
    }
    return request;
}

const char* variable(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// How a line names the display a driver goes to: `the X display ":1"`; with nothing named, the
// bare kind (`the X display`), or for Wayland the socket libwayland falls back to.
void describe(const char* driver, bool fallback_socket, char* text, size_t size) {
    if (std::strcmp(driver, "x11") == 0) {
        const char* x = variable("DISPLAY");
        std::snprintf(text, size, x ? "the X display \"%s\"" : "the X display", x);
    } else if (std::strcmp(driver, "wayland") == 0) {
        const char* wayland = variable("WAYLAND_DISPLAY");
        if (wayland || fallback_socket) {
            std::snprintf(text, size, "the Wayland display \"%s\"", wayland ? wayland : "wayland-0");
        } else {
            std::snprintf(text, size, "the Wayland display");
        }
    } else {
        std::snprintf(text, size, "the %s display", driver);
    }
}

// What is missing for a driver whose display could not be connected to.
void missing(const char* driver, const char* why, char* text, size_t size) {
    if (std::strcmp(driver, "x11") == 0) {
        std::snprintf(text, size, "%s", variable("DISPLAY") ? "cannot connect to it" : "DISPLAY is not set");
    } else if (std::strcmp(driver, "wayland") == 0 && !variable("WAYLAND_DISPLAY")) {
        std::snprintf(text, size, "WAYLAND_DISPLAY is not set%s%s", why && *why ? ", and " : "", why ? why : "");
    } else {
        std::snprintf(text, size, "%s", why && *why ? why : "cannot connect to it");
    }
}

// One line for what was asked for and could not be had.
void say_asked_failed(const display_request& request, const char* why, bool connecting) {
    char display[256];
    char reason[WHY_SIZE + 64];
    describe(request.driver, true, display, sizeof display);
    if (connecting) {
        missing(request.driver, why, reason, sizeof reason);
    } else {
        std::snprintf(reason, sizeof reason, "%s", why);
    }
    std::fprintf(stderr, "orvantilex: cannot open a window on %s, as %s asks: %s\n", display, request.asked_by, reason);
}

// One line for a choice left to the program, each display tried with what it lacked.
void say_none_found(const char* first, const char* first_why, const char* second, const char* second_why) {
    char tried[2][256];
    char reason[2][WHY_SIZE + 64];
    describe(first, false, tried[0], sizeof tried[0]);
    describe(second, false, tried[1], sizeof tried[1]);
    missing(first, first_why, reason[0], sizeof reason[0]);
    missing(second, second_why, reason[1], sizeof reason[1]);
    std::fprintf(stderr, "orvantilex: no display to show the window on (tried %s: %s; %s: %s)\n", tried[0], reason[0],
                 tried[1], reason[1]);
}

bool open_with(window_host* host, const display_backend* backend, const host_options& options, char* why,
               size_t why_size) {
    host->backend = backend;
    if (backend->open(host, options, why, why_size)) {
        return true;
    }
    backend->close(host);
    host->backend = nullptr;
    return false;
}

// Wayland through the native backend. True when the window is open; *give_up when a line has been
// said and nothing else is to be tried.
bool open_native_wayland(window_host* host, const host_options& options, const display_request& request,
                         char* why, size_t why_size, bool* give_up) {
    char display[256];
    describe("wayland", true, display, sizeof display);
    // A compositor that takes the connection and never answers ends the program from the watch,
    // X11 or not: it is hung, not missing, and an X display beside it is most often its own.
    answer_watch watch(display);
    bool opened = open_with(host, wayland_backend(), options, why, why_size);
    watch.end();
    if (opened) {
        return true;
    }
    bool asked = std::strcmp(request.driver, "wayland") == 0;
    bool x11_there = variable("DISPLAY") && (!asked || request.x11_next);
    // SDL's Wayland would meet the same compositor: X11 is all there is left to try.
    if (!x11_there) {
        if (asked) {
            say_asked_failed(request, why, true);
        } else {
            say_none_found("wayland", why, "x11", nullptr);
        }
        *give_up = true;
    }
    return false;
}

}  // namespace

bool display_open(window_host* host, const host_options& options) {
    char why[WHY_SIZE] = "";
    display_request request = read_request(options);
    bool want_wayland =
        *request.driver ? std::strcmp(request.driver, "wayland") == 0 : variable("WAYLAND_DISPLAY") != nullptr;
    // Screensaver mode draws into an X11 window (the root, or the screensaver's): with Wayland alone
    // there is none, which is a mistake in how the program was started, said as one.
    bool x11_there = options.display && *options.display ? std::strcmp(options.display, "x11") == 0
                                                         : variable("DISPLAY") != nullptr;
    if ((options.root_window || options.foreign_window) && want_wayland && !x11_there) {
        std::fprintf(stderr, "orvantilex: screensaver mode (--root) draws into an X11 window, and this session has "
                             "only Wayland\n");
        std::exit(2);
    }
    // Set when the native Wayland window could not be had and X11 is tried in its place.
    char wayland_why[WHY_SIZE] = "";
    const char* forced = options.display && *options.display ? options.display : nullptr;
    if (want_wayland && wayland_backend()) {
        bool give_up = false;
        if (open_native_wayland(host, options, request, why, sizeof why, &give_up)) {
            return true;
        }
        if (give_up) {
            return false;
        }
        std::snprintf(wayland_why, sizeof wayland_why, "%s", why);
        forced = "x11";
    }
    // The display SDL goes to first: what is forced, else SDL_VIDEODRIVER's first, else X11 where
    // one is named (SDL's order), else Wayland.
    const char* first = forced ? forced : *request.driver ? request.driver : variable("DISPLAY") ? "x11" : "wayland";
    char display[256];
    describe(first, std::strcmp(first, "wayland") == 0, display, sizeof display);
    answer_watch watch(display);
    const char* driver = "";
    bool started = sdl_video_open(forced, &driver, why, sizeof why);
    bool opened = false;
    if (started) {
        const display_backend* backend =
            std::strcmp(driver, "x11") == 0 && x11_backend() ? x11_backend() : sdl_backend();
        opened = open_with(host, backend, options, why, sizeof why);
    }
    watch.end();
    if (opened) {
        if (*wayland_why) {
            describe("wayland", true, display, sizeof display);
            std::fprintf(stderr, "orvantilex: %s: %s; the window is on X11 instead\n", display, wayland_why);
        }
        return true;
    }
    if (started) {
        // SDL has the display, and the window could not be made on it.
        describe(driver, true, display, sizeof display);
        std::fprintf(stderr, "orvantilex: cannot open a window on %s: %s\n", display, why);
        sdl_video_close();
    } else if (*wayland_why) {
        say_none_found("wayland", wayland_why, "x11", nullptr);
    } else if (*request.driver) {
        say_asked_failed(request, why, true);
    } else {
        say_none_found("x11", nullptr, "wayland", nullptr);
    }
    return false;
}

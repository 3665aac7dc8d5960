#include "host/core/display_plan.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

namespace {

const char* set(const char* text) {
    return text && *text ? text : nullptr;
}

// How a line names the display a driver goes to: `the X display ":1"`; with nothing named, the
// bare kind (`the X display`), or for Wayland the socket libwayland falls back to.
void describe(const display_inputs& in, const char* driver, bool fallback_socket, char* text, size_t size) {
    if (std::strcmp(driver, "x11") == 0) {
        const char* x = set(in.x_display);
        if (x) {
            std::snprintf(text, size, "the X display \"%s\"", x);
        } else {
            std::snprintf(text, size, "the X display");
        }
    } else if (std::strcmp(driver, "wayland") == 0) {
        const char* wayland = set(in.wayland_display);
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
void missing(const display_inputs& in, const char* driver, const char* why, char* text, size_t size) {
    if (std::strcmp(driver, "x11") == 0) {
        std::snprintf(text, size, "%s", set(in.x_display) ? "cannot connect to it" : "DISPLAY is not set");
    } else if (std::strcmp(driver, "wayland") == 0 && !set(in.wayland_display)) {
        std::snprintf(text, size, "WAYLAND_DISPLAY is not set%s%s", why && *why ? ", and " : "", why ? why : "");
    } else {
        std::snprintf(text, size, "%s", why && *why ? why : "cannot connect to it");
    }
}

// One line for what was asked for and could not be had.
void asked_failed(const display_plan& plan, const display_inputs& in, const char* why, char* line, size_t size) {
    char display[DISPLAY_NAME_SIZE];
    char reason[DISPLAY_LINE_SIZE / 2];
    describe(in, plan.driver, true, display, sizeof display);
    missing(in, plan.driver, why, reason, sizeof reason);
    std::snprintf(line, size, "cannot open a window on %s, as %s asks: %s", display, plan.asked_by, reason);
}

// One line for a choice left to the program, each display tried with what it lacked.
void none_found(const display_inputs& in, const char* first, const char* first_why, const char* second,
                const char* second_why, char* line, size_t size) {
    char tried[2][DISPLAY_NAME_SIZE];
    char reason[2][DISPLAY_LINE_SIZE / 4];
    describe(in, first, false, tried[0], sizeof tried[0]);
    describe(in, second, false, tried[1], sizeof tried[1]);
    missing(in, first, first_why, reason[0], sizeof reason[0]);
    missing(in, second, second_why, reason[1], sizeof reason[1]);
    std::snprintf(line, size, "no display to show the window on (tried %s: %s; %s: %s)", tried[0], reason[0], tried[1],
                  reason[1]);
}

// The first driver SDL's variable names ("x11,wayland": x11), in lower case.
void first_driver(const char* list, char* name, size_t size) {
    size_t n = std::strcspn(list, ",");
    n = n < size - 1 ? n : size - 1;
    for (size_t i = 0; i < n; i++) {
        name[i] = (char)(list[i] >= 'A' && list[i] <= 'Z' ? list[i] - 'A' + 'a' : list[i]);
    }
    name[n] = 0;
}

// Whether the list goes on to x11 after its first driver.
bool x11_after_first(const char* list) {
    bool x11 = false;
    for (const char* next = std::strchr(list, ','); next; next = std::strchr(next + 1, ',')) {
        x11 |= strncasecmp(next + 1, "x11", 3) == 0 && (next[4] == ',' || next[4] == 0);
    }
    return x11;
}

bool native_x11_after(const display_plan& plan, const display_inputs& in) {
    bool asked = std::strcmp(plan.driver, "wayland") == 0;
    // SDL's Wayland would meet the same compositor: X11 is all there is left to try.
    return set(in.x_display) && (!asked || plan.x11_next);
}

}  // namespace

display_plan plan_display(const display_inputs& in) {
    display_plan plan;
    const char* forced = set(in.option);
    if (forced) {
        std::snprintf(plan.driver, sizeof plan.driver, "%s", forced);
        std::snprintf(plan.asked_by, sizeof plan.asked_by, "--display %s", forced);
    } else if (set(in.sdl_videodriver)) {
        first_driver(in.sdl_videodriver, plan.driver, sizeof plan.driver);
        if (*plan.driver) {
            std::snprintf(plan.asked_by, sizeof plan.asked_by, "SDL_VIDEODRIVER=%s", in.sdl_videodriver);
            plan.x11_next = x11_after_first(in.sdl_videodriver);
        }
    }
    bool want_wayland = *plan.driver ? std::strcmp(plan.driver, "wayland") == 0 : set(in.wayland_display) != nullptr;
    // Screensaver mode draws into an X11 window (the root, or the screensaver's): with Wayland alone
    // there is none, which is a mistake in how the program was started, said as one.
    bool x11_there = forced ? std::strcmp(forced, "x11") == 0 : set(in.x_display) != nullptr;
    if (in.screensaver && want_wayland && !x11_there) {
        plan.refused = true;
        std::snprintf(plan.line, sizeof plan.line,
                      "screensaver mode (--root) draws into an X11 window, and this session has only Wayland");
        return plan;
    }
    if (want_wayland && in.native_wayland) {
        display_step& step = plan.steps[plan.count++];
        step.kind = display_step_kind::native_wayland;
        step.sdl_driver[0] = 0;
        describe(in, "wayland", true, step.watched, sizeof step.watched);
        if (!native_x11_after(plan, in)) {
            return plan;
        }
        forced = "x11";
    }
    display_step& step = plan.steps[plan.count++];
    step.kind = display_step_kind::sdl;
    std::snprintf(step.sdl_driver, sizeof step.sdl_driver, "%s", forced ? forced : "");
    // The display SDL goes to first: what is forced, else SDL_VIDEODRIVER's first, else X11 where
    // one is named (SDL's order), else Wayland.
    const char* first = forced ? forced : *plan.driver ? plan.driver : set(in.x_display) ? "x11" : "wayland";
    describe(in, first, std::strcmp(first, "wayland") == 0, step.watched, sizeof step.watched);
    return plan;
}

void display_line(const display_plan& plan, const display_inputs& in, const display_attempts& a, char* line,
                  size_t size) {
    line[0] = 0;
    if (plan.refused) {
        std::snprintf(line, size, "%s", plan.line);
        return;
    }
    if (a.native_opened) {
        return;
    }
    bool wayland_failed = a.native_tried;
    if (wayland_failed && !a.sdl_tried) {
        if (std::strcmp(plan.driver, "wayland") == 0) {
            asked_failed(plan, in, a.native_why, line, size);
        } else {
            none_found(in, "wayland", a.native_why, "x11", nullptr, line, size);
        }
        return;
    }
    char display[DISPLAY_NAME_SIZE];
    if (a.sdl_opened) {
        if (wayland_failed) {
            describe(in, "wayland", true, display, sizeof display);
            std::snprintf(line, size, "%s: %s; the window is on X11 instead", display,
                          a.native_why ? a.native_why : "");
        }
        return;
    }
    if (a.sdl_started) {
        // SDL has the display, and the window could not be made on it.
        describe(in, a.sdl_driver ? a.sdl_driver : "", true, display, sizeof display);
        std::snprintf(line, size, "cannot open a window on %s: %s", display, a.sdl_why ? a.sdl_why : "");
    } else if (wayland_failed) {
        none_found(in, "wayland", a.native_why, "x11", nullptr, line, size);
    } else if (*plan.driver) {
        asked_failed(plan, in, a.sdl_why, line, size);
    } else {
        none_found(in, "x11", nullptr, "wayland", nullptr, line, size);
    }
}

display_sdl_backend display_backend_for(const char* sdl_driver, bool x11_backend) {
    return sdl_driver && std::strcmp(sdl_driver, "x11") == 0 && x11_backend ? display_sdl_backend::x11
                                                                            : display_sdl_backend::sdl;
}

// Which display the window goes to, decided here and nowhere else. Wayland comes first where a
// session offers it (what keeps HiDPI sharp where DISPLAY is set too, for XWayland), when this
// build has the native Wayland backend; then SDL's own choice, which takes X11 first.
#include "host/display_choice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool open_with(window_host* host, const display_backend* backend, const sdl_host_options& options, char* why,
               size_t why_size) {
    host->backend = backend;
    if (backend->open(host, options, why, why_size)) {
        return true;
    }
    backend->close(host);
    host->backend = nullptr;
    return false;
}

}  // namespace

bool display_open(window_host* host, const sdl_host_options& options) {
    char why[512] = "";
    char env_driver[32];
    sdl_driver_named(env_driver, sizeof env_driver);
    const char* forced = options.display && *options.display ? options.display : nullptr;
    const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
    bool want_wayland = forced ? std::strcmp(forced, "wayland") == 0
                               : *env_driver ? std::strcmp(env_driver, "wayland") == 0
                                             : wayland_display && *wayland_display;
    // Screensaver mode draws into an X11 window (the root, or the screensaver's): with Wayland alone
    // there is none, which is a mistake in how the program was started, said as one.
    const char* x_display = std::getenv("DISPLAY");
    bool x11_there = forced ? std::strcmp(forced, "x11") == 0 : x_display && *x_display;
    if ((options.root_window || options.foreign_window) && want_wayland && !x11_there) {
        std::fprintf(stderr, "orvantilex: screensaver mode (--root) draws into an X11 window, and this session has "
                             "only Wayland\n");
        std::exit(2);
    }
    const display_backend* native = wayland_backend();
    if (want_wayland && native) {
        if (open_with(host, native, options, why, sizeof why)) {
            return true;
        }
        if (forced) {
            say_cannot_open("Wayland", why);
            return false;
        }
        // Said once, then X11 where there is an X display (SDL's Wayland would meet the same
        // compositor); with none, that is the end.
        if (!x11_there) {
            say_cannot_open("Wayland", why);
            return false;
        }
        std::fprintf(stderr, "orvantilex: %s; trying X11\n", why);
        forced = "x11";
    }
    const char* driver = "";
    if (!sdl_video_open(forced, &driver)) {
        return false;
    }
    const display_backend* backend = std::strcmp(driver, "x11") == 0 && x11_backend() ? x11_backend() : sdl_backend();
    if (open_with(host, backend, options, why, sizeof why)) {
        return true;
    }
    say_cannot_open(driver, why);
    sdl_video_close();
    return false;
}

// Screensaver mode: the clock drawn into a window someone else made, as screensaver programs hand
// them out (the root window, or the window of --window-id / XSCREENSAVER_WINDOW). The window stays
// its owner's: it is neither mapped, sized nor destroyed here, and the picture fills it at the
// largest whole factor, centred on black, as in a window of our own.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>

#include <X11/Xlib.h>

#include "host/window/window_host.h"
#include "host/window/x11/x11_present.h"

namespace {

// A request that meets an error returns 0 from its reply, so the error itself needs no note.
int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

// Whether the window exists, asked on a connection of our own, so that a wrong id is a message
// and not an X error inside SDL's connection.
bool window_exists(Window window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return false;
    }
    XErrorHandler previous = XSetErrorHandler(ignore_x_error);
    XWindowAttributes attributes;
    Status got = XGetWindowAttributes(display, window, &attributes);
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return got != 0;
}

}  // namespace

SDL_Window* x11_screensaver_window_open(const host_options& options) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) {
        SDL_SetError("screensaver mode needs an X11 display (the video driver is %s)", driver ? driver : "none");
        return nullptr;
    }
    uint64_t id = options.foreign_window;
    if (options.root_window) {
        Display* display = XOpenDisplay(nullptr);
        if (!display) {
            SDL_SetError("cannot open the display to find its root window");
            return nullptr;
        }
        id = DefaultRootWindow(display);
        XCloseDisplay(display);
    } else if (!window_exists((Window)id)) {
        SDL_SetError("there is no window 0x%" SDL_PRIx64 " on the display", id);
        return nullptr;
    }
    SDL_Window* window = SDL_CreateWindowFrom((const void*)(uintptr_t)id);
    if (!window) {
        return nullptr;  // SDL says why
    }
    // SDL listens to no events on a window it did not make; its exposures and size changes are
    // what the picture needs (input is ignored in this mode anyway).
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) {
            XSelectInput(info.info.x11.display, info.info.x11.window,
                         attributes.your_event_mask | ExposureMask | StructureNotifyMask);
            XFlush(info.info.x11.display);
        }
    }
    return window;
}

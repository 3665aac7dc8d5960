// A root window that spans several monitors: one whole picture on each, never one across the seam.
// The monitors are the X server's Xinerama heads, which a server with RandR 1.5 gives from its
// RandR monitors and a server with real Xinerama from its screens.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#ifdef ORV_HAVE_XINERAMA
#include <X11/extensions/Xinerama.h>
#endif

#include "host/window/x11/x11_present.h"

int x11_monitor_views(SDL_Window* window, presenter_rect* areas, int most) {
#ifdef ORV_HAVE_XINERAMA
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return 0;
    }
    Display* display = info.info.x11.display;
    Window xwindow = info.info.x11.window;
    XWindowAttributes attributes;
    int event_base = 0, error_base = 0;
    if (!XGetWindowAttributes(display, xwindow, &attributes) || attributes.root != xwindow ||
        !XineramaQueryExtension(display, &event_base, &error_base)) {
        return 0;  // a window of someone else's is one picture, wherever it is
    }
    int count = 0;
    XineramaScreenInfo* screens = XineramaQueryScreens(display, &count);
    if (!screens) {
        return 0;
    }
    presenter_rect heads[64];
    int n = count < 64 ? count : 64;
    for (int i = 0; i < n; i++) {
        heads[i] = presenter_rect{screens[i].x_org, screens[i].y_org, screens[i].width, screens[i].height};
    }
    XFree(screens);
    return presenter_monitor_views(heads, n, areas, most);
#else
    (void)window;
    (void)areas;
    (void)most;
    return 0;
#endif
}

// The window host's X11 side (see sdl_x11.h). Built only where X11 is; sdl_x11_none.cpp stands in
// elsewhere.
#include "host/sdl_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>

namespace {

XErrorHandler previous_x_error = nullptr;
bool filtering = false;

// SDL ends its wait for events by sending a message to the window from a second connection of
// its own. When a key ends the program during such a wait, the server may take that message only
// after the window is destroyed, and the BadWindow that comes back is read while SDL closes the
// connection, where Xlib's default handler would end the program with status 1. Nothing is lost
// by such a message going nowhere; every other error goes to the previous handler as before.
int x_error(Display* display, XErrorEvent* error) {
    if (error->request_code == X_SendEvent && error->error_code == BadWindow) {
        return 0;
    }
    return previous_x_error ? previous_x_error(display, error) : 0;
}

bool wm_info(SDL_Window* window, Display** display, Window* xwindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    *display = info.info.x11.display;
    *xwindow = info.info.x11.window;
    return true;
}

bool has_wm_state(Display* display, Window xwindow) {
    Atom wm_state = XInternAtom(display, "WM_STATE", True);
    if (wm_state == None) {
        return false;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, xwindow, wm_state, 0, 2, False, wm_state, &type, &format, &count, &after, &data);
    if (data) {
        XFree(data);
    }
    return type == wm_state;
}

Display* present_display = nullptr;
Window present_window = 0;
GC present_gc = nullptr;
XImage image;  // a header only: its data points at the caller's pixels for one call

}  // namespace

bool x11_filter_errors_before_init() {
    // SDL tries X11 first, and only where a display is named; SDL_VIDEODRIVER may name another.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const char* display = std::getenv("DISPLAY");
    if ((driver && *driver && std::strncmp(driver, "x11", 3) != 0) || !display || !*display) {
        return false;
    }
    // Before SDL's own: SDL passes on what it does not handle to the handler it found, and puts
    // that one back before it closes its connections.
    previous_x_error = XSetErrorHandler(x_error);
    filtering = true;
    return true;
}

void x11_filter_errors_after_init(bool driver_is_x11) {
    if (filtering && !driver_is_x11) {
        XSetErrorHandler(previous_x_error);
        filtering = false;
    }
}

// SDL would map the window and then wait for the server to say it is mapped, for as long as that
// takes; a window manager that is still starting can drop the request (one was seen to), and the
// program would hang before its first frame. The window is created hidden and mapped here without
// waiting, and asked again every second until it shows or a window manager has taken it (one that
// starts it minimized has had its say).
bool x11_ask_to_map(SDL_Window* window, bool* managed) {
    Display* display;
    Window xwindow;
    if (!wm_info(window, &display, &xwindow)) {
        return false;
    }
    *managed = has_wm_state(display, xwindow);
    if (!*managed) {
        XMapRaised(display, xwindow);
        XFlush(display);
    }
    return true;
}

bool x11_take_focus(SDL_Window* window) {
    Display* display;
    Window xwindow;
    if (!wm_info(window, &display, &xwindow)) {
        return false;
    }
    Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    if (has_wm_state(display, xwindow)) {
        // A window manager decides about focus: ask it, as an application (source 1).
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = xwindow;
        event.xclient.message_type = active;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
    } else {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, xwindow, &attributes) && attributes.map_state == IsViewable) {
            XSetInputFocus(display, xwindow, RevertToParent, CurrentTime);
        }
    }
    XFlush(display);
    return true;
}

bool x11_present_open(SDL_Window* window) {
    x11_present_close();
    Display* display;
    Window xwindow;
    if (!wm_info(window, &display, &xwindow)) {
        return false;
    }
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, xwindow, &attributes) || !attributes.visual) {
        return false;
    }
    Visual* visual = attributes.visual;
    if ((attributes.depth != 24 && attributes.depth != 32) || visual->red_mask != 0xFF0000 ||
        visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) {
        return false;
    }
    // The server must take 32 bits a pixel for this depth, or every put would be converted.
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    bool thirty_two = false;
    for (int i = 0; i < count; i++) {
        thirty_two |= formats[i].depth == attributes.depth && formats[i].bits_per_pixel == 32;
    }
    if (formats) {
        XFree(formats);
    }
    if (!thirty_two) {
        return false;
    }
    std::memset(&image, 0, sizeof image);
    image.format = ZPixmap;
    image.byte_order = LSBFirst;  // the pixels are native words on a little-endian host
    image.bitmap_unit = 32;
    image.bitmap_bit_order = LSBFirst;
    image.bitmap_pad = 32;
    image.depth = attributes.depth;
    image.bits_per_pixel = 32;
    image.red_mask = visual->red_mask;
    image.green_mask = visual->green_mask;
    image.blue_mask = visual->blue_mask;
    image.width = 1;
    image.height = 1;
    image.bytes_per_line = 4;
    if (!XInitImage(&image)) {
        return false;
    }
    present_gc = XCreateGC(display, xwindow, 0, nullptr);
    if (!present_gc) {
        return false;
    }
    XSetForeground(display, present_gc, 0);
    XSetGraphicsExposures(display, present_gc, False);
    present_display = display;
    present_window = xwindow;
    return true;
}

void x11_present_close() {
    if (present_gc) {
        XFreeGC(present_display, present_gc);
        present_gc = nullptr;
    }
    present_display = nullptr;
    present_window = 0;
}

// Plain XPutImage, no shared memory: Xlib copies the pixels into its output buffer or writes them
// to the connection before it returns, so no reply need be awaited before the buffer is used
// again, and no window-sized segment is kept.
void x11_put(const uint32_t* pixels, int stride, int x, int y, int w, int h) {
    if (!present_gc || w <= 0 || h <= 0) {
        return;
    }
    image.width = w;
    image.height = h;
    image.bytes_per_line = stride * 4;
    image.data = (char*)pixels;
    XPutImage(present_display, present_window, present_gc, &image, 0, 0, x, y, (unsigned)w, (unsigned)h);
    image.data = nullptr;
}

void x11_fill_black(int x, int y, int w, int h) {
    if (present_gc && w > 0 && h > 0) {
        XFillRectangle(present_display, present_window, present_gc, x, y, (unsigned)w, (unsigned)h);
    }
}

void x11_flush() {
    if (present_display) {
        XFlush(present_display);
    }
}

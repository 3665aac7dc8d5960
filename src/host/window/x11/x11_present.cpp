// The X11 backend's own X11 side (see x11_present.h). Built only where X11 is.
#include "host/window/x11/x11_present.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <cstddef>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/window/speaker_stop.h"

namespace {

// Xlib's error handler is the process's and is handed no context: its state is this one object.
struct x11_error_filter {
    XErrorHandler previous_x_error = nullptr;
    bool filtering = false;
    Window gone_window = None;
};
x11_error_filter error_filter;

// SDL ends its wait for events by sending a message to the window from a second connection of
// its own. When a key ends the program during such a wait, the server may take that message only
// after the window is destroyed, and the BadWindow that comes back is read while SDL closes the
// connection, where Xlib's default handler would end the program with status 1. Nothing is lost
// by such a message going nowhere; every other error goes to the previous handler as before.
//
// A screensaver's window destroyed by its owner is gone for every request still under way, and
// for SDL's own when it lets go of the window: errors about it mean nothing either (gone_window).

int x_error(Display* display, XErrorEvent* error) {
    if (error->request_code == X_SendEvent && error->error_code == BadWindow) {
        return 0;
    }
    if (error_filter.gone_window != None && error->resourceid == error_filter.gone_window) {
        return 0;
    }
    return error_filter.previous_x_error ? error_filter.previous_x_error(display, error) : 0;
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

}  // namespace

// The presenting state, the X11 backend's to own.
struct x11_pixels {
    // SDL's connection: its events are waited for here.
    Display* display;
    // The pixels go over a connection of their own that asks for no events, so that writing them
    // never reads anything the event connection would have to hear of, and a wake-up by the
    // timer costs that connection nothing: no flush, no read.
    xcb_connection_t* connection;
    xcb_window_t window;
    xcb_gcontext_t gc;
    uint8_t depth;
    uint32_t foreground;
    uint32_t longest_request;  // bytes
    // The request number of SDL's connection when its output was last flushed and its input read.
    unsigned long drained_at;
};

namespace {

static_assert(sizeof(fill_rect) == sizeof(xcb_rectangle_t) && offsetof(fill_rect, width) == offsetof(xcb_rectangle_t, width),
              "fill_rect is sent as it is");

void set_foreground(x11_pixels* p, uint32_t colour) {
    if (colour != p->foreground) {
        xcb_change_gc(p->connection, p->gc, XCB_GC_FOREGROUND, &colour);
        p->foreground = colour;
    }
}

// The window's visibility and its destruction, beside what SDL asks for; and SDL to hand on
// the X events it does not handle itself.
void watch(Display* display, Window xwindow, const XWindowAttributes& attributes) {
    XSelectInput(display, xwindow, attributes.your_event_mask | VisibilityChangeMask | StructureNotifyMask);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

// One line, then the end: the connection is gone (the server ended, the network dropped), so
// nothing may talk to it again, and exit() (Xlib's default) would run clean-ups under the feet of
// threads still running: the sound output is silenced first, taking no lock.
[[noreturn]] void say_display_lost(const char* name) {
    audio_stop_at_once();
    if (!name) {
        name = std::getenv("DISPLAY");
    }
    char line[256];
    int n = std::snprintf(line, sizeof line, "orvantilex: lost the connection to the X display \"%s\"\n", name ? name : "");
    if (n > 0) {
        ssize_t written = write(STDERR_FILENO, line, (size_t)(n < (int)sizeof line ? n : (int)sizeof line - 1));
        (void)written;
    }
    _exit(1);
}

int display_lost(Display* display) {
    say_display_lost(display ? DisplayString(display) : nullptr);
}

}  // namespace

bool x11_filter_errors_before_init(const char* forced) {
    // SDL tries X11 first, and only where a display is named; SDL_VIDEODRIVER may name another.
    const char* driver = forced && *forced ? forced : std::getenv("SDL_VIDEODRIVER");
    const char* display = std::getenv("DISPLAY");
    if ((driver && *driver && std::strncmp(driver, "x11", 3) != 0) || !display || !*display) {
        return false;
    }
    // Before SDL's own: SDL passes on what it does not handle to the handler it found, and puts
    // that one back before it closes its connections.
    error_filter.previous_x_error = XSetErrorHandler(x_error);
    XSetIOErrorHandler(display_lost);
    error_filter.filtering = true;
    return true;
}

void x11_filter_errors_after_init(bool driver_is_x11) {
    if (error_filter.filtering && !driver_is_x11) {
        XSetErrorHandler(error_filter.previous_x_error);
        XSetIOErrorHandler(nullptr);
        error_filter.filtering = false;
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

static Bool is_property_of(Display*, XEvent* event, XPointer arg) {
    const XPropertyEvent* wanted = reinterpret_cast<const XPropertyEvent*>(arg);
    return event->type == PropertyNotify && event->xproperty.window == wanted->window &&
           event->xproperty.atom == wanted->atom;
}

// The server's time now, for a request that must carry a timestamp: the time of a PropertyNotify
// for an empty append to a property of the window's (SDL asks for property changes on its
// windows), taken out of the queue without touching the events SDL waits for.
static Time server_time(Display* display, Window xwindow) {
    Atom atom = XInternAtom(display, "_ORVANTILEX_TIMESTAMP", False);
    XChangeProperty(display, xwindow, atom, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
    XPropertyEvent wanted = {};
    wanted.window = xwindow;
    wanted.atom = atom;
    XEvent event;
    XIfEvent(display, &event, is_property_of, reinterpret_cast<XPointer>(&wanted));
    XDeleteProperty(display, xwindow, atom);
    return event.xproperty.time;
}

bool x11_take_focus(SDL_Window* window) {
    Display* display;
    Window xwindow;
    if (!wm_info(window, &display, &xwindow)) {
        return false;
    }
    Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    if (has_wm_state(display, xwindow)) {
        // A window manager decides about focus: ask it, as an application (source 1), with a real
        // timestamp (a window manager may refuse, and complain of, a request of time 0).
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = xwindow;
        event.xclient.message_type = active;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1;
        event.xclient.data.l[1] = (long)server_time(display, xwindow);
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

x11_pixels* x11_present_open(SDL_Window* window) {
    Display* display;
    Window xwindow;
    if (!wm_info(window, &display, &xwindow)) {
        return nullptr;
    }
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, xwindow, &attributes) || !attributes.visual) {
        return nullptr;
    }
    watch(display, xwindow, attributes);  // with the attributes at hand: no round trip of its own
    Visual* visual = attributes.visual;
    if ((attributes.depth != 24 && attributes.depth != 32) || visual->red_mask != 0xFF0000 ||
        visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) {
        return nullptr;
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
    // Native words go as they are only to a server of the same byte order.
    if (!thirty_two || ImageByteOrder(display) != LSBFirst) {
        return nullptr;
    }
    xcb_connection_t* connection = xcb_connect(DisplayString(display), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    x11_pixels* p = new x11_pixels();
    p->connection = connection;
    p->window = (xcb_window_t)xwindow;
    p->depth = (uint8_t)attributes.depth;
    p->gc = xcb_generate_id(connection);
    uint32_t values[] = {0, 0};  // foreground black, no exposure events
    xcb_create_gc(connection, p->gc, p->window, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
    p->foreground = 0;
    // The setup's limit, so that no request needs the extension for longer ones (and a round trip
    // to enable it); a band of pixels is well within it.
    p->longest_request = (uint32_t)xcb_get_setup(connection)->maximum_request_length * 4;
    p->display = display;
    p->drained_at = 0;  // the replies above may have read events in: the first wait takes them
    return p;
}

void x11_present_close(x11_pixels* p) {
    if (p) {
        xcb_disconnect(p->connection);  // the server frees the GC with the connection
        delete p;
    }
}

// Plain puts, no shared memory: xcb copies the pixels into its output buffer or writes them to
// the connection before it returns, so no reply need be awaited before the buffer is used again,
// and no window-sized segment is kept.
void x11_put(x11_pixels* p, const uint32_t* data, int stride, int x, int y, int w, int h) {
    if (!p || w <= 0 || h <= 0) {
        return;
    }
    uint32_t row_bytes = (uint32_t)w * 4;
    int rows_per_put = (int)((p->longest_request - 64) / row_bytes);
    rows_per_put = rows_per_put < 1 ? 1 : rows_per_put;
    if (stride != w) {
        rows_per_put = 1;  // each put takes rows back to back
    }
    for (int row = 0; row < h; row += rows_per_put) {
        int rows = h - row < rows_per_put ? h - row : rows_per_put;
        xcb_put_image(p->connection, XCB_IMAGE_FORMAT_Z_PIXMAP, p->window, p->gc, (uint16_t)w, (uint16_t)rows,
                      (int16_t)x, (int16_t)(y + row), 0, p->depth, row_bytes * (uint32_t)rows,
                      (const uint8_t*)(data + (size_t)row * stride));
    }
}

void x11_fill(x11_pixels* p, uint32_t colour, const fill_rect* rects, int count) {
    if (!p || count <= 0) {
        return;
    }
    set_foreground(p, colour);
    int per_request = (int)((p->longest_request - 64) / sizeof(fill_rect));
    for (int i = 0; i < count; i += per_request) {
        int n = count - i < per_request ? count - i : per_request;
        xcb_poly_fill_rectangle(p->connection, p->window, p->gc, (uint32_t)n, (const xcb_rectangle_t*)(rects + i));
    }
}

void x11_flush(x11_pixels* p) {
    if (!p) {
        return;
    }
    xcb_flush(p->connection);
    if (xcb_connection_has_error(p->connection)) {
        say_display_lost(nullptr);
    }
    // What comes back is only errors for a window its owner has destroyed; they mean nothing
    // (the window's owner ending the show is seen on SDL's connection).
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(p->connection)) {
        std::free(event);
    }
}

void x11_watch_window(SDL_Window* window) {
    Display* display;
    Window xwindow;
    if (!wm_info(window, &display, &xwindow)) {
        return;
    }
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, xwindow, &attributes)) {
        watch(display, xwindow, attributes);
    }
}

x11_window_news x11_window_event(SDL_Window* window, const SDL_SysWMmsg* message) {
    Display* display;
    Window xwindow;
    if (!message || message->subsystem != SDL_SYSWM_X11 || !wm_info(window, &display, &xwindow)) {
        return x11_window_news::nothing;
    }
    const XEvent& event = message->msg.x11.event;
    if (event.type == DestroyNotify && event.xdestroywindow.window == xwindow) {
        error_filter.gone_window = xwindow;
        if (!error_filter.filtering) {
            error_filter.previous_x_error = XSetErrorHandler(x_error);
            error_filter.filtering = true;
        }
        return x11_window_news::destroyed;
    }
    if (event.type == VisibilityNotify && event.xvisibility.window == xwindow) {
        return event.xvisibility.state == VisibilityFullyObscured ? x11_window_news::hidden : x11_window_news::shown;
    }
    return x11_window_news::nothing;
}

void x11_catch_lost_display() {
    XSetIOErrorHandler(display_lost);
}

// SDL's own wait pumps its events before and after it sleeps and reads the connection each time:
// three reads and more for a wake-up that a timer made. Here a wake-up by the timer costs one
// poll, and SDL pumps only when the server sent something or a signal came (SDL turns SIGTERM
// into a quit event when it pumps). SDL's connection is flushed, and what that read taken in,
// only when a request went out on it since the last time: an Xlib write may read events into the
// connection's queue, where polling the socket would not see them.
int x11_wait(x11_pixels* p, int timeout_ms) {
    if (!p) {
        return -1;
    }
    if (XNextRequest(p->display) != p->drained_at) {
        XFlush(p->display);
        p->drained_at = XNextRequest(p->display);
    }
    if (XEventsQueued(p->display, QueuedAlready) > 0) {
        return 1;
    }
    pollfd connection = {ConnectionNumber(p->display), POLLIN, 0};
    return poll(&connection, 1, timeout_ms) != 0 ? 1 : 0;
}

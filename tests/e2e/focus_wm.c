// focus_wm: the least of a window manager, to see what a client asks of one: it takes the
// redirect of the root's children, maps what asks to be mapped (marking it managed with WM_STATE),
// grants size and place requests, and prints each _NET_ACTIVE_WINDOW request it gets as
// "active WINDOW SOURCE TIMESTAMP". Prints "ready" once it is the window manager.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>

static int refused = 0;

static int on_error(Display* display, XErrorEvent* error) {
    (void)display;
    if (error->request_code == 2 /* X_ChangeWindowAttributes */) {
        refused = 1;  // another window manager has the redirect
    }
    return 0;
}

int main(void) {
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "focus_wm: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(on_error);
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display, False);
    if (refused) {
        fprintf(stderr, "focus_wm: another window manager runs\n");
        return 2;
    }
    Atom wm_state = XInternAtom(display, "WM_STATE", False);
    Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    printf("ready\n");
    fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapRequest) {
            long state[2] = {1 /* NormalState */, 0};
            XChangeProperty(display, event.xmaprequest.window, wm_state, wm_state, 32, PropModeReplace,
                            (unsigned char*)state, 2);
            XMapWindow(display, event.xmaprequest.window);
        } else if (event.type == ConfigureRequest) {
            XWindowChanges changes;
            changes.x = event.xconfigurerequest.x;
            changes.y = event.xconfigurerequest.y;
            changes.width = event.xconfigurerequest.width;
            changes.height = event.xconfigurerequest.height;
            changes.border_width = event.xconfigurerequest.border_width;
            changes.sibling = event.xconfigurerequest.above;
            changes.stack_mode = event.xconfigurerequest.detail;
            XConfigureWindow(display, event.xconfigurerequest.window,
                             (unsigned)event.xconfigurerequest.value_mask, &changes);
        } else if (event.type == ClientMessage && event.xclient.message_type == active) {
            printf("active 0x%lx %ld %lu\n", (unsigned long)event.xclient.window, event.xclient.data.l[0],
                   (unsigned long)event.xclient.data.l[1]);
            fflush(stdout);
        }
        XFlush(display);
    }
}

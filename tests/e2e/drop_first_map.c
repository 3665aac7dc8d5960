// drop_first_map: stands in for a window manager that is still starting up. It takes over the
// display's map and configure requests, drops the first map request it gets, and from then on
// does as asked. Prints "ready" once it holds the requests and "dropped" when it drops one.
#include <X11/Xlib.h>
#include <stdio.h>

int main(void) {
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "drop_first_map: cannot open the display\n");
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask);
    XSync(display, False);
    printf("ready\n");
    fflush(stdout);
    int map_requests = 0;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapRequest) {
            if (map_requests++ == 0) {
                printf("dropped\n");
                fflush(stdout);
            } else {
                XMapWindow(display, event.xmaprequest.window);
                XFlush(display);
            }
        } else if (event.type == ConfigureRequest) {
            XConfigureRequestEvent* request = &event.xconfigurerequest;
            XWindowChanges changes = {request->x,     request->y,    request->width, request->height,
                                      request->border_width, request->above, request->detail};
            XConfigureWindow(display, request->window, (unsigned int)request->value_mask, &changes);
            XFlush(display);
        }
    }
}

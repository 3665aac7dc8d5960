// drop_first_map [iconic]: stands in for a window manager. It takes over the display's map and
// configure requests. Plainly, it drops the first map request, as one still starting up can, and
// from then on does as asked. With "iconic" it starts every window minimized instead: it marks
// the window iconic (WM_STATE) and leaves it unmapped. Prints "ready" once it holds the requests
// and a line for every map request ("dropped", "mapped" or "iconic").
#include <X11/Xutil.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
    int iconic = argc > 1 && strcmp(argv[1], "iconic") == 0;
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "drop_first_map: cannot open the display\n");
        return 2;
    }
    Atom wm_state = XInternAtom(display, "WM_STATE", False);
    XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask);
    XSync(display, False);
    printf("ready\n");
    fflush(stdout);
    int map_requests = 0;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapRequest) {
            Window window = event.xmaprequest.window;
            if (iconic) {
                long state[2] = {IconicState, None};
                XChangeProperty(display, window, wm_state, wm_state, 32, PropModeReplace, (unsigned char*)state, 2);
                printf("iconic\n");
            } else if (map_requests == 0) {
                printf("dropped\n");
            } else {
                XMapWindow(display, window);
                printf("mapped\n");
            }
            map_requests++;
            fflush(stdout);
            XFlush(display);
        } else if (event.type == ConfigureRequest) {
            XConfigureRequestEvent* request = &event.xconfigurerequest;
            XWindowChanges changes = {request->x,     request->y,    request->width, request->height,
                                      request->border_width, request->above, request->detail};
            XConfigureWindow(display, request->window, (unsigned int)request->value_mask, &changes);
            XFlush(display);
        }
    }
}

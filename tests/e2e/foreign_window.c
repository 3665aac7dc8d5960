// foreign_window WIDTH HEIGHT: makes and maps a plain window of that size at the display's top-left,
// as a screensaver program hands one to the programs it runs; prints its id ("0x...") once it is
// on the display, and keeps it until it is killed.
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: foreign_window WIDTH HEIGHT\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "foreign_window: cannot open the display\n");
        return 2;
    }
    int screen = DefaultScreen(display);
    XSetWindowAttributes attributes;
    attributes.background_pixel = WhitePixel(display, screen);  // not black, so the bars show who drew them
    attributes.override_redirect = True;
    Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, (unsigned)atoi(argv[1]),
                                  (unsigned)atoi(argv[2]), 0, CopyFromParent, InputOutput, CopyFromParent,
                                  CWBackPixel | CWOverrideRedirect, &attributes);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify) {
            break;
        }
    }
    printf("0x%lx\n", (unsigned long)window);
    fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

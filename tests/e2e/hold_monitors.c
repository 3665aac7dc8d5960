// hold_monitors WxH+X+Y...: sets the display's RandR monitors to these rectangles (the first takes
// the screen's output, so the server's own monitor for it gives way), as a desktop with several
// monitors has them; prints "ready" once the server lists them, and keeps them until it is killed
// (the server drops a client's monitors with its connection).
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: hold_monitors WxH+X+Y...\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "hold_monitors: cannot open the display\n");
        return 2;
    }
    Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResources(display, root);
    if (!resources || resources->noutput < 1) {
        fprintf(stderr, "hold_monitors: the server has no RandR output\n");
        return 2;
    }
    for (int i = 1; i < argc; i++) {
        int w, h, x, y;
        if (sscanf(argv[i], "%dx%d+%d+%d", &w, &h, &x, &y) != 4) {
            fprintf(stderr, "hold_monitors: '%s' is not WxH+X+Y\n", argv[i]);
            return 2;
        }
        XRRMonitorInfo* monitor = XRRAllocateMonitor(display, i == 1 ? 1 : 0);
        char name[32];
        snprintf(name, sizeof name, "ORV-TEST-%d", i);
        monitor->name = XInternAtom(display, name, False);
        monitor->x = x;
        monitor->y = y;
        monitor->width = w;
        monitor->height = h;
        monitor->mwidth = w / 4;  // 100 dpi, as Xvfb says
        monitor->mheight = h / 4;
        if (i == 1) {
            monitor->outputs[0] = resources->outputs[0];
        }
        XRRSetMonitor(display, root, monitor);
        XRRFreeMonitors(monitor);
    }
    int count = 0;
    XRRMonitorInfo* listed = XRRGetMonitors(display, root, False, &count);
    XRRFreeMonitors(listed);
    if (count != argc - 1) {
        fprintf(stderr, "hold_monitors: the server lists %d monitors, not %d\n", count, argc - 1);
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    for (;;) {
        pause();
    }
}

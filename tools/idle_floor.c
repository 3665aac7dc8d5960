/* The floor tools/measure_idle.sh sets beside the window program's clock view: the least a program
 * can spend on the view's rhythm over X. It maps a 1280 x 960 window and, every 110 ms (the colour
 * pulse steps about nine times a second, and the second once more), fills twelve small squares
 * with the next shade of green on a connection that asks for no events, and sleeps in between:
 * one timed wake-up, one small write and nothing else per step. */
#include <xcb/xcb.h>

#include <poll.h>
#include <stdio.h>

int main(void) {
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "idle_floor: cannot open the display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t window = xcb_generate_id(c);
    uint32_t black = screen->black_pixel;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1280, 960, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &black);
    xcb_gcontext_t gc = xcb_generate_id(c);
    uint32_t values[] = {0, 0};
    xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
    xcb_map_window(c, window);
    xcb_flush(c);
    xcb_rectangle_t marks[12];
    for (int i = 0; i < 12; i++) {
        xcb_rectangle_t mark = {(int16_t)(200 + 70 * i), 400, 18, 18};
        marks[i] = mark;
    }
    for (unsigned level = 0;; level = (level + 1) % 54) {
        uint32_t green = (uint32_t)(level + 10) * 4 << 8;
        xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &green);
        xcb_poly_fill_rectangle(c, window, gc, 12, marks);
        if (xcb_flush(c) <= 0) {
            return 0;  /* the display has gone */
        }
        poll(NULL, 0, 110);
    }
}

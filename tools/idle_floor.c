/* The floors tools/measure_idle.sh sets beside the window program's clock view: the least a
 * program can spend on the view's rhythm over X. It maps a 1280 x 960 window and, every 110 ms
 * (the colour pulse steps about nine times a second), fills twelve small squares with the next
 * shade of green on a connection that asks for no events, and sleeps in between: one timed
 * wake-up, one small write and nothing else per step.
 *
 * With "second" it also shows the time as the clock view does: once a second, on a wake of its
 * own when the wall clock's second turns, twelve PutImage requests of 36 x 36 pixels (about
 * 62 KB, what the clock view's hands and digits send at 2x). That is the fair floor for a view
 * that shows a second. */
#include <xcb/xcb.h>

#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

enum { SIDE = 36, PUTS = 12 };

static int64_t now_ms(clockid_t clock) {
    struct timespec t;
    clock_gettime(clock, &t);
    return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

int main(int argc, char** argv) {
    int second = argc > 1 && strcmp(argv[1], "second") == 0;
    if (argc > 1 && !second) {
        fprintf(stderr, "usage: idle_floor [second]\n");
        return 2;
    }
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
    static uint32_t image[SIDE * SIDE];
    int64_t next_step = now_ms(CLOCK_MONOTONIC);
    int64_t shown_second = now_ms(CLOCK_REALTIME) / 1000;
    for (unsigned level = 0, tick = 0;;) {
        int64_t mono = now_ms(CLOCK_MONOTONIC);
        int64_t wall = now_ms(CLOCK_REALTIME);
        if (mono >= next_step) {
            uint32_t green = (uint32_t)(level + 10) * 4 << 8;
            xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &green);
            xcb_poly_fill_rectangle(c, window, gc, 12, marks);
            level = (level + 1) % 54;
            next_step += 110;
            if (next_step <= mono) {
                next_step = mono + 110;
            }
        }
        if (second && wall / 1000 != shown_second) {
            shown_second = wall / 1000;
            uint32_t ink = 0x00ffff00u ^ (++tick & 1u ? 0x00ffffffu : 0);
            for (int i = 0; i < SIDE * SIDE; i++) {
                image[i] = ink;
            }
            for (int i = 0; i < PUTS; i++) {
                xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, SIDE, SIDE,
                              (int16_t)(100 + 80 * i), 600, 0, screen->root_depth, sizeof image,
                              (const uint8_t*)image);
            }
        }
        if (xcb_flush(c) <= 0 || xcb_connection_has_error(c)) {
            return 0;  /* the display has gone */
        }
        int64_t wait = next_step - mono;
        if (second) {
            int64_t to_second = 1000 - wall % 1000;
            if (to_second < wait) {
                wait = to_second;
            }
        }
        poll(NULL, 0, (int)(wait > 0 ? wait : 0));
    }
}

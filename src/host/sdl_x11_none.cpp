// Builds without X11: the window host uses SDL's own ways for everything (see sdl_x11.h).
#include "host/sdl_x11.h"

bool x11_filter_errors_before_init() {
    return false;
}

void x11_filter_errors_after_init(bool) {}

bool x11_ask_to_map(SDL_Window*, bool*) {
    return false;
}

bool x11_take_focus(SDL_Window*) {
    return false;
}

bool x11_present_open(SDL_Window*) {
    return false;
}

void x11_present_close() {}

void x11_put(const uint32_t*, int, int, int, int, int) {}

void x11_fill(uint32_t, const fill_rect*, int) {}

void x11_fill_black(int, int, int, int) {}

void x11_flush() {}

int x11_wait(int) {
    return -1;
}

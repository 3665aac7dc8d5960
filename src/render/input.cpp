// Input polling: a key first, then the mouse buttons.
#include "render/input.h"

#include "platform/devices.h"
#include "render/screen.h"

int16_t mouse_x = 0;
int16_t mouse_y = 0;

// Buttons are reported by state, not by change: a held button comes back on every poll, and each
// test is a driver call of its own.
int16_t poll_input(int16_t* x, int16_t* y) {
    if (kbhit()) {
        return (int16_t)getch();
    }
    if (mouse_left_pressed()) {
        mouse_position(x, y);
        return INPUT_LEFT_BUTTON;
    }
    if (mouse_right_pressed()) {
        mouse_position(x, y);
        return INPUT_RIGHT_BUTTON;
    }
    return INPUT_NONE;
}

void input_power_on() {
    mouse_x = 0;
    mouse_y = 0;
}

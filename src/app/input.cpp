// Input polling, the mouse-driver wrappers and the one filled rectangle every view clears with.
#include "app/input.h"

#include "platform/devices.h"
#include "platform/graphics.h"

int16_t mouse_x = 0;
int16_t mouse_y = 0;

static mouse_registers mouse_call(uint16_t function) {
    mouse_registers regs = {function, 0, 0, 0};
    mouse_interrupt(&regs);
    return regs;
}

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

bool mouse_reset() {
    return mouse_call(0).ax != 0;
}

void mouse_show() {
    mouse_call(1);
}

void mouse_hide() {
    mouse_call(2);
}

int16_t mouse_left_pressed() {
    return (int16_t)(mouse_call(3).bx & 1);
}

int16_t mouse_right_pressed() {
    return (int16_t)(mouse_call(3).bx & 2);
}

void mouse_position(int16_t* x, int16_t* y) {
    mouse_registers regs = mouse_call(3);
    *x = (int16_t)regs.cx;
    *y = (int16_t)regs.dx;
}

void fill_box(int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t colour) {
    setfillstyle(SOLID_FILL, colour);
    mouse_hide();
    bar(left, top, right, bottom);
    mouse_show();
}

void input_power_on() {
    mouse_x = 0;
    mouse_y = 0;
}

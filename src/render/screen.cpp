// The mouse-driver wrappers, the one filled rectangle every view clears with, and one slot's
// colour.
#include "render/screen.h"

#include "platform/devices.h"
#include "platform/graphics.h"

// The answer comes back in the registers the call was made with, so the filled-in copy is
// returned.
static mouse_registers mouse_call(uint16_t function) {
    mouse_registers regs = {function, 0, 0, 0};
    mouse_interrupt(&regs);
    return regs;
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
    // Gives 2, not 1, while the button is down: test for nonzero.
    return (int16_t)(mouse_call(3).bx & 2);
}

void mouse_position(int16_t* x, int16_t* y) {
    mouse_registers regs = mouse_call(3);
    *x = (int16_t)regs.cx;
    *y = (int16_t)regs.dx;
}

void fill_box(int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t colour) {
    setfillstyle(SOLID_FILL, colour);
    // The cursor must be off the screen while bar draws, or the driver would later put back stale
    // pixels from under it.
    mouse_hide();
    bar(left, top, right, bottom);
    mouse_show();
}

void set_palette_rgb(int16_t slot, int16_t red, int16_t green, int16_t blue) {
    palette_record palette;
    getpalette(&palette);
    // setrgbpalette wants the colour register the slot points at, which need not equal the slot
    // number.
    setrgbpalette(palette.colors[slot], red, green, blue);
}

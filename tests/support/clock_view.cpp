/*
 * Draws the face in copy mode before switching to XOR, so that the first tick starts from a
 * finished face.
 */
#include "clock_view.h"

#include "clock/clock_face.h"
#include "clock/clock_tick.h"
#include "clock/palette.h"
#include "platform/graphics.h"
#include "render/screen.h"

void enter_clock_view() {
    int16_t driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    mouse_reset();
    setwritemode(COPY_PUT);
    set_view_palette(1);
    draw_clock_face();
    setwritemode(XOR_PUT);
    clock_tick(1);
    mouse_show();
}

// Each module with state has a power-on of its own, next to that state; this is the one list of
// them under the main loop, whose own state orvantilex_main powers on right after. A module that
// gains state gains a power-on and a line here.
#include "app/power_on.h"

#include "calendar/almanac.h"
#include "calendar/menu_bar.h"
#include "calendar/year_page.h"
#include "clock/clock_tick.h"
#include "clock/palette.h"
#include "dialogs/about_box.h"
#include "dialogs/status_line.h"
#include "dialogs/year_dialog.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "platform/vga.h"
#include "render/daylight.h"
#include "render/glyph_writer.h"
#include "render/input.h"
#include "render/lunar_font.h"
#include "render/text_font.h"

void program_power_on() {
    // The machine under the program: the adapter (initgraph resets it again, as on the machine),
    // the graphics kernel, and the keyboard, mouse driver, environment and heap hook.
    vga_power_on();
    graphics_power_on();
    devices_power_on();

    input_power_on();
    menu_bar_power_on();
    glyph_writer_power_on();
    text_font_power_on();
    lunar_font_power_on();
    clock_tick_power_on();
    palette_power_on();
    year_page_power_on();
    almanac_power_on();
    daylight_power_on();
    status_line_power_on();
    year_dialog_power_on();
    about_box_power_on();
}

// Start-up, the one main loop with its two views and their switching, and the exit sequence.
#include "app/main_loop.h"

#include "app/power_on.h"
#include "app/program_inspect.h"
#include "calendar/menu_bar.h"
#include "calendar/year_page.h"
#include "clock/clock_face.h"
#include "clock/clock_tick.h"
#include "clock/palette.h"
#include "dialogs/about_box.h"
#include "dialogs/status_line.h"
#include "dialogs/year_dialog.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "render/input.h"
#include "render/screen.h"

static bool in_clock_view = true;
// Set only around the blocking dialog calls, so main_loop_view, asked while one is open, can tell
// the dialog from the calendar behind it.
static int16_t modal_view = 0;  // VIEW_ABOUT_BOX or VIEW_YEAR_DIALOG while one is open, else 0
static bool program_ended = false;

int16_t main_loop_view() {
    if (program_ended) {
        return VIEW_ENDED;
    }
    if (modal_view != 0) {
        return modal_view;
    }
    return in_clock_view ? VIEW_CLOCK : VIEW_CALENDAR;
}

int16_t orvantilex_shown(int16_t* year) {
    *year = calendar_year;
    return main_loop_view();
}

// The flag flips first and picks the branch. The face is drawn in copy mode and the clock then
// updates in XOR mode, whereas the calendar stays in copy mode.
static void switch_view() {
    in_clock_view = !in_clock_view;
    setwritemode(COPY_PUT);
    if (in_clock_view) {
        draw_clock_face();
        setwritemode(XOR_PUT);
        clock_tick(1);
    } else {
        draw_year_page(calendar_year, 1);
        // A freshly drawn page has no highlighted label; -1 is also what menu_item_at gives for no
        // item.
        hovered_item = -1;
    }
}

// The clock keeps running while a button is held in the clock view; the calendar waits.
static void release_wait() {
    // A held button comes back on every poll, so without this wait one click would switch views
    // repeatedly or step several years.
    while (mouse_left_pressed()) {
        if (in_clock_view) {
            clock_tick(0);
        }
    }
}

// The screen is cleared before the palette changes and graphics close. Both callers return
// straight afterwards, which ends the main loop.
static void exit_sequence() {
    mouse_hide();
    fill_box(0, 0, 639, 479, 0);
    set_view_palette(0);
    closegraph();
    program_ended = true;
}

static void start_up() {
    int16_t driver = DETECT;
    int16_t mode = 0;
    in_clock_view = true;
    modal_view = 0;
    program_ended = false;
    hovered_item = -1;
    registerbgidriver(EGAVGA_DRIVER);
    initgraph(&driver, &mode, "");
    mouse_reset();
    setwritemode(COPY_PUT);
    set_view_palette(1);
    draw_clock_face();
    setwritemode(XOR_PUT);
    // TZ has to be in place before dos_tzset reads it, and both come before the first clock
    // update.
    dos_putenv("TZ=PST8PDT");
    dos_tzset();
    clock_tick(1);
    mouse_show();
    fill_menu_hotspots();
}

// Steps stay within 1 to 9999: at 9999 a forward key neither changes the year nor redraws. A step
// redraws only the numbers, as the page is already on screen.
static void year_key(int16_t code) {
    switch (code) {
    case KEY_HOME:
    case KEY_UP:
    case KEY_PAGE_UP:
    case KEY_LEFT:
        if (calendar_year > 1) {
            calendar_year = calendar_year - 1;
            draw_year_page(calendar_year, 0);
        }
        break;
    case KEY_RIGHT:
    case KEY_END:
    case KEY_DOWN:
    case KEY_PAGE_DOWN:
        if (calendar_year < 9999) {
            calendar_year = calendar_year + 1;
            draw_year_page(calendar_year, 0);
        }
        break;
    case KEY_F2:
        modal_view = VIEW_YEAR_DIALOG;
        calendar_year = ask_year(calendar_year);
        modal_view = 0;
        draw_year_page(calendar_year, 1);  // also after a cancel: it covers the dialog's box
        hovered_item = -1;
        break;
    case KEY_F1:
        modal_view = VIEW_ABOUT_BOX;
        show_about_box();
        modal_view = 0;
        break;
    default:
        break;
    }
}

void orvantilex_main() {
    program_power_on();
    main_loop_power_on();
    start_up();
    for (;;) {
        int16_t code = poll_input(&mouse_x, &mouse_y);
        // The clock advances on every pass, whatever the input; the calendar does its status line
        // and hover work only on idle passes.
        if (in_clock_view) {
            clock_tick(0);
        } else if (code == INPUT_NONE) {
            rotate_status_line();
            update_menu_hover();
            continue;
        }
        if (code == INPUT_NONE) {
            continue;
        }
        if (code == INPUT_RIGHT_BUTTON || code == KEY_ESC) {
            exit_sequence();
            return;
        }
        // A left click switches only from the clock view, since in the calendar it belongs to the
        // menu; Enter and Space switch from either.
        if ((code == INPUT_LEFT_BUTTON && in_clock_view) || code == KEY_ENTER || code == KEY_SPACE) {
            switch_view();
            release_wait();
            continue;
        }
        if (code == INPUT_LEFT_BUTTON) {
            // The key each item acts as. ORDER MENU
            static const int16_t ITEM_KEYS[MENU_ITEMS] = {KEY_HOME, KEY_RIGHT, KEY_F2, INPUT_NONE, KEY_F1, INPUT_NONE};
            int16_t item = menu_item_at();
            if (item == -1) {
                continue;
            }
            if (item == MENU_EXIT) {
                exit_sequence();
                return;
            }
            if (item == MENU_CLOCK) {
                switch_view();  // the code then matches no key
            }
            code = ITEM_KEYS[item];
        }
        if (code == 0) {
            // An extended key arrives as 0 followed by its scan code. Adding 256 keeps it apart
            // from plain characters: scan code 72, the up arrow, becomes 328.
            code = (int16_t)(getch() + 256);
        }
        // Tested afresh because the menu may just have switched to the clock; other keys pressed
        // in the clock view are dropped here.
        if (!in_clock_view) {
            year_key(code);
        }
        release_wait();
    }
}

// Without this a second run would begin with program_ended still true from the first.
void main_loop_power_on() {
    in_clock_view = true;
    modal_view = 0;
    program_ended = false;
}

// The year entry dialog: a four-digit field with a blinking cursor over the calendar view.
#include "dialogs/year_dialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dialogs/status_line.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "render/input.h"
#include "render/screen.h"
#include "render/text_font.h"
#include "render/texts.h"

constexpr int16_t FIELD_X = 364;
constexpr int16_t FIELD_Y = 210;
constexpr int16_t CURSOR_Y = FIELD_Y + 12;

static char year_text[10];

// The blink lives across dialogs: a new dialog's cursor continues where the last one stood.
static int16_t blink_last_hundredths = -1;
static int16_t blink_colour = 0;

static void set_year_text(long value) {
    std::snprintf(year_text, sizeof year_text, "%d", (int)value);
}

// The clear also wipes the cursor; the next blink draws it at its new place.
static void redraw_field() {
    fill_box(FIELD_X, FIELD_Y, FIELD_X + 6 * (YEAR_MAX_DIGITS + 1), FIELD_Y + 16, 7);
    draw_text(FIELD_X, FIELD_Y, year_text, 0, 0);
}

static int16_t read_key() {
    int16_t key = (int16_t)getch();
    if (key == 0) {
        key = (int16_t)(getch() + 256);
    }
    return key;
}

int16_t ask_year(int16_t year) {
    fill_box(242, 212, 422, 243, 0);
    fill_box(230, 200, 410, 231, 7);
    mouse_hide();
    setlinestyle(SOLID_LINE, 1, NORM_WIDTH);
    setcolor(15);
    rectangle(230, 200, 410, 231);
    mouse_show();
    draw_text(250, 210, YEAR_PROMPT_TEXT, 0, 0);
    set_year_text(year);
    draw_text(FIELD_X, FIELD_Y, year_text, 0, 0);
    for (;;) {
        int16_t n = (int16_t)std::strlen(year_text);
        while (!kbhit()) {
            rotate_status_line();
            blink_cursor(FIELD_X + 6 * n, CURSOR_Y);
        }
        int16_t key = read_key();
        long value = std::atol(year_text);
        if (key == KEY_ENTER && value >= 1 && value <= 9999) {
            return (int16_t)value;
        }
        if (key == KEY_ENTER || key == KEY_ESC) {
            return year;
        }
        if (key == '+') {
            if (value < 9999) {
                set_year_text(value + 1);
            }
        } else if (key == '-') {
            if (value > 1) {
                set_year_text(value - 1);
            }
        } else if (key == KEY_BACKSPACE || key == KEY_LEFT) {
            if (n > 0) {
                year_text[n - 1] = '\0';
            }
        } else if (key >= '0' && key <= '9' && n < YEAR_MAX_DIGITS) {
            // After a lone 0 the digit replaces it: the text is the number, never "07".
            set_year_text(value * 10 + (key - '0'));
        } else {
            continue;  // every other key is ignored without a redraw
        }
        redraw_field();
    }
}

void blink_cursor(int16_t x, int16_t y) {
    dos_time_of_day now;
    gettime(&now);
    int16_t hundredths = now.ti_hund;
    if (hundredths < blink_last_hundredths) {
        hundredths += 100;  // the second has rolled over
    }
    if (hundredths - blink_last_hundredths <= 10) {
        return;
    }
    blink_colour = blink_colour == 0 ? 15 : 0;
    setcolor(blink_colour);
    setlinestyle(SOLID_LINE, 1, NORM_WIDTH);
    mouse_hide();
    line(x, y, x + 5, y);
    mouse_show();
    blink_last_hundredths = hundredths % 100;
}

void year_dialog_power_on() {
    std::memset(year_text, 0, sizeof year_text);
    blink_last_hundredths = -1;
    blink_colour = 0;
}

// The calendar view's top-left line: three contents in turn, one every ten seconds.
#include "dialogs/status_line.h"

#include "platform/devices.h"
#include "render/screen.h"
#include "render/text_font.h"
#include "render/texts.h"

static dos_time_of_day status_time;
// Never reset: a step is drawn once, and the first second 0 after start-up draws nothing.
static int16_t last_status_second = 0;

void rotate_status_line() {
    gettime(&status_time);
    int16_t second = status_time.ti_sec;
    if (second % 10 != 0 || second == last_status_second) {
        return;
    }
    fill_box(STATUS_LINE_LEFT, STATUS_LINE_TOP, STATUS_LINE_RIGHT, STATUS_LINE_BOTTOM, 0);
    last_status_second = second;
    switch (second / 10) {
    case 0:
    case 3:
        draw_text(10, 0, STUDIO_TEXT, 15, 0);
        draw_text(112, 0, TITLE_TEXT, 15, 0);
        break;
    case 1:
    case 4:
        draw_text(10, 0, AUTHOR_TEXT, 15, 0);
        draw_text(130, 0, RIGHTS_TEXT, 15, 0);
        break;
    default:
        draw_text(10, 0, NOTICE_TEXT, 15, 0);
        break;
    }
}

void status_line_power_on() {
    status_time = dos_time_of_day{};
    last_status_second = 0;
}

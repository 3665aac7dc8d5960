// The clock update, polled by the main loop: whenever the second on the screen is out of date it
// redraws the digital time and the hands, at full hours (and at once after the clock jumps) the
// date line, and sounds the time signal.
// Everything moving is drawn in colour 4 with XOR and erased by drawing it again.
#include "clock/clock_tick.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "clock/clock_face.h"
#include "clock/palette.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "render/daylight.h"
#include "render/screen.h"
#include "render/text_font.h"
#include "render/texts.h"

int16_t calendar_year = 2000;  // the first update sets it before the calendar can show it

namespace {

constexpr int16_t CENTRE_X = 319;
constexpr int16_t CENTRE_Y = 239;
constexpr int16_t HAND_COLOUR = 4;
constexpr int16_t TIME_X = 295;
constexpr int16_t TIME_Y = 360;
constexpr int16_t DATE_X = 256;
constexpr int16_t DATE_Y = 340;
constexpr int16_t SECOND_LENGTH = 187;
constexpr int16_t MINUTE_TIP = 152, MINUTE_SIDE = 10, MINUTE_TAIL = 35;
constexpr int16_t HOUR_TIP = 117, HOUR_SIDE = 15, HOUR_TAIL = 20;
constexpr double MINUTE_THRESHOLD = 0.08;  // 4 seconds of minute are below it, 5 above
constexpr uint16_t HOUR_TONE_HZ = 1400, HOUR_TONE_MS = 700;
constexpr uint16_t PIP_HZ = 900, PIP_MS = 500;
constexpr int DATE_BYTES = 21;
constexpr int WEEKDAY_AT = 19;

const char* const DATE_AFTER_YEAR = DATE_FORMAT + 2;

// A drawing update normally finds the calendar time one second on from the last one, two after a
// tone; further on than this, or back, the clock was set or the machine was asleep.
constexpr int64_t CLOCK_JUMP_SECONDS = 5;

// The text buffers hold spaces when nothing is on the screen: the space glyph is empty, so the
// first update's erase of them changes nothing.
bool first_draw = true;
char time_shown[9] = "        ";
char time_new[9] = "        ";
// The reading time_new was formatted from (hour, minute, second packed), -1 for none: the text
// is formatted again only when the reading changes, since a poll comes far oftener than a second.
int32_t time_formatted_from = -1;
char date_shown[DATE_BYTES + 1] = "                     ";
char date_new[DATE_BYTES + 1] = "                     ";
char weekday_digit[2];
hand_xy second_tip;
float seconds_value, minute_value, hour_value, minute_drawn, hour_drawn;
int16_t minute_hand[10], hour_hand[10];
int64_t calendar_time_drawn;  // calendar time read by the last drawing update

void fill_spaces(char* text, int length) {
    std::memset(text, ' ', (size_t)length);
    text[length] = '\0';
}

void outline(int16_t* points, float v, float step, const float d[4], const int16_t r[4]) {
    for (int i = 0; i < 4; ++i) {
        hand_xy p = hand_point(v, d[i], step, r[i]);
        points[2 * i] = p.x;
        points[2 * i + 1] = p.y;
    }
    points[8] = points[0];
    points[9] = points[1];
}

// Side, tip, other side, tail: a closed four-sided outline, not filled.
void make_minute_hand(float m) {
    static const float D[4] = {30, 15, 0, 45};
    static const int16_t R[4] = {MINUTE_SIDE, MINUTE_TIP, MINUTE_SIDE, MINUTE_TAIL};
    outline(minute_hand, m, MINUTE_STEP, D, R);
}

void make_hour_hand(float h) {
    static const float D[4] = {6, 3, 0, 9};
    static const int16_t R[4] = {HOUR_SIDE, HOUR_TIP, HOUR_SIDE, HOUR_TAIL};
    outline(hour_hand, h, HOUR_STEP, D, R);
}

void chime(uint16_t hz, uint16_t ms) {
    sound(hz);
    delay(ms);
    nosound();
}

int32_t clamp_year(int64_t year) {
    return year < 1 ? 1 : year > 9999 ? 9999 : (int32_t)year;
}

void update_date_line(int64_t calendar_time) {
    std::tm local;
    dos_localtime(calendar_time, &local);
    format_date_line(&local, date_new);
    if (std::strcmp(date_new, date_shown) != 0) {
        if (!first_draw) {
            draw_text(DATE_X, DATE_Y, date_shown, HAND_COLOUR, 1);
        }
        draw_text(DATE_X, DATE_Y, date_new, HAND_COLOUR, 1);
        std::strcpy(date_shown, date_new);
    }
    dos_date today;
    getdate(&today);
    calendar_year = (int16_t)clamp_year(today.da_year);
}

// With the daylight mode, once the minute of the map's shading has passed: the static picture
// again, with the night of this minute, then every moving part where it stands, so the screen is
// what it was but for the map.
void repaint_daylight() {
    setwritemode(COPY_PUT);
    draw_clock_face();
    setwritemode(XOR_PUT);
    draw_text(TIME_X, TIME_Y, time_shown, HAND_COLOUR, 1);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    setcolor(HAND_COLOUR);
    line(CENTRE_X, CENTRE_Y, second_tip.x, second_tip.y);
    drawpoly(5, minute_hand);
    drawpoly(5, hour_hand);
    draw_text(DATE_X, DATE_Y, date_shown, HAND_COLOUR, 1);
}

void redraw(const dos_time_of_day& now) {
    int64_t calendar_time = dos_time();
    bool clock_jumped = !first_draw && (calendar_time < calendar_time_drawn ||
                                        calendar_time > calendar_time_drawn + CLOCK_JUMP_SECONDS);
    calendar_time_drawn = calendar_time;
    mouse_hide();
    // Before the first update nothing moving is on the screen and the face was drawn just now.
    if (daylight_enabled() && !first_draw) {
        if (daylight_minute_of(calendar_time - dos_utc_offset()) != daylight_minute_prepared()) {
            repaint_daylight();
        }
    }
    draw_text(TIME_X, TIME_Y, time_shown, HAND_COLOUR, 1);
    draw_text(TIME_X, TIME_Y, time_new, HAND_COLOUR, 1);
    std::strcpy(time_shown, time_new);

    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    setcolor(HAND_COLOUR);
    if (!first_draw) {
        line(CENTRE_X, CENTRE_Y, second_tip.x, second_tip.y);
    }
    seconds_value = now.ti_sec;
    second_tip = hand_point(seconds_value, 15, MINUTE_STEP, SECOND_LENGTH);
    line(CENTRE_X, CENTRE_Y, second_tip.x, second_tip.y);

    minute_value = (float)(now.ti_min + (double)seconds_value / 60);
    if (std::fabs((double)minute_value - (double)minute_drawn) > MINUTE_THRESHOLD || first_draw) {
        minute_drawn = minute_value;
        if (!first_draw) {
            drawpoly(5, minute_hand);
        }
        make_minute_hand(minute_value);
        drawpoly(5, minute_hand);
        hour_value = hour_value_at(now.ti_hour, now.ti_min, now.ti_sec);
        if (hour_value != hour_drawn || first_draw) {
            hour_drawn = hour_value;
            if (!first_draw) {
                drawpoly(5, hour_hand);
            }
            make_hour_hand(hour_value);
            drawpoly(5, hour_hand);
        }
    }

    // After a jump the date is read at once, not at the next full hour, and silently: the tone
    // belongs to the update that sees hh:00:00.
    if (minute_value == 0 || first_draw || clock_jumped) {
        update_date_line(calendar_time);
        first_draw = false;
        if (minute_value == 0 && seconds_value == 0) {
            chime(HOUR_TONE_HZ, HOUR_TONE_MS);  // with the cursor still hidden
        }
    }
    mouse_show();

    if ((int)minute_value >= 59 && seconds_value >= 55 && seconds_value <= 59) {
        chime(PIP_HZ, PIP_MS);
    }
}

}  // namespace

// The angle and the products are formed in double, the coordinates truncated toward zero.
hand_xy hand_point(float v, float d, float step, int16_t r) {
    double a = ((double)v - (double)d) * (double)step;
    hand_xy p;
    p.x = (int16_t)(CENTRE_X + r * std::cos(a));
    p.y = (int16_t)(CENTRE_Y + r * std::sin(a));
    return p;
}

float hour_value_at(uint8_t hour, uint8_t minute, uint8_t second) {
    double h = hour + minute / 60.0 + second / 3600.0;
    if (h >= 12) {
        h -= 12;
    }
    return (float)h;
}

// The weekday character always takes bytes 19 and 20, so the year is kept to four digits: a
// shorter one is padded with zeros, and a date outside the years 1 to 9999 is held at the nearer
// end of them, 0001-01-01 (a Monday) or 9999-12-31 (a Friday), so the line never names a day
// that was not.
void format_date_line(const std::tm* local, char line[22]) {
    std::tm shown = *local;
    int64_t local_year = (int64_t)local->tm_year + 1900;
    int32_t year = clamp_year(local_year);
    shown.tm_year = year - 1900;
    if (local_year != year) {
        bool past_the_end = local_year > year;
        shown.tm_mon = past_the_end ? 11 : 0;
        shown.tm_mday = past_the_end ? 31 : 1;
        shown.tm_wday = past_the_end ? 5 : 1;
    }
    std::memset(line, ' ', DATE_BYTES);
    line[DATE_BYTES] = '\0';
    if (year >= 1000) {
        std::strftime(line, DATE_BYTES, DATE_FORMAT, &shown);
    } else {
        // 1 to 999 here; modulo 10000 it plainly fits the four digits.
        std::snprintf(line, 5, "%04u", (unsigned)year % 10000u);
        std::strftime(line + 4, DATE_BYTES - 4, DATE_AFTER_YEAR, &shown);
    }
    std::strftime(weekday_digit, sizeof weekday_digit, "%w", &shown);
    int day = weekday_digit[0] - '0';
    line[WEEKDAY_AT] = WEEKDAY_CHARS[2 * day];
    line[WEEKDAY_AT + 1] = WEEKDAY_CHARS[2 * day + 1];
    line[DATE_BYTES] = '\0';
}

int16_t clock_tick(int16_t reset) {
    if (reset) {
        first_draw = true;
        fill_spaces(time_shown, 8);
        fill_spaces(time_new, 8);
        time_formatted_from = -1;
        fill_spaces(date_shown, DATE_BYTES);
        fill_spaces(date_new, DATE_BYTES);
        return 0;
    }
    dos_time_of_day now;
    gettime(&now);
    int32_t reading = (int32_t)(now.ti_hour % 100) * 10000 + (now.ti_min % 100) * 100 + now.ti_sec % 100;
    if (reading != time_formatted_from) {
        // Two digits each whatever the clock reads, so the text always fits its 8 characters.
        std::snprintf(time_new, sizeof time_new, "%02d:%02d:%02d", now.ti_hour % 100, now.ti_min % 100,
                      now.ti_sec % 100);
        time_formatted_from = reading;
    }
    if (std::strcmp(time_new, time_shown) != 0) {
        redraw(now);
    }
    pulse_colour();
    return 0;
}

void clock_tick_power_on() {
    calendar_year = 2000;
    clock_tick(1);
    std::memset(weekday_digit, 0, sizeof weekday_digit);
    second_tip = hand_xy{0, 0};
    seconds_value = minute_value = hour_value = minute_drawn = hour_drawn = 0;
    std::memset(minute_hand, 0, sizeof minute_hand);
    std::memset(hour_hand, 0, sizeof hour_hand);
    calendar_time_drawn = 0;
}

// The clock update: hands, digital time, date line and the hourly time signal.
#pragma once
#include <cstdint>
#include <ctime>

// The year the calendar view shows, 1 to 9999: the update sets it from the date it reads; the
// main loop's year keys and the year dialog change it while the calendar is shown.
extern int16_t calendar_year;

// Nonzero: forget what is on the screen, so the next update draws everything afresh. 0: bring
// the moving parts up to the clock's time; the date line and calendar_year follow at every full
// hour, and at once when the clock has been set or the machine has slept. Always 0.
int16_t clock_tick(int16_t reset);
// Everything the update remembers, as the program starts, and calendar_year 2000 until its first
// update reads the date.
void clock_tick_power_on();

// Radians per second (and per minute) and per hour, built on the clock's pi of 3.14159.
constexpr float MINUTE_STEP = (float)(3.14159 / 30);
constexpr float HOUR_STEP = (float)(3.14159 / 6);

struct hand_xy {
    int16_t x, y;
};

// The point r pixels from the dial centre in the direction (v - d) * step, 0 at three o'clock
// and turning clockwise on the screen.
hand_xy hand_point(float v, float d, float step, int16_t r);

// The hour hand's position in hours, 0 to below 12.
float hour_value_at(uint8_t hour, uint8_t minute, uint8_t second);

// The date line for a local date: 21 bytes and a NUL, the weekday character last. Years are
// shown as four digits, those outside 1 to 9999 as the nearer of the two.
void format_date_line(const std::tm* local, char line[22]);

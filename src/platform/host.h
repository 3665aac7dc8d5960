// What a host (the window or the headless script runner) gives the device services, and what it
// feeds into them. Only hosts include this; the program sees devices.h, graphics.h and vga.h.
#pragma once
#include <cstdint>

struct host_clock_reading {
    int32_t year;
    uint8_t month, day, hour, minute, second, hundredths;
};

struct platform_host {
    // Called at every keyboard test or read and every mouse state read: take new input, present
    // what changed, advance virtual time. May wait briefly when nothing is new.
    void (*poll)();
    // The local wall-clock time now.
    void (*read_clock)(host_clock_reading* reading);
    void (*tone_start)(uint16_t hz);
    void (*tone_stop)();
    // Block for ms while the host stays alive (input queued, window repainted).
    void (*wait)(uint16_t ms);
    // getch found the buffer empty: block until a key is pushed.
    void (*wait_for_key)();
};

void platform_use_host(const platform_host* host);
const platform_host* platform_current_host();

// Thrown by a host to end the program at once (window closed, script finished).
struct host_stop {
    int status;
};

// Power-on state of the devices: empty key buffer, mouse at (0, 0) with no button down and its
// cursor counter at hidden, no tone, empty environment.
void devices_reset();

// Input from the host. keyboard_push stores one keystroke (ascii 0 and the scan code for a key
// without an ASCII code); a keystroke that finds the buffer full is dropped, as the BIOS does.
void keyboard_push(uint8_t ascii, uint8_t scan);
int keyboard_waiting();
// Position clamped to the screen; buttons: bit 0 left, bit 1 right.
void mouse_set_position(int16_t x, int16_t y);
void mouse_set_buttons(uint16_t buttons);

// What the host draws over the presented frame.
bool mouse_cursor_shown();
void mouse_cursor_position(int16_t* x, int16_t* y);
int mouse_cursor_counter();  // 0 = visible, below 0 hidden

// Proleptic Gregorian calendar arithmetic shared by the clock services and the hosts: day 0 is
// 1970-01-01; valid at least for the years 1 to 10000.
int64_t civil_day_number(int32_t year, int month, int day);
void civil_date_of(int64_t day_number, int32_t* year, uint8_t* month, uint8_t* day);
bool civil_date_valid(int32_t year, int month, int day);

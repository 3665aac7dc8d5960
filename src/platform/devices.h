// Keyboard, mouse driver, clock, speaker and heap as the program sees them. They work the same
// under every host; the host behind them (host.h) is a window or the headless script runner.
#pragma once
#include <cstdint>
#include <ctime>

// Keyboard with a BIOS-style type-ahead buffer of 15 keystrokes. getch gives a key's byte, or 0
// for a key without an ASCII code and then its scan code on the next call; it waits when the
// buffer is empty.
int kbhit();
int getch();

// Mouse driver, software interrupt 33h, functions 0 to 3 in ax; results in ax, bx, cx, dx.
struct mouse_registers {
    uint16_t ax, bx, cx, dx;
};
void mouse_interrupt(mouse_registers* regs);

// Clock.
struct dos_time_of_day {
    uint8_t ti_min, ti_hour, ti_hund, ti_sec;
};
struct dos_date {
    int16_t da_year;
    int8_t da_day, da_mon;
};
void gettime(dos_time_of_day* t);
void getdate(dos_date* d);
// Calendar time and its conversion: seconds counted in the machine's local time; dos_localtime
// gives the local date and time back (tm_year is year - 1900, tm_wday 0 = Sunday).
int64_t dos_time();
// The local clock's offset from UTC in seconds (east positive), as the host reports it with each
// reading; 0 when it reports none. A device of this machine alone: DOS kept no such thing.
int32_t dos_utc_offset();
void dos_localtime(int64_t t, std::tm* out);
// The program's own environment: the zone it names is kept but every reading stays the machine's
// local time.
int dos_putenv(const char* setting);
void dos_tzset();
const char* dos_getenv(const char* name);

// Speaker: a square wave of hz until nosound; delay blocks the program for ms.
void sound(uint16_t hz);
void nosound();
void delay(uint16_t ms);

// Far heap for the one screen buffer. Returns nullptr when it cannot be had.
void* farmalloc(uint32_t bytes);
void farfree(void* block);

// Power-on: empty key buffer, mouse at (0, 0) with no button down and its cursor counter at
// hidden, empty environment. The host stays installed.
void devices_power_on();

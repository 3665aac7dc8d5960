// Keyboard, mouse driver, clock, speaker, far heap and the program's environment, over whatever
// host is installed. Every service the program calls that can wait or read input goes through the
// host, so the same program runs in a window or on the headless script clock.
#include "platform/devices.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/civil_date.h"
#include "platform/device_inputs.h"
#include "platform/host_interface.h"
#include "platform/machine_inspect.h"

// ---- The host ---------------------------------------------------------------------------------

// Until a host is installed: no input ever comes, the clock stands at 2000-01-01 and a blocking
// key read ends the program, so a stray call can never hang.
static void quiet_poll(void*) {}
static void quiet_read_clock(void*, host_clock_reading* reading) {
    *reading = host_clock_reading{2000, 1, 1, 0, 0, 0, 0};
}
static void quiet_tone_start(void*, uint16_t) {}
static void quiet_tone_stop(void*) {}
static void quiet_wait(void*, uint16_t) {}
static void quiet_wait_for_key(void*) {
    throw host_stop{1};
}
static const platform_host QUIET_HOST = {nullptr, quiet_poll, quiet_read_clock, quiet_tone_start,
                                         quiet_tone_stop, quiet_wait, quiet_wait_for_key};

static const platform_host* host = &QUIET_HOST;

void platform_use_host(const platform_host* new_host) {
    host = new_host ? new_host : &QUIET_HOST;
}

const platform_host* platform_current_host() {
    return host;
}

// ---- Keyboard ---------------------------------------------------------------------------------

// The BIOS ring buffer has 16 words and keeps one free, so it holds 15 keystrokes.
constexpr int KEY_SLOTS = 16;
static uint16_t key_ring[KEY_SLOTS];  // ascii in the low byte, scan code in the high byte
static int key_head = 0;              // next to read
static int key_tail = 0;              // next to write
static int pending_scan = -1;         // scan code of an extended key whose 0 getch has returned

void keyboard_push(uint8_t ascii, uint8_t scan) {
    int next = (key_tail + 1) % KEY_SLOTS;
    if (next == key_head) {
        return;  // full: the BIOS drops the keystroke
    }
    key_ring[key_tail] = (uint16_t)(ascii | (scan << 8));
    key_tail = next;
}

int keyboard_waiting() {
    return (key_tail - key_head + KEY_SLOTS) % KEY_SLOTS;
}

int kbhit() {
    host->poll(host->context);
    return pending_scan >= 0 || key_head != key_tail;
}

int getch() {
    host->poll(host->context);
    if (pending_scan >= 0) {
        int scan = pending_scan;
        pending_scan = -1;
        return scan;
    }
    while (key_head == key_tail) {
        host->wait_for_key(host->context);
    }
    uint16_t stroke = key_ring[key_head];
    key_head = (key_head + 1) % KEY_SLOTS;
    uint8_t ascii = (uint8_t)(stroke & 0xFF);
    if (ascii == 0) {
        pending_scan = stroke >> 8;
    }
    return ascii;
}

// ---- Mouse driver -----------------------------------------------------------------------------

static int16_t pointer_x = 0;
static int16_t pointer_y = 0;
static uint16_t button_state = 0;
static int cursor_counter = -1;  // 0 visible; below 0 hidden, also before the first reset

void mouse_set_position(int16_t x, int16_t y) {
    pointer_x = x < 0 ? 0 : (x > 639 ? 639 : x);
    pointer_y = y < 0 ? 0 : (y > 479 ? 479 : y);
}

void mouse_set_buttons(uint16_t buttons) {
    button_state = buttons & 3;
}

bool mouse_cursor_shown() {
    return cursor_counter == 0;
}

void mouse_cursor_position(int16_t* x, int16_t* y) {
    *x = pointer_x;
    *y = pointer_y;
}

int mouse_cursor_counter() {
    return cursor_counter;
}

// The reset leaves the pointer where the host has it (the window's real pointer, the script's
// last `mouse`) instead of centring it: the host owns the position, and both hosts then agree.
void mouse_interrupt(mouse_registers* regs) {
    switch (regs->ax) {
    case 0:
        regs->ax = 0xFFFF;
        regs->bx = 2;
        cursor_counter = -1;
        break;
    case 1:
        if (cursor_counter < 0) {
            cursor_counter++;
        }
        break;
    case 2:
        if (cursor_counter > -32768) {
            cursor_counter--;
        }
        break;
    case 3:
        host->poll(host->context);
        regs->bx = button_state;
        regs->cx = (uint16_t)pointer_x;
        regs->dx = (uint16_t)pointer_y;
        break;
    default:
        break;
    }
}

// ---- Clock ------------------------------------------------------------------------------------

void gettime(dos_time_of_day* t) {
    host_clock_reading now;
    host->read_clock(host->context, &now);
    t->ti_hour = now.hour;
    t->ti_min = now.minute;
    t->ti_sec = now.second;
    t->ti_hund = now.hundredths;
}

void getdate(dos_date* d) {
    host_clock_reading now;
    host->read_clock(host->context, &now);
    d->da_year = (int16_t)now.year;
    d->da_mon = (int8_t)now.month;
    d->da_day = (int8_t)now.day;
}

int64_t dos_time() {
    host_clock_reading now;
    host->read_clock(host->context, &now);
    return civil_day_number(now.year, now.month, now.day) * 86400 + now.hour * 3600 + now.minute * 60 +
           now.second;
}

int32_t dos_utc_offset() {
    host_clock_reading now;
    host->read_clock(host->context, &now);
    return now.utc_offset;
}

void dos_localtime(int64_t t, std::tm* out) {
    int64_t days = civil_floor_div(t, 86400);
    int64_t second_of_day = t - days * 86400;
    int32_t year;
    uint8_t month, day;
    civil_date_of(days, &year, &month, &day);
    std::memset(out, 0, sizeof *out);
    out->tm_year = year - 1900;
    out->tm_mon = month - 1;
    out->tm_mday = day;
    out->tm_hour = (int)(second_of_day / 3600);
    out->tm_min = (int)(second_of_day / 60 % 60);
    out->tm_sec = (int)(second_of_day % 60);
    int64_t weekday = (days + 4) % 7;  // 1970-01-01 was a Thursday
    out->tm_wday = (int)(weekday < 0 ? weekday + 7 : weekday);
    out->tm_yday = civil_day_of_year(year, month, day);
    out->tm_isdst = 0;
}

// ---- The program's environment ----------------------------------------------------------------

// Kept apart from the process environment: the program's "TZ=PST8PDT" must not turn the machine's
// local clock into Pacific time for the conversions, so every reading stays local.
constexpr int ENVIRONMENT_SLOTS = 16;
static std::string environment[ENVIRONMENT_SLOTS];

static int environment_slot(const char* name, size_t name_length) {
    for (int i = 0; i < ENVIRONMENT_SLOTS; i++) {
        const std::string& entry = environment[i];
        if (entry.size() > name_length && entry.compare(0, name_length, name, name_length) == 0 &&
            entry[name_length] == '=') {
            return i;
        }
    }
    return -1;
}

int dos_putenv(const char* setting) {
    const char* equals = setting ? std::strchr(setting, '=') : nullptr;
    if (!equals || equals == setting) {
        return -1;
    }
    size_t name_length = (size_t)(equals - setting);
    int slot = environment_slot(setting, name_length);
    if (equals[1] == '\0') {  // "NAME=" removes the variable
        if (slot >= 0) {
            environment[slot].clear();
        }
        return 0;
    }
    if (slot < 0) {
        for (int i = 0; i < ENVIRONMENT_SLOTS && slot < 0; i++) {
            if (environment[i].empty()) {
                slot = i;
            }
        }
        if (slot < 0) {
            return -1;
        }
    }
    environment[slot] = setting;
    return 0;
}

// The zone is kept in the program's environment only; the conversions read the host's local
// clock directly, so there is nothing to recompute.
void dos_tzset() {}

const char* dos_getenv(const char* name) {
    if (!name) {
        return nullptr;
    }
    size_t name_length = std::strlen(name);
    int slot = environment_slot(name, name_length);
    return slot < 0 ? nullptr : environment[slot].c_str() + name_length + 1;
}

// ---- Speaker ----------------------------------------------------------------------------------

void sound(uint16_t hz) {
    host->tone_start(host->context, hz);
}

void nosound() {
    host->tone_stop(host->context);
}

void delay(uint16_t ms) {
    host->wait(host->context, ms);
}

// ---- Far heap ---------------------------------------------------------------------------------

static int allocations_to_fail = 0;

void farmalloc_fail_next(int count) {
    allocations_to_fail = count < 0 ? 0 : count;
}

void* farmalloc(uint32_t bytes) {
    if (allocations_to_fail > 0) {
        allocations_to_fail--;
        return nullptr;
    }
    return std::malloc(bytes ? bytes : 1);
}

void farfree(void* block) {
    std::free(block);
}

// ---- Power-on ---------------------------------------------------------------------------------

void devices_power_on() {
    key_head = key_tail = 0;
    pending_scan = -1;
    pointer_x = pointer_y = 0;
    button_state = 0;
    cursor_counter = -1;
    for (std::string& entry : environment) {
        entry.clear();
    }
    allocations_to_fail = 0;
}

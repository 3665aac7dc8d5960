// The page's keyboard and pointer events into the emulated BIOS keyboard and mouse driver. The
// page queues them as they come (the program is asleep then) and they are taken here, between the
// program's polls. Keys come by their DOM key name ("Enter", "ArrowUp", "a", "+"); the page has
// already kept its own keys (fullscreen, mute) for itself.
#include <emscripten.h>

#include <cstdint>
#include <cstring>

#include "host/web/web_host.h"
#include "platform/bios_keys.h"
#include "platform/device_inputs.h"

namespace {

// The page's numbers for them (web/page.js).
enum event_kind { EVENT_KEY = 1, EVENT_MOVE, EVENT_PRESS, EVENT_RELEASE, EVENT_OVER, EVENT_BLUR, EVENT_SHOWN };

// The keys without a character, as DOM names them, and the script language's name of their BIOS
// keystroke. A keypad key names itself by what it does (Num Lock decides), as the window's does.
struct named_key {
    const char* dom;
    const char* bios;
};
const named_key NAMED_KEYS[] = {
    {"Enter", "Enter"},   {"Escape", "Esc"},        {"Backspace", "Backspace"}, {"Tab", "Tab"},
    {"F1", "F1"},         {"F2", "F2"},             {"F3", "F3"},               {"F4", "F4"},
    {"F5", "F5"},         {"F6", "F6"},             {"F7", "F7"},               {"F8", "F8"},
    {"F9", "F9"},         {"F10", "F10"},           {"Home", "Home"},           {"ArrowUp", "Up"},
    {"PageUp", "PageUp"}, {"ArrowLeft", "Left"},    {"ArrowRight", "Right"},    {"End", "End"},
    {"ArrowDown", "Down"}, {"PageDown", "PageDown"},
};

// Scan codes of the printable characters on a US keyboard, unshifted and shifted, row by row.
struct key_row {
    uint8_t first_scan;
    const char* plain;
    const char* shifted;
};
const key_row KEY_ROWS[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    {SCAN_SPACE, " ", " "},
};

uint8_t scan_of_character(char c) {
    for (const key_row& row : KEY_ROWS) {
        for (int i = 0; row.plain[i]; i++) {
            if (row.plain[i] == c || row.shifted[i] == c) {
                return (uint8_t)(row.first_scan + i);
            }
        }
    }
    return 0;
}

void push_key(const char* name) {
    size_t length = std::strlen(name);
    if (length == 1) {
        unsigned char c = (unsigned char)name[0];
        if (c >= 0x20 && c < 0x7F) {
            keyboard_push(c, scan_of_character((char)c));
        }
        return;
    }
    for (const named_key& key : NAMED_KEYS) {
        if (std::strcmp(key.dom, name) != 0) {
            continue;
        }
        for (const bios_key& bios : BIOS_KEYS) {
            if (std::strcmp(bios.name, key.bios) == 0) {
                keyboard_push(bios.ascii, bios.scan);
                return;
            }
        }
    }
}

// The program reads the buttons' state, not their changes, so a click whose press and release
// arrive together would pass unseen: a release waits until the press has been there for a few
// polls (a pass of the program's loop reads the keyboard and both buttons). A tap is the same.
constexpr int HOLD_POLLS = 4;
uint16_t buttons = 0;
uint16_t buttons_shown = 0;
uint16_t release_waiting = 0;
int polls_since_press = HOLD_POLLS;

void set_button(uint16_t bit, bool down) {
    if (down) {
        buttons |= bit;
        buttons_shown |= bit;
        release_waiting &= (uint16_t)~bit;
        polls_since_press = 0;
    } else {
        buttons &= (uint16_t)~bit;
        if (polls_since_press < HOLD_POLLS) {
            release_waiting |= bit;
        } else {
            buttons_shown &= (uint16_t)~bit;
        }
    }
    mouse_set_buttons(buttons_shown);
}

}  // namespace

// One queued event into event[0..3] (kind, x, y, button bit) and, for a key, its name; 0 when none
// is left.
EM_JS(int, web_page_next_event, (int32_t* event, char* name, int capacity), {
    return ORV.nextEvent(event, name, capacity);
});

bool web_input_take() {
    int32_t event[4];
    char name[32];
    bool any = false;
    while (web_page_next_event(event, name, (int)sizeof name)) {
        any = true;
        switch (event[0]) {
        case EVENT_KEY:
            push_key(name);
            break;
        case EVENT_MOVE:
            mouse_set_position((int16_t)event[1], (int16_t)event[2]);
            break;
        case EVENT_PRESS:
        case EVENT_RELEASE:
            mouse_set_position((int16_t)event[1], (int16_t)event[2]);
            set_button((uint16_t)event[3], event[0] == EVENT_PRESS);
            break;
        case EVENT_OVER:
            web_screen_pointer_over(event[1] != 0);
            break;
        case EVENT_BLUR:
            buttons = buttons_shown = release_waiting = 0;  // a release outside would never arrive
            mouse_set_buttons(0);
            break;
        case EVENT_SHOWN:
            web_screen_mark_all();  // nothing was drawn while hidden
            break;
        default:
            break;
        }
    }
    return any;
}

bool web_input_counts_poll() {
    if (!release_waiting) {
        return false;
    }
    if (++polls_since_press >= HOLD_POLLS) {
        buttons_shown = (uint16_t)((buttons_shown & ~release_waiting) | buttons);
        release_waiting = 0;
        mouse_set_buttons(buttons_shown);
    }
    return true;
}

void web_input_power_on() {
    buttons = buttons_shown = release_waiting = 0;
    polls_since_press = HOLD_POLLS;
}

// The page's keyboard and pointer events into the emulated BIOS keyboard and mouse driver. The
// page queues them as they come (the program is asleep then) and they are taken here, between the
// program's polls. Keys come by their DOM key name ("Enter", "ArrowUp", "a", "+") with their
// modifiers, and go through the window's one key path (key_path.h), so the page has the window's
// key table, its own keys (fullscreen, mute) included.
#include <emscripten.h>

#include <cstdint>
#include <cstring>

#include "host/core/click_hold.h"
#include "host/core/key_path.h"
#include "host/web/web_host.h"
#include "platform/device_inputs.h"

EM_JS(void, web_page_toggle_fullscreen, (), { ORV.toggleFullscreen(); });
EM_JS(void, web_page_toggle_mute, (), { ORV.toggleMute(); });

namespace {

// The page's numbers for them (web/page.js).
enum event_kind { EVENT_KEY = 1, EVENT_MOVE, EVENT_PRESS, EVENT_RELEASE, EVENT_OVER, EVENT_BLUR, EVENT_SHOWN };

// The keys without a character, as the DOM's KeyboardEvent.key names them. A keypad key names
// itself by what it does (Num Lock decides), so its arrows come as arrows; only its Enter is told
// apart, by its code.
struct named_key {
    const char* dom;
    host_key key;
};
const named_key NAMED_KEYS[] = {
    {"Enter", host_key::enter},         {"Escape", host_key::escape},   {"Backspace", host_key::backspace},
    {"Tab", host_key::tab},             {"ArrowUp", host_key::up},      {"ArrowDown", host_key::down},
    {"ArrowLeft", host_key::left},      {"ArrowRight", host_key::right}, {"Home", host_key::home},
    {"End", host_key::end},             {"PageUp", host_key::page_up},  {"PageDown", host_key::page_down},
    {"F1", host_key::f1},   {"F2", host_key::f2},   {"F3", host_key::f3},   {"F4", host_key::f4},
    {"F5", host_key::f5},   {"F6", host_key::f6},   {"F7", host_key::f7},   {"F8", host_key::f8},
    {"F9", host_key::f9},   {"F10", host_key::f10}, {"F11", host_key::f11}, {"F12", host_key::f12},
};

// One UTF-8 character, the whole of name, as a code point; 0 when name is not one character.
uint32_t only_character(const char* name) {
    const unsigned char* p = (const unsigned char*)name;
    uint32_t c = p[0];
    int more = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (more < 0) {
        return 0;
    }
    if (more) {
        c &= 0x3Fu >> more;
    }
    for (int i = 1; i <= more; i++) {
        if ((p[i] & 0xC0) != 0x80) {
            return 0;
        }
        c = c << 6 | (p[i] & 0x3Fu);
    }
    return p[more + 1] == 0 ? c : 0;
}

// Flags of the page's key events (web/page.js), beside the key path's modifiers.
constexpr int32_t KEY_FLAG_REPEAT = 0x100;
constexpr int32_t KEY_FLAG_KEYPAD = 0x200;

void take_key(const char* name, int32_t flags) {
    key_event event;
    event.modifiers = (uint8_t)(flags & 0xFF);
    event.repeat = (flags & KEY_FLAG_REPEAT) != 0;
    uint32_t c = only_character(name);
    if (c) {
        event.key = host_key::character;
        event.character = c;
    } else {
        for (const named_key& key : NAMED_KEYS) {
            if (std::strcmp(key.dom, name) == 0) {
                event.key = key.key;
                break;
            }
        }
        if (event.key == host_key::enter && (flags & KEY_FLAG_KEYPAD)) {
            event.key = host_key::keypad_enter;
        }
    }
    key_actions actions;
    actions.toggle_fullscreen = [](void*) { web_page_toggle_fullscreen(); };
    actions.toggle_mute = [](void*) { web_page_toggle_mute(); };
    key_dispatch(event, actions);
}

// The input's state: the click hold-back (click_hold.h; a tap is held back as a click is).
struct web_input_state {
    click_hold hold;
};

web_input_state the_input;
web_input_state* const input = &the_input;

}  // namespace

// One queued event into event[0..3] (kind, x, y, button bit or a key's modifiers and flags) and, for a key, its name; 0 when none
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
            take_key(name, event[3]);
            break;
        case EVENT_MOVE:
            mouse_set_position((int16_t)event[1], (int16_t)event[2]);
            break;
        case EVENT_PRESS:
        case EVENT_RELEASE:
            mouse_set_position((int16_t)event[1], (int16_t)event[2]);
            mouse_set_buttons(click_hold_button(&input->hold, (uint16_t)event[3], event[0] == EVENT_PRESS));
            break;
        case EVENT_OVER:
            web_screen_pointer_over(event[1] != 0);
            break;
        case EVENT_BLUR:
            click_hold_drop(&input->hold);  // a release outside would never arrive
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
    bool released = false;
    bool holding = click_hold_poll(&input->hold, &released);
    if (released) {
        mouse_set_buttons(input->hold.shown);
    }
    return holding;
}

void web_input_power_on() {
    input->hold = click_hold{};
}

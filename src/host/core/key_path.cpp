#include "host/core/key_path.h"

#include "platform/bios_keys.h"
#include "platform/device_inputs.h"

namespace {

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

key_outcome stroke(uint8_t ascii, uint8_t scan) {
    key_outcome outcome;
    outcome.kind = key_outcome::keystroke;
    outcome.ascii = ascii;
    outcome.scan = scan;
    return outcome;
}

key_outcome action(key_outcome::kind_t kind, bool repeat) {
    key_outcome outcome;
    outcome.kind = repeat ? key_outcome::nothing : kind;  // held down, the window's keys act once
    return outcome;
}

}  // namespace

uint8_t key_scan_of_character(char c) {
    for (const key_row& row : KEY_ROWS) {
        for (int i = 0; row.plain[i]; i++) {
            if (row.plain[i] == c || row.shifted[i] == c) {
                return (uint8_t)(row.first_scan + i);
            }
        }
    }
    return 0;
}

key_outcome key_translate(const key_event& event) {
    bool alt = (event.modifiers & (KEY_MOD_LEFT_ALT | KEY_MOD_RIGHT_ALT)) != 0;
    bool num_lock = (event.modifiers & KEY_MOD_NUM_LOCK) != 0;
    switch (event.key) {
    case host_key::none:
        return key_outcome{};
    case host_key::character: {
        uint32_t c = event.character;
        if ((event.modifiers & KEY_MOD_CTRL) && (c == 'm' || c == 'M')) {
            return action(key_outcome::toggle_mute, event.repeat);
        }
        // Alt+key is no character; AltGr still types. The program takes printable ASCII only.
        if ((event.modifiers & KEY_MOD_LEFT_ALT) || c < 0x20 || c >= 0x7F) {
            return key_outcome{};
        }
        return stroke((uint8_t)c, key_scan_of_character((char)c));
    }
    case host_key::enter:
    case host_key::keypad_enter:
        return alt ? action(key_outcome::toggle_fullscreen, event.repeat) : stroke(ASCII_ENTER, SCAN_ENTER);
    case host_key::escape: return stroke(ASCII_ESC, SCAN_ESC);
    case host_key::backspace: return stroke(ASCII_BACKSPACE, SCAN_BACKSPACE);
    case host_key::tab: return stroke(ASCII_TAB, SCAN_TAB);
    case host_key::f11: return action(key_outcome::toggle_fullscreen, event.repeat);
    case host_key::f12: return key_outcome{};
    case host_key::home: return stroke(0, SCAN_HOME);
    case host_key::up: return stroke(0, SCAN_UP);
    case host_key::page_up: return stroke(0, SCAN_PAGE_UP);
    case host_key::left: return stroke(0, SCAN_LEFT);
    case host_key::right: return stroke(0, SCAN_RIGHT);
    case host_key::end: return stroke(0, SCAN_END);
    case host_key::down: return stroke(0, SCAN_DOWN);
    case host_key::page_down: return stroke(0, SCAN_PAGE_DOWN);
    default:
        break;
    }
    if (event.key >= host_key::f1 && event.key <= host_key::f10) {
        return stroke(0, (uint8_t)(SCAN_F1 + ((int)event.key - (int)host_key::f1)));
    }
    // The keypad's keys are arrows and paging keys while Num Lock is off; with it on they type
    // digits, which come as characters.
    if (num_lock) {
        return key_outcome{};
    }
    switch (event.key) {
    case host_key::keypad_7: return stroke(0, SCAN_HOME);
    case host_key::keypad_8: return stroke(0, SCAN_UP);
    case host_key::keypad_9: return stroke(0, SCAN_PAGE_UP);
    case host_key::keypad_4: return stroke(0, SCAN_LEFT);
    case host_key::keypad_6: return stroke(0, SCAN_RIGHT);
    case host_key::keypad_1: return stroke(0, SCAN_END);
    case host_key::keypad_2: return stroke(0, SCAN_DOWN);
    case host_key::keypad_3: return stroke(0, SCAN_PAGE_DOWN);
    default: return key_outcome{};
    }
}

key_outcome key_dispatch(const key_event& event, const key_actions& actions) {
    key_outcome outcome = key_translate(event);
    switch (outcome.kind) {
    case key_outcome::keystroke:
        if (actions.keystroke) {
            actions.keystroke(actions.context, outcome.ascii, outcome.scan);
        } else {
            keyboard_push(outcome.ascii, outcome.scan);
        }
        break;
    case key_outcome::toggle_fullscreen:
        if (actions.toggle_fullscreen) {
            actions.toggle_fullscreen(actions.context);  // the host's own key: the program never sees it
        }
        break;
    case key_outcome::toggle_mute:
        if (actions.toggle_mute) {
            actions.toggle_mute(actions.context);
        }
        break;
    case key_outcome::nothing:
        break;
    }
    return outcome;
}

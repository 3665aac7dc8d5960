// The keys the window knows, whatever display system they come from, and what each means: a
// keystroke for the program (its BIOS codes) or one of the window's own actions. Every backend
// (SDL scancodes, xkb keysyms, a browser's key codes) maps its keys into host_key and asks
// key_translate, so all of them give the same key table. No display system is known here.
#pragma once
#include <cstdint>

enum class host_key : uint8_t {
    none,
    character,  // a character was typed: key_event.character says which
    enter,
    keypad_enter,
    escape,
    backspace,
    tab,
    up,
    down,
    left,
    right,
    home,
    end,
    page_up,
    page_down,
    // The keypad's digit keys as keys (not as the digits they type with Num Lock on).
    keypad_1,
    keypad_2,
    keypad_3,
    keypad_4,
    keypad_6,
    keypad_7,
    keypad_8,
    keypad_9,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
};

// Modifiers held with the key.
constexpr uint8_t KEY_MOD_SHIFT = 1;
constexpr uint8_t KEY_MOD_CTRL = 2;
constexpr uint8_t KEY_MOD_LEFT_ALT = 4;   // Alt
constexpr uint8_t KEY_MOD_RIGHT_ALT = 8;  // AltGr on most layouts: still types characters
constexpr uint8_t KEY_MOD_NUM_LOCK = 16;

struct key_event {
    host_key key = host_key::none;
    // host_key::character: the character typed, as a Unicode code point. A backend whose text
    // arrives apart from its key presses (SDL's text input) sends the text as characters and,
    // of the letter keys, only those pressed with Ctrl.
    uint32_t character = 0;
    uint8_t modifiers = 0;
    bool repeat = false;  // the key's autorepeat
};

struct key_outcome {
    enum kind_t : uint8_t {
        nothing,            // not a key of the program's or the window's
        keystroke,          // ascii and scan go to the program (keyboard_push)
        toggle_fullscreen,  // F11, Alt+Enter
        toggle_mute,        // Ctrl+M
    } kind = nothing;
    uint8_t ascii = 0;
    uint8_t scan = 0;
};

key_outcome key_translate(const key_event& event);

// The scan code a US keyboard gives a printable ASCII character, 0 for none.
uint8_t key_scan_of_character(char c);

// Where a key's outcome goes: a keystroke to the program's keyboard (keyboard_push, or `keystroke`
// where one is given), the window's own actions to the host that has them. The host's context
// is handed to each.
struct key_actions {
    void* context = nullptr;
    void (*toggle_fullscreen)(void* context) = nullptr;
    void (*toggle_mute)(void* context) = nullptr;
    void (*keystroke)(void* context, uint8_t ascii, uint8_t scan) = nullptr;
};

// Translates the key and does what it means; returns what it meant.
key_outcome key_dispatch(const key_event& event, const key_actions& actions);

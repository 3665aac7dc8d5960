// The one key table every backend shares: each key the window knows, with the modifiers that
// change its meaning, against the keystroke or window action it must give.
#include <gtest/gtest.h>

#include "host/core/key_path.h"
#include "platform/bios_keys.h"
#include "platform/device_inputs.h"

namespace {

// One row of the table: the event fed to key_translate and the outcome it must give. Rows are
// filled by position, so the field order matters: ascii comes before scan, and swapping the two
// would still compile. For the digit row that means '7' first, then 0x08.
struct key_case {
    const char* what;
    key_event event;
    key_outcome::kind_t kind;
    // Compared only when kind is a keystroke. A zero ascii is then a real expectation: F1 must
    // give ascii 0 together with SCAN_F1. In the other rows both zeros are mere filler.
    uint8_t ascii, scan;
};

// Builds an event for a key that is not a character, leaving the character field as key_event sets
// it up. The modifiers are bits and may be joined with |, as Ctrl+Shift+M does.
key_event key(host_key k, uint8_t modifiers = 0, bool repeat = false) {
    key_event e;
    e.key = k;
    e.modifiers = modifiers;
    e.repeat = repeat;
    return e;
}

// The code is kept at 32 bits so that a character beyond ASCII arrives whole. Cut to a byte,
// 0x4E2D would become 0x2D, which is '-', and the "not ASCII" row would no longer test what it
// says.
key_event typed(uint32_t c, uint8_t modifiers = 0, bool repeat = false) {
    key_event e = key(host_key::character, modifiers, repeat);
    e.character = c;
    return e;
}

constexpr auto STROKE = key_outcome::keystroke;
constexpr auto NOTHING = key_outcome::nothing;
constexpr auto FULL = key_outcome::toggle_fullscreen;
constexpr auto MUTE = key_outcome::toggle_mute;

// Neighbouring rows differ in one condition to pin down its effect. Right Alt lets '@' through
// while left Alt stops '1', yet either one turns Enter into the fullscreen toggle. A held key
// repeats a digit but must not repeat a toggle.
const key_case KEYS[] = {
    {"digit", typed('7'), STROKE, '7', 0x08},
    {"zero", typed('0'), STROKE, '0', 0x0B},
    {"plus (shifted =)", typed('+', KEY_MOD_SHIFT), STROKE, '+', 0x0D},
    {"minus", typed('-'), STROKE, '-', 0x0C},
    {"space", typed(' '), STROKE, ' ', SCAN_SPACE},
    {"capital letter", typed('Q', KEY_MOD_SHIFT), STROKE, 'Q', 0x10},
    {"AltGr still types", typed('@', KEY_MOD_RIGHT_ALT), STROKE, '@', 0x03},
    {"Alt+digit is no character", typed('1', KEY_MOD_LEFT_ALT), NOTHING, 0, 0},
    {"not ASCII", typed(0x4E2D), NOTHING, 0, 0},
    {"a control character", typed('\r'), NOTHING, 0, 0},
    {"Enter", key(host_key::enter), STROKE, ASCII_ENTER, SCAN_ENTER},
    {"keypad Enter", key(host_key::keypad_enter), STROKE, ASCII_ENTER, SCAN_ENTER},
    {"Ctrl+Enter is Enter", key(host_key::enter, KEY_MOD_CTRL), STROKE, ASCII_ENTER, SCAN_ENTER},
    {"Alt+Enter", key(host_key::enter, KEY_MOD_LEFT_ALT), FULL, 0, 0},
    {"AltGr+keypad Enter", key(host_key::keypad_enter, KEY_MOD_RIGHT_ALT), FULL, 0, 0},
    {"Alt+Enter held", key(host_key::enter, KEY_MOD_LEFT_ALT, true), NOTHING, 0, 0},
    {"Esc", key(host_key::escape), STROKE, ASCII_ESC, SCAN_ESC},
    {"Backspace", key(host_key::backspace), STROKE, ASCII_BACKSPACE, SCAN_BACKSPACE},
    {"Tab", key(host_key::tab), STROKE, ASCII_TAB, SCAN_TAB},
    {"F1", key(host_key::f1), STROKE, 0, SCAN_F1},
    {"F2", key(host_key::f2), STROKE, 0, SCAN_F2},
    {"F10", key(host_key::f10), STROKE, 0, SCAN_F10},
    {"F11", key(host_key::f11), FULL, 0, 0},
    {"F11 held", key(host_key::f11, 0, true), NOTHING, 0, 0},
    {"F12", key(host_key::f12), NOTHING, 0, 0},
    {"Ctrl+M", typed('m', KEY_MOD_CTRL), MUTE, 0, 0},
    {"Ctrl+Shift+M", typed('M', KEY_MOD_CTRL | KEY_MOD_SHIFT), MUTE, 0, 0},
    {"Ctrl+M held", typed('m', KEY_MOD_CTRL, true), NOTHING, 0, 0},
    {"m", typed('m'), STROKE, 'm', 0x32},
    {"held digit repeats", typed('5', 0, true), STROKE, '5', 0x06},
    {"Up", key(host_key::up), STROKE, 0, SCAN_UP},
    {"Down", key(host_key::down), STROKE, 0, SCAN_DOWN},
    {"Left", key(host_key::left), STROKE, 0, SCAN_LEFT},
    {"Right", key(host_key::right), STROKE, 0, SCAN_RIGHT},
    {"Home", key(host_key::home), STROKE, 0, SCAN_HOME},
    {"End", key(host_key::end), STROKE, 0, SCAN_END},
    {"PageUp", key(host_key::page_up), STROKE, 0, SCAN_PAGE_UP},
    {"PageDown", key(host_key::page_down), STROKE, 0, SCAN_PAGE_DOWN},
    {"arrow with Num Lock on", key(host_key::up, KEY_MOD_NUM_LOCK), STROKE, 0, SCAN_UP},
    {"keypad 8 without Num Lock", key(host_key::keypad_8), STROKE, 0, SCAN_UP},
    {"keypad 7", key(host_key::keypad_7), STROKE, 0, SCAN_HOME},
    {"keypad 9", key(host_key::keypad_9), STROKE, 0, SCAN_PAGE_UP},
    {"keypad 4", key(host_key::keypad_4), STROKE, 0, SCAN_LEFT},
    {"keypad 6", key(host_key::keypad_6), STROKE, 0, SCAN_RIGHT},
    {"keypad 1", key(host_key::keypad_1), STROKE, 0, SCAN_END},
    {"keypad 2", key(host_key::keypad_2), STROKE, 0, SCAN_DOWN},
    {"keypad 3", key(host_key::keypad_3), STROKE, 0, SCAN_PAGE_DOWN},
    {"keypad 8 with Num Lock types, as a character", key(host_key::keypad_8, KEY_MOD_NUM_LOCK), NOTHING, 0, 0},
    {"no key", key(host_key::none), NOTHING, 0, 0},
};

TEST(KeyPath, EveryKeyOfTheTable) {
    for (const key_case& c : KEYS) {
        SCOPED_TRACE(c.what);
        // The event is the only input, so a held key is known by its repeat flag and not by the
        // rows before it.
        key_outcome got = key_translate(c.event);
        EXPECT_EQ(got.kind, c.kind);
        if (c.kind == STROKE) {
            EXPECT_EQ(got.ascii, c.ascii);
            EXPECT_EQ(got.scan, c.scan);
        }
    }
}

// Every printable ASCII character reaches the program as itself, with the scan code of its key
// (space included); the US keyboard has them all.
TEST(KeyPath, EveryPrintableCharacterHasItsKey) {
    // The range ends at 0x7E, leaving out the control character 0x7F. No modifiers are passed, so
    // 'A' must translate even without the Shift bit.
    for (uint32_t c = 0x20; c < 0x7F; c++) {
        SCOPED_TRACE(::testing::Message() << "character " << (char)c);
        key_outcome got = key_translate(typed(c));
        EXPECT_EQ(got.kind, STROKE);
        EXPECT_EQ(got.ascii, c);
        // Only a missing scan code fails here; exact codes are checked for the characters in KEYS,
        // such as 0x32 for 'm'.
        EXPECT_NE(got.scan, 0);
    }
}

}  // namespace

// The key path's outcome goes where it belongs: a keystroke to the program, the window's keys to
// the host that has them, and nothing for a key of neither.
TEST(KeyDispatch, EachOutcomeReachesItsOneTaker) {
    struct taken {
        int strokes = 0, fullscreen = 0, mute = 0;
        uint8_t ascii = 0, scan = 0;
    };
    key_actions actions;
    actions.keystroke = [](void* context, uint8_t ascii, uint8_t scan) {
        taken* t = (taken*)context;
        t->strokes++;
        t->ascii = ascii;
        t->scan = scan;
    };
    actions.toggle_fullscreen = [](void* context) { ((taken*)context)->fullscreen++; };
    actions.toggle_mute = [](void* context) { ((taken*)context)->mute++; };
    for (const key_case& c : KEYS) {
        SCOPED_TRACE(c.what);
        taken t;
        actions.context = &t;
        key_outcome outcome = key_dispatch(c.event, actions);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(t.strokes, c.kind == STROKE ? 1 : 0);
        EXPECT_EQ(t.fullscreen, c.kind == FULL ? 1 : 0);
        EXPECT_EQ(t.mute, c.kind == MUTE ? 1 : 0);
        if (c.kind == STROKE) {
            EXPECT_EQ(t.ascii, c.ascii);
            EXPECT_EQ(t.scan, c.scan);
        }
    }
    // A host without a window action drops it; a keystroke with no taker goes to the keyboard.
    key_actions none;
    EXPECT_EQ(key_dispatch(key(host_key::f11), none).kind, FULL);
    int before = keyboard_waiting();
    key_dispatch(key(host_key::escape), none);
    EXPECT_EQ(keyboard_waiting(), before + 1);
}

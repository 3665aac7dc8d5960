// The seat: keys through the compositor's keymap (libxkbcommon), repeated at the compositor's
// rate by a deadline the host's wait keeps (no thread), and the pointer in device pixels of the
// buffer, with the compositor's cursor hidden over the window (the program draws its own).
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <xkbcommon/xkbcommon-keysyms.h>

#include "host/window/wayland/wayland_internal.h"

namespace {

// Keysyms of the keys without a character, and of the keypad's keys with Num Lock off.
struct named_key {
    xkb_keysym_t sym;
    host_key key;
};
const named_key NAMED_KEYS[] = {
    {XKB_KEY_Return, host_key::enter},       {XKB_KEY_KP_Enter, host_key::keypad_enter},
    {XKB_KEY_Escape, host_key::escape},      {XKB_KEY_BackSpace, host_key::backspace},
    {XKB_KEY_Tab, host_key::tab},            {XKB_KEY_ISO_Left_Tab, host_key::tab},
    {XKB_KEY_Up, host_key::up},              {XKB_KEY_Down, host_key::down},
    {XKB_KEY_Left, host_key::left},          {XKB_KEY_Right, host_key::right},
    {XKB_KEY_Home, host_key::home},          {XKB_KEY_End, host_key::end},
    {XKB_KEY_Prior, host_key::page_up},      {XKB_KEY_Next, host_key::page_down},
    {XKB_KEY_KP_End, host_key::keypad_1},    {XKB_KEY_KP_Down, host_key::keypad_2},
    {XKB_KEY_KP_Next, host_key::keypad_3},   {XKB_KEY_KP_Left, host_key::keypad_4},
    {XKB_KEY_KP_Right, host_key::keypad_6},  {XKB_KEY_KP_Home, host_key::keypad_7},
    {XKB_KEY_KP_Up, host_key::keypad_8},     {XKB_KEY_KP_Prior, host_key::keypad_9},
    {XKB_KEY_F1, host_key::f1},              {XKB_KEY_F2, host_key::f2},
    {XKB_KEY_F3, host_key::f3},              {XKB_KEY_F4, host_key::f4},
    {XKB_KEY_F5, host_key::f5},              {XKB_KEY_F6, host_key::f6},
    {XKB_KEY_F7, host_key::f7},              {XKB_KEY_F8, host_key::f8},
    {XKB_KEY_F9, host_key::f9},              {XKB_KEY_F10, host_key::f10},
    {XKB_KEY_F11, host_key::f11},            {XKB_KEY_F12, host_key::f12},
};

bool mod_active(xkb_state* state, const char* name) {
    return xkb_state_mod_name_is_active(state, name, XKB_STATE_MODS_EFFECTIVE) > 0;
}

void send_key(wayland_state& s, uint32_t key, bool repeat) {
    if (!s.key_state) {
        return;
    }
    xkb_keycode_t code = key + 8;  // evdev to xkb
    xkb_keysym_t sym = xkb_state_key_get_one_sym(s.key_state, code);
    key_event event;
    event.repeat = repeat;
    event.modifiers = (uint8_t)((mod_active(s.key_state, XKB_MOD_NAME_SHIFT) ? KEY_MOD_SHIFT : 0) |
                                (mod_active(s.key_state, XKB_MOD_NAME_CTRL) ? KEY_MOD_CTRL : 0) |
                                (mod_active(s.key_state, XKB_MOD_NAME_ALT) ? KEY_MOD_LEFT_ALT : 0) |
                                (mod_active(s.key_state, "Mod5") ? KEY_MOD_RIGHT_ALT : 0) |
                                (mod_active(s.key_state, XKB_MOD_NAME_NUM) ? KEY_MOD_NUM_LOCK : 0));
    for (const named_key& named : NAMED_KEYS) {
        if (named.sym == sym) {
            event.key = named.key;
        }
    }
    if (event.key == host_key::none) {
        // The keysym's own character, before Ctrl makes a control code of it: Ctrl+M is 'm'.
        uint32_t c = xkb_keysym_to_utf32(sym);
        if (c < 0x20 || c == 0x7F) {
            return;
        }
        event.key = host_key::character;
        event.character = c;
    }
    window_key(s.host, event);
    s.input_arrived = true;
}

void forget_keymap(wayland_state& s) {
    if (s.key_state) {
        xkb_state_unref(s.key_state);
    }
    if (s.keymap) {
        xkb_keymap_unref(s.keymap);
    }
    s.key_state = nullptr;
    s.keymap = nullptr;
}

void keyboard_keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    wayland_state& s = wayland_of(data);
    forget_keymap(s);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && s.xkb) {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            // The compositor's text ends with a NUL within size.
            s.keymap = xkb_keymap_new_from_string(s.xkb, static_cast<const char*>(text), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                  XKB_KEYMAP_COMPILE_NO_FLAGS);
            munmap(text, size);
        }
        if (s.keymap) {
            s.key_state = xkb_state_new(s.keymap);
        }
    }
    close(fd);
}

void keyboard_enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}

void keyboard_leave(void* data, wl_keyboard*, uint32_t, wl_surface*) {
    wayland_state& s = wayland_of(data);
    s.repeat.key = 0;
    window_focus_lost(s.host);
}

void keyboard_key(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t key_state) {
    wayland_state& s = wayland_of(data);
    if (key_state != WL_KEYBOARD_KEY_STATE_PRESSED) {
        if (key == s.repeat.key) {
            s.repeat.key = 0;
        }
        return;
    }
    send_key(s, key, false);
    if (s.keymap && s.repeat.rate > 0 && xkb_keymap_key_repeats(s.keymap, key + 8)) {
        s.repeat.key = key;
        s.repeat.next_ns = wayland_now_ns() + (int64_t)s.repeat.delay * 1000000;
    } else {
        s.repeat.key = 0;
    }
}

void keyboard_modifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
                        uint32_t group) {
    wayland_state& s = wayland_of(data);
    if (s.key_state) {
        xkb_state_update_mask(s.key_state, depressed, latched, locked, 0, 0, group);
    }
}

void keyboard_repeat_info(void* data, wl_keyboard*, int32_t rate, int32_t delay) {
    wayland_state& s = wayland_of(data);
    s.repeat.rate = rate < 0 ? 0 : rate > 1000 ? 1000 : rate;
    s.repeat.delay = delay < 0 ? 0 : delay;
    if (s.repeat.rate == 0) {
        s.repeat.key = 0;
    }
}

const wl_keyboard_listener KEYBOARD_LISTENER = {keyboard_keymap, keyboard_enter,     keyboard_leave,
                                                keyboard_key,    keyboard_modifiers, keyboard_repeat_info};

void send_position(wayland_state& s) {
    if (s.surface_w <= 0 || s.surface_h <= 0) {
        return;
    }
    // Over the black around a nested picture the position is the window's: the picture's then.
    double px = s.pointer_x, py = s.pointer_y;
    if (s.picture_surface && s.pointer_surface != s.picture_surface) {
        px -= s.picture_x;
        py -= s.picture_y;
    }
    // Surface units to the buffer's device pixels, whatever the scale.
    int x = (int)(px * s.buffer_w / s.surface_w);
    int y = (int)(py * s.buffer_h / s.surface_h);
    window_pointer(s.host, x, y);
    s.input_arrived = true;
}

void pointer_enter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    wayland_state& s = wayland_of(data);
    s.pointer_surface = surface;
    wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);  // the program's arrow is the cursor
    s.host->pointer_unseen = false;
    s.pointer_x = wl_fixed_to_double(x);
    s.pointer_y = wl_fixed_to_double(y);
    send_position(s);
}

void pointer_leave(void*, wl_pointer*, uint32_t, wl_surface*) {}

void pointer_motion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    wayland_state& s = wayland_of(data);
    s.pointer_x = wl_fixed_to_double(x);
    s.pointer_y = wl_fixed_to_double(y);
    send_position(s);
}

void pointer_button(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t button_state) {
    wayland_state& s = wayland_of(data);
    int which = button == BTN_LEFT ? 1 : button == BTN_RIGHT ? 3 : 0;
    if (which) {
        window_button(s.host, which, button_state == WL_POINTER_BUTTON_STATE_PRESSED);
        s.input_arrived = true;
    }
}

void pointer_axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void pointer_frame(void*, wl_pointer*) {}
void pointer_axis_source(void*, wl_pointer*, uint32_t) {}
void pointer_axis_stop(void*, wl_pointer*, uint32_t, uint32_t) {}
void pointer_axis_discrete(void*, wl_pointer*, uint32_t, int32_t) {}
void pointer_axis_value120(void*, wl_pointer*, uint32_t, int32_t) {}

// By name: later libwayland headers add events of pointer versions above the one bound here,
// which stay null (never sent) and would otherwise be missing initializers.
constexpr wl_pointer_listener pointer_listener() {
    wl_pointer_listener l{};
    l.enter = pointer_enter;
    l.leave = pointer_leave;
    l.motion = pointer_motion;
    l.button = pointer_button;
    l.axis = pointer_axis;
    l.frame = pointer_frame;
    l.axis_source = pointer_axis_source;
    l.axis_stop = pointer_axis_stop;
    l.axis_discrete = pointer_axis_discrete;
    l.axis_value120 = pointer_axis_value120;
    return l;
}

constexpr wl_pointer_listener POINTER_LISTENER = pointer_listener();

void seat_capabilities(void* data, wl_seat* seat, uint32_t capabilities) {
    wayland_state& s = wayland_of(data);
    bool keys = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    if (keys && !s.keyboard) {
        s.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(s.keyboard, &KEYBOARD_LISTENER, &s);
    } else if (!keys && s.keyboard) {
        wl_keyboard_destroy(s.keyboard);
        s.keyboard = nullptr;
        s.repeat.key = 0;
    }
    if (pointer && !s.pointer) {
        s.pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(s.pointer, &POINTER_LISTENER, &s);
    } else if (!pointer && s.pointer) {
        wl_pointer_destroy(s.pointer);
        s.pointer = nullptr;
    }
}

void seat_name(void*, wl_seat*, const char*) {}

const wl_seat_listener SEAT_LISTENER = {seat_capabilities, seat_name};

}  // namespace

void wayland_seat_bind(wayland_state& s, uint32_t name, uint32_t version) {
    s.seat_version = version < 5 ? version : 5;
    s.seat = static_cast<wl_seat*>(wl_registry_bind(s.registry, name, &wl_seat_interface, s.seat_version));
    wl_seat_add_listener(s.seat, &SEAT_LISTENER, &s);
    if (!s.xkb) {
        s.xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    }
}

void wayland_input_close(wayland_state& s) {
    if (s.keyboard) {
        wl_keyboard_destroy(s.keyboard);
    }
    if (s.pointer) {
        wl_pointer_destroy(s.pointer);
    }
    if (s.seat) {
        wl_seat_destroy(s.seat);
    }
    forget_keymap(s);
    if (s.xkb) {
        xkb_context_unref(s.xkb);
    }
    s.keyboard = nullptr;
    s.pointer = nullptr;
    s.seat = nullptr;
    s.xkb = nullptr;
}

int wayland_repeat_due_ms(wayland_state& s) {
    if (!s.repeat.key) {
        return -1;
    }
    int64_t left = s.repeat.next_ns - wayland_now_ns();
    return left <= 0 ? 0 : (int)((left + 999999) / 1000000);
}

bool wayland_repeat_send_due(wayland_state& s) {
    if (!s.repeat.key || wayland_now_ns() < s.repeat.next_ns) {
        return false;
    }
    send_key(s, s.repeat.key, true);
    int64_t interval = 1000000000 / s.repeat.rate;
    s.repeat.next_ns += interval;
    int64_t now = wayland_now_ns();
    if (s.repeat.next_ns < now) {
        s.repeat.next_ns = now + interval;  // a host that slept long does not get a burst
    }
    return true;
}

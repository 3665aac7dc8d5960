// SDL's keyboard and mouse events into the one key path (key_path.h) and the host's pointer.
// Printable characters come from text input, so '+', '-' and the digits work from the main keys
// and the keypad alike; the keys without a character (and Enter, Esc, Backspace, Tab) come from
// key presses, as does Ctrl+M. The two never overlap, so no key is pushed twice.
#include "host/window/sdl/sdl_window.h"
#include "platform/device_inputs.h"

namespace {

struct named_key {
    SDL_Scancode code;
    host_key key;
};
const named_key NAMED_KEYS[] = {
    {SDL_SCANCODE_RETURN, host_key::enter},     {SDL_SCANCODE_KP_ENTER, host_key::keypad_enter},
    {SDL_SCANCODE_ESCAPE, host_key::escape},    {SDL_SCANCODE_BACKSPACE, host_key::backspace},
    {SDL_SCANCODE_TAB, host_key::tab},          {SDL_SCANCODE_UP, host_key::up},
    {SDL_SCANCODE_DOWN, host_key::down},        {SDL_SCANCODE_LEFT, host_key::left},
    {SDL_SCANCODE_RIGHT, host_key::right},      {SDL_SCANCODE_HOME, host_key::home},
    {SDL_SCANCODE_END, host_key::end},          {SDL_SCANCODE_PAGEUP, host_key::page_up},
    {SDL_SCANCODE_PAGEDOWN, host_key::page_down}, {SDL_SCANCODE_KP_1, host_key::keypad_1},
    {SDL_SCANCODE_KP_2, host_key::keypad_2},    {SDL_SCANCODE_KP_3, host_key::keypad_3},
    {SDL_SCANCODE_KP_4, host_key::keypad_4},    {SDL_SCANCODE_KP_6, host_key::keypad_6},
    {SDL_SCANCODE_KP_7, host_key::keypad_7},    {SDL_SCANCODE_KP_8, host_key::keypad_8},
    {SDL_SCANCODE_KP_9, host_key::keypad_9},    {SDL_SCANCODE_F11, host_key::f11},
    {SDL_SCANCODE_F12, host_key::f12},
};

uint8_t modifiers_of(Uint16 mod) {
    uint8_t m = 0;
    m |= (mod & KMOD_SHIFT) ? KEY_MOD_SHIFT : 0;
    m |= (mod & KMOD_CTRL) ? KEY_MOD_CTRL : 0;
    m |= (mod & KMOD_LALT) ? KEY_MOD_LEFT_ALT : 0;
    m |= (mod & KMOD_RALT) ? KEY_MOD_RIGHT_ALT : 0;
    m |= (mod & KMOD_NUM) ? KEY_MOD_NUM_LOCK : 0;
    return (uint8_t)m;
}

void take_key(window_host* host, const SDL_KeyboardEvent& key) {
    key_event event;
    event.modifiers = modifiers_of(key.keysym.mod);
    event.repeat = key.repeat != 0;
    SDL_Scancode code = key.keysym.scancode;
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10) {
        event.key = (host_key)((int)host_key::f1 + (code - SDL_SCANCODE_F1));
    }
    for (const named_key& entry : NAMED_KEYS) {
        if (code == entry.code) {
            event.key = entry.key;
        }
    }
    if (event.key == host_key::none && key.keysym.sym == SDLK_m && (key.keysym.mod & KMOD_CTRL)) {
        // Letters otherwise come as text; Ctrl+M has none.
        event.key = host_key::character;
        event.character = 'm';
    }
    window_key(host, event);
}

void take_text(window_host* host, const char* text) {
    key_event event;
    event.key = host_key::character;
    // Alt+key is no character; AltGr still types. Nothing else here changes what a character is.
    event.modifiers = (SDL_GetModState() & KMOD_LALT) ? KEY_MOD_LEFT_ALT : 0;
    for (const char* p = text; *p; p++) {
        unsigned char c = (unsigned char)*p;
        if (c < 0x80) {  // the program takes ASCII only; a UTF-8 sequence's bytes are not characters
            event.character = c;
            window_key(host, event);
        }
    }
}

// SDL gives the pointer in the window's units; the layout is in device pixels.
void take_pointer(window_host* host, sdl_window* w, int x, int y) {
    int width = 0, height = 0;
    SDL_GetWindowSize(w->window, &width, &height);
    int px = width > 0 ? (int)((int64_t)x * w->out_w / width) : x;
    int py = height > 0 ? (int)((int64_t)y * w->out_h / height) : y;
    int16_t sx, sy;
    picture_to_screen(w->picture, px, py, &sx, &sy);
    // Through the texture the presenter's own layout is the texture's; the window's is picture.
    if (host->input.ignored) {
        return;
    }
    mouse_set_position(sx, sy);
}

}  // namespace

bool sdl_input_take(window_host* host, sdl_window* w, const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
        take_key(host, event.key);
        return true;
    case SDL_TEXTINPUT:
        take_text(host, event.text.text);
        return true;
    case SDL_MOUSEMOTION:
        take_pointer(host, w, event.motion.x, event.motion.y);
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        take_pointer(host, w, event.button.x, event.button.y);
        window_button(host, event.button.button == SDL_BUTTON_LEFT ? 1 : event.button.button == SDL_BUTTON_RIGHT ? 3 : 0,
                      event.type == SDL_MOUSEBUTTONDOWN);
        return true;
    default:
        return false;
    }
}

// Keyboard and mouse events into the emulated BIOS buffer and mouse driver. Printable characters
// come from text input, so '+', '-' and the digits work from the main keys and the keypad alike;
// the keys without a character (and Enter, Esc, Backspace, Tab) come from key presses. The two
// never overlap, so no key is pushed twice.
#include <SDL.h>

#include "host/sdl_host.h"
#include "host/sdl_x11.h"
#include "platform/bios_keys.h"

namespace {

bool input_ignored = false;  // screensaver mode: the clock only shows

// The mute key's answer shows in the window title for a moment.
constexpr Uint64 TITLE_NOTE_MS = 2000;
SDL_Window* noted_window = nullptr;
char plain_title[128] = "";
Uint64 title_noted_at_ms = 0;

void note_in_title(Uint32 window_id, const char* note) {
    SDL_Window* window = SDL_GetWindowFromID(window_id);
    if (!window) {
        return;
    }
    if (!noted_window) {
        SDL_strlcpy(plain_title, SDL_GetWindowTitle(window), sizeof plain_title);
    }
    char title[192];
    // Plain ASCII: outside a UTF-8 locale (and the program sets none) Xlib drops a UTF-8 title.
    SDL_snprintf(title, sizeof title, "%s - %s", plain_title, note);
    SDL_SetWindowTitle(window, title);
    noted_window = window;
    title_noted_at_ms = SDL_GetTicks64();
}

void restore_title() {
    if (noted_window && SDL_GetTicks64() - title_noted_at_ms >= TITLE_NOTE_MS) {
        SDL_SetWindowTitle(noted_window, plain_title);
        noted_window = nullptr;
    }
}

// The program reads the buttons' state, not their changes, so a click whose press and release
// arrive together would pass unseen: a release then waits until the press has been there for a few
// polls (a pass of the program's loop reads the keyboard and both buttons).
constexpr int HOLD_POLLS = 4;
uint16_t buttons = 0;         // as they are
uint16_t buttons_shown = 0;   // as the program is told
uint16_t release_waiting = 0;
int polls_since_press = HOLD_POLLS;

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

void push_text(const char* text) {
    for (const char* p = text; *p; p++) {
        unsigned char c = (unsigned char)*p;
        if (c >= 0x20 && c < 0x7F) {
            keyboard_push(c, scan_of_character((char)c));
        }
    }
}

// Keys without a character give ascii 0 and their scan code; the keypad's arrows and paging keys
// count only while Num Lock is off (with it on they type digits, through text input).
struct extended_key {
    SDL_Scancode key;
    SDL_Scancode keypad;
    uint8_t scan;
};
const extended_key EXTENDED_KEYS[] = {
    {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7, SCAN_HOME},       {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8, SCAN_UP},
    {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9, SCAN_PAGE_UP},  {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4, SCAN_LEFT},
    {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6, SCAN_RIGHT},     {SDL_SCANCODE_END, SDL_SCANCODE_KP_1, SCAN_END},
    {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2, SCAN_DOWN},       {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3, SCAN_PAGE_DOWN},
};

void push_key(const SDL_KeyboardEvent& key) {
    SDL_Scancode code = key.keysym.scancode;
    bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    bool num_lock = (key.keysym.mod & KMOD_NUM) != 0;
    switch (code) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        if (alt) {
            if (!key.repeat) {
                window_toggle_fullscreen();  // the host's own key: the program never sees it
            }
        } else {
            keyboard_push(ASCII_ENTER, SCAN_ENTER);
        }
        return;
    case SDL_SCANCODE_ESCAPE:
        keyboard_push(ASCII_ESC, SCAN_ESC);
        return;
    case SDL_SCANCODE_BACKSPACE:
        keyboard_push(ASCII_BACKSPACE, SCAN_BACKSPACE);
        return;
    case SDL_SCANCODE_TAB:
        keyboard_push(ASCII_TAB, SCAN_TAB);
        return;
    case SDL_SCANCODE_F11:
        if (!key.repeat) {
            window_toggle_fullscreen();  // the host's own key, as Alt+Enter
        }
        return;
    default:
        break;
    }
    if (key.keysym.sym == SDLK_m && (key.keysym.mod & KMOD_CTRL)) {
        if (!key.repeat) {
            note_in_title(key.windowID, audio_toggle_mute() ? "muted" : "sound on");  // the host's own key
        }
        return;
    }
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10) {
        keyboard_push(0, (uint8_t)(SCAN_F1 + (code - SDL_SCANCODE_F1)));
        return;
    }
    for (const extended_key& entry : EXTENDED_KEYS) {
        if (code == entry.key || (code == entry.keypad && !num_lock)) {
            keyboard_push(0, entry.scan);
            return;
        }
    }
}

void set_position(int window_x, int window_y) {
    int16_t x, y;
    window_to_screen(window_x, window_y, &x, &y);
    mouse_set_position(x, y);
}

void set_button(uint8_t button, bool down) {
    uint16_t bit = button == SDL_BUTTON_LEFT ? 1 : button == SDL_BUTTON_RIGHT ? 2 : 0;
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

void take(const SDL_Event& event) {
    if (input_ignored && (event.type == SDL_KEYDOWN || event.type == SDL_TEXTINPUT || event.type == SDL_MOUSEMOTION ||
                          event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP)) {
        return;
    }
    switch (event.type) {
    case SDL_QUIT:
        throw host_stop{0};
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            throw host_stop{0};
        }
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            buttons = buttons_shown = release_waiting = 0;  // a release outside would never arrive
            mouse_set_buttons(0);
        }
        window_changed(event.window.event);
        break;
    case SDL_KEYDOWN:
        push_key(event.key);
        break;
    case SDL_TEXTINPUT:
        if (!(SDL_GetModState() & KMOD_LALT)) {  // Alt+key is no character; AltGr still types
            push_text(event.text.text);
        }
        break;
    case SDL_MOUSEMOTION:
        set_position(event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        set_position(event.button.x, event.button.y);
        set_button(event.button.button, event.type == SDL_MOUSEBUTTONDOWN);
        break;
    default:
        break;
    }
}

bool take_queued() {
    SDL_Event event;
    bool any = false;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        take(event);
        any = true;
    }
    return any;
}

}  // namespace

volatile sig_atomic_t input_stop_asked = 0;

void input_configure(const sdl_host_options& options) {
    input_ignored = options.root_window || options.foreign_window;
}

bool input_counts_poll() {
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

// The events are pumped from the display once per call; what that brings is then taken from the
// queue without pumping again.
bool input_pump() {
    if (input_stop_asked) {
        throw host_stop{0};  // SIGTERM or SIGINT, should SDL's own handler not have said so
    }
    restore_title();
    SDL_PumpEvents();
    return take_queued();
}

int input_ms_to_title() {
    if (!noted_window) {
        return -1;
    }
    Uint64 since = SDL_GetTicks64() - title_noted_at_ms;
    return since >= TITLE_NOTE_MS ? 0 : (int)(TITLE_NOTE_MS - since) + 1;
}

bool input_wait(int timeout_ms) {
    if (input_stop_asked) {
        throw host_stop{0};
    }
    restore_title();
    if (noted_window) {
        // The wait may be for input alone; the title still returns on time.
        int left = (int)(TITLE_NOTE_MS - (SDL_GetTicks64() - title_noted_at_ms)) + 1;
        timeout_ms = timeout_ms < 0 || timeout_ms > left ? left : timeout_ms;
    }
    // On X11 a wake-up by the timer is one poll of the display connection (sdl_x11.cpp), and SDL
    // pumps only when the server sent something or a signal came.
    int ready = SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) ? 1 : x11_wait(timeout_ms);
    if (ready >= 0) {
        bool any = ready > 0 && input_pump();
        restore_title();
        return any;
    }
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, timeout_ms)) {
        restore_title();
        return false;
    }
    take(event);
    take_queued();
    return true;
}

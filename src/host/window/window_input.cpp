// Keys and the pointer from whichever display backend into the emulated BIOS buffer and mouse
// driver, and the window's own keys (fullscreen, mute). Every backend's keys take the one path of
// key_path.h.
#include <cstdio>

#include "host/common/host_time.h"
#include "host/window/window_host.h"
#include "host/window/window_internal.h"

namespace {

constexpr uint64_t TITLE_NOTE_NS = 2000000000;
constexpr int HOLD_POLLS = 4;

void note_in_title(window_host* host, const char* note) {
    char title[192];
    // Plain ASCII: outside a UTF-8 locale (and the program sets none) Xlib drops a UTF-8 title.
    std::snprintf(title, sizeof title, "%s - %s", WINDOW_TITLE, note);
    host->backend->set_title(host, title);
    host->input.title_noted = true;
    host->input.title_noted_at_ns = host_monotonic_ns();
}

}  // namespace

volatile sig_atomic_t input_stop_asked = 0;

void window_key(window_host* host, const key_event& event) {
    if (host->input.ignored) {
        return;
    }
    key_outcome outcome = key_translate(event);
    switch (outcome.kind) {
    case key_outcome::keystroke:
        keyboard_push(outcome.ascii, outcome.scan);
        break;
    case key_outcome::toggle_fullscreen:
        host->backend->toggle_fullscreen(host);  // the host's own key: the program never sees it
        break;
    case key_outcome::toggle_mute:
        note_in_title(host, audio_toggle_mute() ? "muted" : "sound on");
        break;
    case key_outcome::nothing:
        break;
    }
}

void window_pointer(window_host* host, int device_x, int device_y) {
    if (host->input.ignored) {
        return;
    }
    int16_t x, y;
    presenter_to_screen(&host->screen, device_x, device_y, &x, &y);
    mouse_set_position(x, y);
}

void window_button(window_host* host, int button, bool down) {
    if (host->input.ignored) {
        return;
    }
    window_input& in = host->input;
    uint16_t bit = button == 1 ? 1 : button == 3 ? 2 : 0;
    if (down) {
        in.buttons |= bit;
        in.buttons_shown |= bit;
        in.release_waiting &= (uint16_t)~bit;
        in.polls_since_press = 0;
    } else {
        in.buttons &= (uint16_t)~bit;
        if (in.polls_since_press < HOLD_POLLS) {
            in.release_waiting |= bit;
        } else {
            in.buttons_shown &= (uint16_t)~bit;
        }
    }
    mouse_set_buttons(in.buttons_shown);
}

void window_focus_lost(window_host* host) {
    window_input& in = host->input;
    in.buttons = in.buttons_shown = in.release_waiting = 0;
    mouse_set_buttons(0);
}

void window_input_configure(window_host* host, const host_options& options) {
    host->input = window_input{};
    host->input.ignored = options.root_window || options.foreign_window;
    host->input.polls_since_press = HOLD_POLLS;
}

bool input_counts_poll(window_host* host) {
    window_input& in = host->input;
    if (!in.release_waiting) {
        return false;
    }
    if (++in.polls_since_press >= HOLD_POLLS) {
        in.buttons_shown = (uint16_t)((in.buttons_shown & ~in.release_waiting) | in.buttons);
        in.release_waiting = 0;
        mouse_set_buttons(in.buttons_shown);
    }
    return true;
}

int input_ms_to_title(window_host* host) {
    if (!host->input.title_noted) {
        return -1;
    }
    uint64_t since = host_monotonic_ns() - host->input.title_noted_at_ns;
    return since >= TITLE_NOTE_NS ? 0 : (int)((TITLE_NOTE_NS - since) / 1000000) + 1;
}

void input_restore_title(window_host* host) {
    if (host->input.title_noted && input_ms_to_title(host) == 0) {
        host->backend->set_title(host, WINDOW_TITLE);
        host->input.title_noted = false;
    }
}

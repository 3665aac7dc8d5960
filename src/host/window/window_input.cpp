// Keys and the pointer from whichever display backend into the emulated BIOS buffer and mouse
// driver, and the window's own keys (fullscreen, mute). Every backend's keys take the one path of
// key_path.h.
#include <cstdio>

#include "host/common/host_time.h"
#include "host/window/window_host.h"
#include "host/window/window_internal.h"

namespace {

constexpr uint64_t TITLE_NOTE_NS = 2000000000;

void note_in_title(window_host* host, const char* note) {
    char title[192];
    // Plain ASCII: outside a UTF-8 locale (and the program sets none) Xlib drops a UTF-8 title.
    std::snprintf(title, sizeof title, "%s - %s", WINDOW_TITLE, note);
    host->backend->set_title(host, title);
    host->input.title_noted = true;
    host->input.title_noted_at_ns = host_monotonic_ns();
}

void toggle_fullscreen(void* context) {
    window_host* host = (window_host*)context;
    host->backend->toggle_fullscreen(host);
}

void toggle_mute(void* context) {
    note_in_title((window_host*)context, audio_toggle_mute() ? "muted" : "sound on");
}

}  // namespace

volatile sig_atomic_t input_stop_asked = 0;

void window_key(window_host* host, const key_event& event) {
    if (host->input.ignored) {
        return;
    }
    key_actions actions;
    actions.context = host;
    actions.toggle_fullscreen = toggle_fullscreen;
    actions.toggle_mute = toggle_mute;
    key_dispatch(event, actions);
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
    uint16_t bit = button == 1 ? 1 : button == 3 ? 2 : 0;
    mouse_set_buttons(click_hold_button(&host->input.hold, bit, down));
}

void window_focus_lost(window_host* host) {
    click_hold_drop(&host->input.hold);
    mouse_set_buttons(0);
}

void window_input_configure(window_host* host, const host_options& options) {
    host->input = window_input{};
    host->input.ignored = options.root_window || options.foreign_window;
}

bool input_counts_poll(window_host* host) {
    bool released = false;
    bool holding = click_hold_poll(&host->input.hold, &released);
    if (released) {
        mouse_set_buttons(host->input.hold.shown);
    }
    return holding;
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

// The connection to the compositor: the globals the window needs, the wait for its events, and
// presenting a frame when the compositor is ready for one.
#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/common/host_time.h"
#include "host/window/wayland/wayland_internal.h"
#include "platform/host_interface.h"

namespace {

wayland_state state;

// No frame callback for this long after one was asked for: the window shows nowhere (another
// workspace, minimized, covered) and nothing more is drawn until one comes.
constexpr int64_t HIDDEN_AFTER_NS = 1000000000;
// A frame callback is asked for with a frame at most this often: each is a wake-up when it comes,
// and the clock view presents nine frames a second, far below any output's rate, so they serve
// only to learn whether the window is seen at all.
constexpr int64_t FRAME_CHECK_NS = 1000000000;

void output_geometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                     int32_t) {}

wl_output_info* info_of(wl_output* output) {
    for (int i = 0; i < state.output_count; i++) {
        if (state.outputs[i].output == output) {
            return &state.outputs[i];
        }
    }
    return nullptr;
}

void output_mode(void*, wl_output* output, uint32_t flags, int32_t w, int32_t h, int32_t) {
    wl_output_info* info = info_of(output);
    if (info && (flags & WL_OUTPUT_MODE_CURRENT)) {
        info->mode_w = w;
        info->mode_h = h;
    }
}

void output_done(void*, wl_output*) {
    wayland_scale_changed();
}

void output_scale(void*, wl_output* output, int32_t factor) {
    wl_output_info* info = info_of(output);
    if (info) {
        info->scale = factor < 1 ? 1 : factor;
    }
}

void output_name(void*, wl_output*, const char*) {}
void output_description(void*, wl_output*, const char*) {}

const wl_output_listener OUTPUT_LISTENER = {output_geometry, output_mode,        output_done,
                                            output_scale,    output_name,        output_description};

void xdg_output_position(void*, zxdg_output_v1*, int32_t, int32_t) {}

void xdg_output_size(void* data, zxdg_output_v1*, int32_t w, int32_t h) {
    wl_output_info* info = static_cast<wl_output_info*>(data);
    info->logical_w = w;
    info->logical_h = h;
}

void xdg_output_done(void*, zxdg_output_v1*) {
    wayland_scale_changed();
}

void xdg_output_name(void*, zxdg_output_v1*, const char*) {}
void xdg_output_description(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener XDG_OUTPUT_LISTENER = {xdg_output_position, xdg_output_size, xdg_output_done,
                                                     xdg_output_name, xdg_output_description};

void watch_output(wl_output_info* info) {
    if (state.output_manager && info->output && !info->xdg_output) {
        info->xdg_output = zxdg_output_manager_v1_get_xdg_output(state.output_manager, info->output);
        zxdg_output_v1_add_listener(info->xdg_output, &XDG_OUTPUT_LISTENER, info);
    }
}

void wm_base_ping(void*, xdg_wm_base* base, uint32_t serial) {
    xdg_wm_base_pong(base, serial);
}

const xdg_wm_base_listener WM_BASE_LISTENER = {wm_base_ping};

uint32_t lower(uint32_t a, uint32_t b) {
    return a < b ? a : b;
}

void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        state.compositor_version = lower(version, 4);
        state.compositor =
            static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, state.compositor_version));
    } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0) {
        state.subcompositor =
            static_cast<wl_subcompositor*>(wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        state.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        state.wm_base = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(state.wm_base, &WM_BASE_LISTENER, nullptr);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !state.seat) {
        wayland_seat_bind(name, version);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 && state.output_count < WL_MAX_OUTPUTS) {
        wl_output_info& info = state.outputs[state.output_count++];
        info = wl_output_info{};
        info.name = name;
        info.output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, lower(version, 2)));
        wl_output_add_listener(info.output, &OUTPUT_LISTENER, nullptr);
        watch_output(&info);
    } else if (std::strcmp(interface, zxdg_decoration_manager_v1_interface.name) == 0) {
        state.decoration_manager = static_cast<zxdg_decoration_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_decoration_manager_v1_interface, 1));
    } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
        state.viewporter = static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        state.output_manager = static_cast<zxdg_output_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, lower(version, 2)));
        for (int i = 0; i < state.output_count; i++) {
            watch_output(&state.outputs[i]);
        }
#ifdef ORV_HAVE_FRACTIONAL_SCALE
    } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
        state.fractional_manager = static_cast<wp_fractional_scale_manager_v1*>(
            wl_registry_bind(registry, name, &wp_fractional_scale_manager_v1_interface, 1));
#endif
    }
}

void global_remove(void*, wl_registry*, uint32_t name) {
    for (int i = 0; i < state.output_count; i++) {
        wl_output_info& info = state.outputs[i];
        if (info.name != name) {
            continue;
        }
        if (info.xdg_output) {
            zxdg_output_v1_destroy(info.xdg_output);
        }
        wl_output_destroy(info.output);
        state.outputs[i] = state.outputs[--state.output_count];
        wayland_scale_changed();
        return;
    }
}

const wl_registry_listener REGISTRY_LISTENER = {global, global_remove};

void frame_done(void*, wl_callback* callback, uint32_t) {
    wl_callback_destroy(callback);
    if (callback == state.frame_callback) {
        state.frame_callback = nullptr;
    }
    state.frame_done_ns = wayland_now_ns();
    if (!state.reported_first_frame) {
        // For tools/measure_idle.sh: the wall-clock moment the compositor first showed a frame.
        state.reported_first_frame = true;
        int64_t t = host_wall_us();
        std::fprintf(stderr, "orvantilex: first frame at %lld.%06lld000\n", (long long)(t / 1000000),
                     (long long)(t % 1000000));
    }
    if (state.host->hidden) {
        window_set_hidden(state.host, false);  // shown again: the whole picture, once
        state.shown_again = true;
    }
}

const wl_callback_listener FRAME_LISTENER = {frame_done};

// No frame callback for long while a frame waits: the window shows nowhere, and nothing is drawn
// until one comes.
void note_hidden() {
    if (state.frame_callback && !state.host->hidden && wayland_now_ns() - state.frame_asked_ns > HIDDEN_AFTER_NS) {
        window_set_hidden(state.host, true);
    }
}

void check_display_error() {
    if (wl_display_get_error(state.display) != 0) {
        wayland_lost(nullptr);
    }
}

// Sends what was asked; false when the connection is gone.
void flush_all() {
    while (wl_display_flush(state.display) < 0) {
        if (errno != EAGAIN) {
            wayland_lost(nullptr);
        }
        pollfd out = {wl_display_get_fd(state.display), POLLOUT, 0};
        if (poll(&out, 1, 1000) <= 0 && errno != EINTR) {
            wayland_lost(nullptr);
        }
    }
}

bool dispatch_waiting() {
    int handled = wl_display_dispatch_pending(state.display);
    if (handled < 0) {
        wayland_lost(nullptr);
    }
    bool input = state.input_arrived;
    state.input_arrived = false;
    if (state.fault[0]) {
        std::fprintf(stderr, "orvantilex: %s\n", state.fault);
        throw host_stop{1};
    }
    if (state.closed) {
        throw host_stop{0};
    }
    return input || handled < 0;
}

// Reads what the compositor sent within timeout_ms and handles it.
bool read_and_dispatch(int timeout_ms) {
    while (wl_display_prepare_read(state.display) != 0) {
        if (wl_display_dispatch_pending(state.display) < 0) {
            wayland_lost(nullptr);
        }
    }
    flush_all();
    pollfd in = {wl_display_get_fd(state.display), POLLIN, 0};
    int ready = poll(&in, 1, timeout_ms);
    state.interrupted = ready < 0 && errno == EINTR;  // a signal: the host looks at it now
    if (ready > 0 && (in.revents & POLLIN)) {
        if (wl_display_read_events(state.display) < 0) {
            wayland_lost(nullptr);
        }
    } else {
        wl_display_cancel_read(state.display);
        if (ready > 0 && (in.revents & (POLLHUP | POLLERR))) {
            wayland_lost(nullptr);
        }
    }
    return dispatch_waiting();
}

void forget_globals() {
    for (int i = 0; i < state.output_count; i++) {
        if (state.outputs[i].xdg_output) {
            zxdg_output_v1_destroy(state.outputs[i].xdg_output);
        }
        wl_output_destroy(state.outputs[i].output);
    }
    state.output_count = 0;
#ifdef ORV_HAVE_FRACTIONAL_SCALE
    if (state.fractional_manager) {
        wp_fractional_scale_manager_v1_destroy(state.fractional_manager);
    }
#endif
    if (state.output_manager) {
        zxdg_output_manager_v1_destroy(state.output_manager);
    }
    if (state.viewporter) {
        wp_viewporter_destroy(state.viewporter);
    }
    if (state.decoration_manager) {
        zxdg_decoration_manager_v1_destroy(state.decoration_manager);
    }
    if (state.wm_base) {
        xdg_wm_base_destroy(state.wm_base);
    }
    if (state.shm) {
        wl_shm_destroy(state.shm);
    }
    if (state.subcompositor) {
        wl_subcompositor_destroy(state.subcompositor);
    }
    if (state.compositor) {
        wl_compositor_destroy(state.compositor);
    }
    if (state.registry) {
        wl_registry_destroy(state.registry);
    }
}

}  // namespace

wayland_state& wayland() {
    return state;
}

int64_t wayland_now_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}

void wayland_lost(const char* what) {
    if (!state.lost) {
        state.lost = true;
        int error = state.display ? wl_display_get_error(state.display) : 0;
        std::fprintf(stderr, "orvantilex: lost the Wayland display \"%s\"%s%s\n", state.display_name,
                     what ? ": " : error ? ": " : "", what ? what : error ? std::strerror(error) : "");
    }
    throw host_stop{1};
}

bool wayland_open(window_host* host, const host_options& options, char* why, size_t why_size) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    std::snprintf(state.display_name, sizeof state.display_name, "%s", name && *name ? name : "wayland-0");
    if (options.root_window || options.foreign_window) {
        std::snprintf(why, why_size, "screensaver mode draws into an X11 window; Wayland has none to draw into");
        return false;
    }
    state.host = host;
    state.reported_first_frame = !std::getenv("ORVANTILEX_REPORT_FIRST_FRAME");
    // libwayland looks for a socket not named by its path in XDG_RUNTIME_DIR, and says so on
    // standard error in a line of its own where there is none: said here, in the one line.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (state.display_name[0] != '/' && (!runtime || !*runtime)) {
        std::snprintf(why, why_size, "XDG_RUNTIME_DIR, where its socket would be, is not set");
        state = wayland_state{};
        return false;
    }
    state.display = wl_display_connect(nullptr);
    if (!state.display) {
        std::snprintf(why, why_size, "cannot connect to it");
        state = wayland_state{};
        return false;
    }
    state.registry = wl_display_get_registry(state.display);
    wl_registry_add_listener(state.registry, &REGISTRY_LISTENER, nullptr);
    // The globals, then what the outputs and the seat say about themselves.
    if (wl_display_roundtrip(state.display) < 0 || wl_display_roundtrip(state.display) < 0) {
        std::snprintf(why, why_size, "it stopped answering");
        wayland_close();
        return false;
    }
    const char* missing = !state.compositor ? "wl_compositor" : !state.shm ? "wl_shm" : !state.wm_base ? "xdg_wm_base" : nullptr;
    if (missing) {
        std::snprintf(why, why_size, "the compositor offers no %s", missing);
        wayland_close();
        return false;
    }
    if (!wayland_window_open(options, why, (int)why_size)) {
        wayland_close();
        return false;
    }
    // The buffers are XRGB, but a compositor's own screenshot reads their top byte as alpha: a
    // picture of nothing but zeros there is saved as a transparent, black, box.
    presenter_set_opaque(&host->screen, 0xFF000000u);
    // The compositor says where the pointer is only when it enters the surface.
    host->pointer_unseen = true;
    return true;
}

void wayland_close() {
    if (!state.display) {
        return;
    }
    if (state.frame_callback) {
        wl_callback_destroy(state.frame_callback);
        state.frame_callback = nullptr;
    }
    wayland_input_close();
    wayland_window_close();
    wayland_buffers_close();
    forget_globals();
    if (!state.lost) {
        wl_display_flush(state.display);
    }
    wl_display_disconnect(state.display);
    if (state.host) {
        presenter_set_opaque(&state.host->screen, 0);
        state.host->pointer_unseen = false;
    }
    state = wayland_state{};
}

void wayland_present() {
    if (!state.configured || state.lost) {
        return;
    }
    presenter_input input;
    if (!window_present_due(state.host, &input)) {
        return;
    }
    int i = wayland_buffer_for_drawing(state.host->screen.whole_pending);
    if (i < 0) {
        return;  // both buffers held: the release brings the next chance
    }
    wl_shm_frame& frame = state.frames[i];
    presenter_target target;
    target.buffer = frame.pixels;
    target.stride_bytes = state.stride;
    presenter_damage damage = presenter_frame(&state.host->screen, input, target);
    if (damage.count == 0) {
        wayland_buffer_drawn(i, nullptr, 0, false);
        return;
    }
    static_assert(sizeof(wayland_rect) == sizeof(presenter_rect), "the same rectangles");
    wayland_buffer_drawn(i, reinterpret_cast<const wayland_rect*>(damage.rects), damage.count, false);
    wayland_apply_scale_pending();
    wl_surface* surface = wayland_picture_surface();
    wl_surface_attach(surface, frame.buffer, 0, 0);
    frame.held = true;
    state.current = i;
    for (int k = 0; k < damage.count; k++) {
        const presenter_rect& r = damage.rects[k];
        wl_surface_damage_buffer(surface, r.x, r.y, r.w, r.h);
    }
    int64_t now = wayland_now_ns();
    if (!state.frame_callback && now - state.frame_done_ns >= FRAME_CHECK_NS) {
        state.frame_callback = wl_surface_frame(surface);
        wl_callback_add_listener(state.frame_callback, &FRAME_LISTENER, nullptr);
        state.frame_asked_ns = now;
    }
    wl_surface_commit(surface);
    flush_all();
}

int wayland_ms_to_next() {
    int next = wayland_repeat_due_ms();
    if (state.frame_callback && !state.host->hidden) {
        int64_t hide_ms = (state.frame_asked_ns + HIDDEN_AFTER_NS - wayland_now_ns()) / 1000000 + 1;
        hide_ms = hide_ms < 0 ? 0 : hide_ms;
        next = next < 0 || hide_ms < next ? (int)hide_ms : next;
    }
    return next;
}

bool wayland_wait(int timeout_ms) {
    check_display_error();
    bool input = dispatch_waiting();
    if (input) {
        return true;
    }
    int64_t end = timeout_ms < 0 ? INT64_MAX : wayland_now_ns() + (int64_t)timeout_ms * 1000000;
    for (;;) {
        int64_t now = wayland_now_ns();
        int wait_ms = end == INT64_MAX ? -1 : (int)((end - now + 999999) / 1000000);
        if (wait_ms < 0 && end != INT64_MAX) {
            wait_ms = 0;
        }
        int repeat_ms = wayland_repeat_due_ms();
        if (repeat_ms >= 0 && (wait_ms < 0 || repeat_ms < wait_ms)) {
            wait_ms = repeat_ms;
        }
        // A frame waiting for its callback becomes hidden after a while; wake then to say so.
        if (state.frame_callback && !state.host->hidden) {
            int64_t hide_ms = (state.frame_asked_ns + HIDDEN_AFTER_NS - now) / 1000000 + 1;
            hide_ms = hide_ms < 0 ? 0 : hide_ms;
            if (wait_ms < 0 || hide_ms < wait_ms) {
                wait_ms = (int)hide_ms;
            }
        }
        input = read_and_dispatch(wait_ms) || input;
        input = wayland_repeat_send_due() || input;
        if (input || state.input_arrived) {
            return true;
        }
        if (state.interrupted) {
            return false;
        }
        // Shown again: the wait is over, so that the whole picture goes now.
        if (state.shown_again) {
            state.shown_again = false;
            return false;
        }
        // A buffer back while a frame waited for one: the wait is over, so it goes now.
        if (state.buffer_released) {
            state.buffer_released = false;
            return false;
        }
        note_hidden();
        if (wayland_now_ns() >= end) {
            return false;
        }
    }
}

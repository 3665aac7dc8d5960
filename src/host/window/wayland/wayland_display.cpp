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

// No frame callback for this long after one was asked for: the window shows nowhere (another
// workspace, minimized, covered) and nothing more is drawn until one comes.
constexpr int64_t HIDDEN_AFTER_NS = 1000000000;
// A frame callback is asked for with a frame at most this often: each is a wake-up when it comes,
// and the clock view presents nine frames a second, far below any output's rate, so they serve
// only to learn whether the window is seen at all.
constexpr int64_t FRAME_CHECK_NS = 1000000000;

void output_geometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                     int32_t) {}

wl_output_info* info_of(wayland_state& s, wl_output* output) {
    for (int i = 0; i < s.output_count; i++) {
        if (s.outputs[i].output == output) {
            return &s.outputs[i];
        }
    }
    return nullptr;
}

void output_mode(void* data, wl_output* output, uint32_t flags, int32_t w, int32_t h, int32_t) {
    wl_output_info* info = info_of(wayland_of(data), output);
    if (info && (flags & WL_OUTPUT_MODE_CURRENT)) {
        info->mode_w = w;
        info->mode_h = h;
    }
}

void output_done(void* data, wl_output*) {
    wayland_state& s = wayland_of(data);
    wayland_scale_changed(s);
}

void output_scale(void* data, wl_output* output, int32_t factor) {
    wl_output_info* info = info_of(wayland_of(data), output);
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

// Its data is the output's own entry, which knows whose it is.
void xdg_output_done(void* data, zxdg_output_v1*) {
    wayland_scale_changed(*static_cast<wl_output_info*>(data)->owner);
}

void xdg_output_name(void*, zxdg_output_v1*, const char*) {}
void xdg_output_description(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener XDG_OUTPUT_LISTENER = {xdg_output_position, xdg_output_size, xdg_output_done,
                                                     xdg_output_name, xdg_output_description};

void watch_output(wayland_state& s, wl_output_info* info) {
    if (s.output_manager && info->output && !info->xdg_output) {
        info->xdg_output = zxdg_output_manager_v1_get_xdg_output(s.output_manager, info->output);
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

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    wayland_state& s = wayland_of(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        s.compositor_version = lower(version, 4);
        s.compositor =
            static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, s.compositor_version));
    } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0) {
        s.subcompositor =
            static_cast<wl_subcompositor*>(wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        s.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        s.wm_base = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(s.wm_base, &WM_BASE_LISTENER, &s);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !s.seat) {
        wayland_seat_bind(s, name, version);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 && s.output_count < WL_MAX_OUTPUTS) {
        wl_output_info& info = s.outputs[s.output_count++];
        info = wl_output_info{};
        info.owner = &s;
        info.name = name;
        info.output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, lower(version, 2)));
        wl_output_add_listener(info.output, &OUTPUT_LISTENER, &s);
        watch_output(s, &info);
    } else if (std::strcmp(interface, zxdg_decoration_manager_v1_interface.name) == 0) {
        s.decoration_manager = static_cast<zxdg_decoration_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_decoration_manager_v1_interface, 1));
    } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
        s.viewporter = static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        s.output_manager = static_cast<zxdg_output_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, lower(version, 2)));
        for (int i = 0; i < s.output_count; i++) {
            watch_output(s, &s.outputs[i]);
        }
#ifdef ORV_HAVE_FRACTIONAL_SCALE
    } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
        s.fractional_manager = static_cast<wp_fractional_scale_manager_v1*>(
            wl_registry_bind(registry, name, &wp_fractional_scale_manager_v1_interface, 1));
#endif
    }
}

void global_remove(void* data, wl_registry*, uint32_t name) {
    wayland_state& s = wayland_of(data);
    for (int i = 0; i < s.output_count; i++) {
        wl_output_info& info = s.outputs[i];
        if (info.name != name) {
            continue;
        }
        if (info.xdg_output) {
            zxdg_output_v1_destroy(info.xdg_output);
        }
        wl_output_destroy(info.output);
        s.outputs[i] = s.outputs[--s.output_count];
        wayland_scale_changed(s);
        return;
    }
}

const wl_registry_listener REGISTRY_LISTENER = {global, global_remove};

void frame_done(void* data, wl_callback* callback, uint32_t) {
    wayland_state& s = wayland_of(data);
    wl_callback_destroy(callback);
    if (callback == s.frame_callback) {
        s.frame_callback = nullptr;
    }
    s.frame_done_ns = wayland_now_ns();
    if (!s.reported_first_frame) {
        // For tools/measure_idle.sh: the wall-clock moment the compositor first showed a frame.
        s.reported_first_frame = true;
        int64_t t = host_wall_us();
        std::fprintf(stderr, "orvantilex: first frame at %lld.%06lld000\n", (long long)(t / 1000000),
                     (long long)(t % 1000000));
    }
    if (s.host->hidden) {
        window_set_hidden(s.host, false);  // shown again: the whole picture, once
        s.shown_again = true;
    }
}

const wl_callback_listener FRAME_LISTENER = {frame_done};

// No frame callback for long while a frame waits: the window shows nowhere, and nothing is drawn
// until one comes.
void note_hidden(wayland_state& s) {
    if (s.frame_callback && !s.host->hidden && wayland_now_ns() - s.frame_asked_ns > HIDDEN_AFTER_NS) {
        window_set_hidden(s.host, true);
    }
}

void check_display_error(wayland_state& s) {
    if (wl_display_get_error(s.display) != 0) {
        wayland_lost(s, nullptr);
    }
}

// Sends what was asked; false when the connection is gone.
void flush_all(wayland_state& s) {
    while (wl_display_flush(s.display) < 0) {
        if (errno != EAGAIN) {
            wayland_lost(s, nullptr);
        }
        pollfd out = {wl_display_get_fd(s.display), POLLOUT, 0};
        if (poll(&out, 1, 1000) <= 0 && errno != EINTR) {
            wayland_lost(s, nullptr);
        }
    }
}

bool dispatch_waiting(wayland_state& s) {
    int handled = wl_display_dispatch_pending(s.display);
    if (handled < 0) {
        wayland_lost(s, nullptr);
    }
    bool input = s.input_arrived;
    s.input_arrived = false;
    if (s.fault[0]) {
        std::fprintf(stderr, "orvantilex: %s\n", s.fault);
        throw host_stop{1};
    }
    if (s.closed) {
        throw host_stop{0};
    }
    return input || handled < 0;
}

// Reads what the compositor sent within timeout_ms and handles it.
bool read_and_dispatch(wayland_state& s, int timeout_ms) {
    while (wl_display_prepare_read(s.display) != 0) {
        if (wl_display_dispatch_pending(s.display) < 0) {
            wayland_lost(s, nullptr);
        }
    }
    flush_all(s);
    pollfd in = {wl_display_get_fd(s.display), POLLIN, 0};
    int ready = poll(&in, 1, timeout_ms);
    s.interrupted = ready < 0 && errno == EINTR;  // a signal: the host looks at it now
    if (ready > 0 && (in.revents & POLLIN)) {
        if (wl_display_read_events(s.display) < 0) {
            wayland_lost(s, nullptr);
        }
    } else {
        wl_display_cancel_read(s.display);
        if (ready > 0 && (in.revents & (POLLHUP | POLLERR))) {
            wayland_lost(s, nullptr);
        }
    }
    return dispatch_waiting(s);
}

void forget_globals(wayland_state& s) {
    for (int i = 0; i < s.output_count; i++) {
        if (s.outputs[i].xdg_output) {
            zxdg_output_v1_destroy(s.outputs[i].xdg_output);
        }
        wl_output_destroy(s.outputs[i].output);
    }
    s.output_count = 0;
#ifdef ORV_HAVE_FRACTIONAL_SCALE
    if (s.fractional_manager) {
        wp_fractional_scale_manager_v1_destroy(s.fractional_manager);
    }
#endif
    if (s.output_manager) {
        zxdg_output_manager_v1_destroy(s.output_manager);
    }
    if (s.viewporter) {
        wp_viewporter_destroy(s.viewporter);
    }
    if (s.decoration_manager) {
        zxdg_decoration_manager_v1_destroy(s.decoration_manager);
    }
    if (s.wm_base) {
        xdg_wm_base_destroy(s.wm_base);
    }
    if (s.shm) {
        wl_shm_destroy(s.shm);
    }
    if (s.subcompositor) {
        wl_subcompositor_destroy(s.subcompositor);
    }
    if (s.compositor) {
        wl_compositor_destroy(s.compositor);
    }
    if (s.registry) {
        wl_registry_destroy(s.registry);
    }
}

}  // namespace

int64_t wayland_now_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}

void wayland_lost(wayland_state& s, const char* what) {
    if (!s.lost) {
        s.lost = true;
        int error = s.display ? wl_display_get_error(s.display) : 0;
        std::fprintf(stderr, "orvantilex: lost the Wayland display \"%s\"%s%s\n", s.display_name,
                     what ? ": " : error ? ": " : "", what ? what : error ? std::strerror(error) : "");
    }
    throw host_stop{1};
}

bool wayland_open(wayland_state& s, window_host* host, const host_options& options, char* why, size_t why_size) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    std::snprintf(s.display_name, sizeof s.display_name, "%s", name && *name ? name : "wayland-0");
    if (options.root_window || options.foreign_window) {
        std::snprintf(why, why_size, "screensaver mode draws into an X11 window; Wayland has none to draw into");
        return false;
    }
    s.host = host;
    s.reported_first_frame = !std::getenv("ORVANTILEX_REPORT_FIRST_FRAME");
    // libwayland looks for a socket not named by its path in XDG_RUNTIME_DIR, and says so on
    // standard error in a line of its own where there is none: said here, in the one line.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (s.display_name[0] != '/' && (!runtime || !*runtime)) {
        std::snprintf(why, why_size, "XDG_RUNTIME_DIR, where its socket would be, is not set");
        s = wayland_state{};
        return false;
    }
    s.display = wl_display_connect(nullptr);
    if (!s.display) {
        std::snprintf(why, why_size, "cannot connect to it");
        s = wayland_state{};
        return false;
    }
    s.registry = wl_display_get_registry(s.display);
    wl_registry_add_listener(s.registry, &REGISTRY_LISTENER, &s);
    // The globals, then what the outputs and the seat say about themselves.
    if (wl_display_roundtrip(s.display) < 0 || wl_display_roundtrip(s.display) < 0) {
        std::snprintf(why, why_size, "it stopped answering");
        wayland_close(s);
        return false;
    }
    const char* missing = !s.compositor ? "wl_compositor" : !s.shm ? "wl_shm" : !s.wm_base ? "xdg_wm_base" : nullptr;
    if (missing) {
        std::snprintf(why, why_size, "the compositor offers no %s", missing);
        wayland_close(s);
        return false;
    }
    if (!wayland_window_open(s, options, why, (int)why_size)) {
        wayland_close(s);
        return false;
    }
    // The buffers are XRGB, but a compositor's own screenshot reads their top byte as alpha: a
    // picture of nothing but zeros there is saved as a transparent, black, box.
    presenter_set_opaque(&host->screen, 0xFF000000u);
    // The compositor says where the pointer is only when it enters the surface.
    host->pointer_unseen = true;
    return true;
}

void wayland_close(wayland_state& s) {
    if (!s.display) {
        return;
    }
    if (s.frame_callback) {
        wl_callback_destroy(s.frame_callback);
        s.frame_callback = nullptr;
    }
    wayland_input_close(s);
    wayland_window_close(s);
    wayland_buffers_close(s);
    forget_globals(s);
    if (!s.lost) {
        wl_display_flush(s.display);
    }
    wl_display_disconnect(s.display);
    if (s.host) {
        presenter_set_opaque(&s.host->screen, 0);
        s.host->pointer_unseen = false;
    }
    s = wayland_state{};
}

void wayland_present(wayland_state& s) {
    if (!s.configured || s.lost) {
        return;
    }
    presenter_input input;
    if (!window_present_due(s.host, &input)) {
        return;
    }
    int i = wayland_buffer_for_drawing(s, s.host->screen.whole_pending);
    if (i < 0) {
        return;  // both buffers held: the release brings the next chance
    }
    wl_shm_frame& frame = s.frames[i];
    presenter_target target;
    target.buffer = frame.pixels;
    target.stride_bytes = s.stride;
    presenter_damage damage = presenter_frame(&s.host->screen, input, target);
    if (damage.count == 0) {
        wayland_buffer_drawn(s, i, nullptr, 0, false);
        return;
    }
    static_assert(sizeof(wayland_rect) == sizeof(presenter_rect), "the same rectangles");
    wayland_buffer_drawn(s, i, reinterpret_cast<const wayland_rect*>(damage.rects), damage.count, false);
    wayland_apply_scale_pending(s);
    wl_surface* surface = wayland_picture_surface(s);
    wl_surface_attach(surface, frame.buffer, 0, 0);
    frame.held = true;
    s.current = i;
    for (int k = 0; k < damage.count; k++) {
        const presenter_rect& r = damage.rects[k];
        wl_surface_damage_buffer(surface, r.x, r.y, r.w, r.h);
    }
    int64_t now = wayland_now_ns();
    if (!s.frame_callback && now - s.frame_done_ns >= FRAME_CHECK_NS) {
        s.frame_callback = wl_surface_frame(surface);
        wl_callback_add_listener(s.frame_callback, &FRAME_LISTENER, &s);
        s.frame_asked_ns = now;
    }
    wl_surface_commit(surface);
    flush_all(s);
}

int wayland_ms_to_next(wayland_state& s) {
    int next = wayland_repeat_due_ms(s);
    if (s.frame_callback && !s.host->hidden) {
        int64_t hide_ms = (s.frame_asked_ns + HIDDEN_AFTER_NS - wayland_now_ns()) / 1000000 + 1;
        hide_ms = hide_ms < 0 ? 0 : hide_ms;
        next = next < 0 || hide_ms < next ? (int)hide_ms : next;
    }
    return next;
}

bool wayland_wait(wayland_state& s, int timeout_ms) {
    check_display_error(s);
    bool input = dispatch_waiting(s);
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
        int repeat_ms = wayland_repeat_due_ms(s);
        if (repeat_ms >= 0 && (wait_ms < 0 || repeat_ms < wait_ms)) {
            wait_ms = repeat_ms;
        }
        // A frame waiting for its callback becomes hidden after a while; wake then to say so.
        if (s.frame_callback && !s.host->hidden) {
            int64_t hide_ms = (s.frame_asked_ns + HIDDEN_AFTER_NS - now) / 1000000 + 1;
            hide_ms = hide_ms < 0 ? 0 : hide_ms;
            if (wait_ms < 0 || hide_ms < wait_ms) {
                wait_ms = (int)hide_ms;
            }
        }
        input = read_and_dispatch(s, wait_ms) || input;
        input = wayland_repeat_send_due(s) || input;
        if (input || s.input_arrived) {
            return true;
        }
        if (s.interrupted) {
            return false;
        }
        // Shown again: the wait is over, so that the whole picture goes now.
        if (s.shown_again) {
            s.shown_again = false;
            return false;
        }
        // A buffer back while a frame waited for one: the wait is over, so it goes now.
        if (s.buffer_released) {
            s.buffer_released = false;
            return false;
        }
        note_hidden(s);
        if (wayland_now_ns() >= end) {
            return false;
        }
    }
}

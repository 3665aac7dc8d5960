// The window: an xdg_toplevel whose size is whatever the compositor configures (no minimum is
// asked for), its frame (the compositor's where it draws one, else libdecor's), fullscreen, and
// the scale that makes the buffer device pixels: the output's whole scale as the buffer scale, or
// a fractional one (wp_fractional_scale_v1's, else the output's mode over its logical size)
// through wp_viewporter.
#include <cstdio>
#include <cstring>
#include <numeric>

#include "host/window/wayland/wayland_internal.h"
#include "platform/vga_screen.h"

namespace {

// The output the window is on (the first it entered), else the first there is.
const wl_output_info* window_output(wayland_state& s) {
    for (int i = 0; i < s.output_count; i++) {
        if (s.outputs[i].entered) {
            return &s.outputs[i];
        }
    }
    return s.output_count > 0 ? &s.outputs[0] : nullptr;
}

// Device pixels per surface unit in 120ths, as the outputs say: the mode over the logical size
// where that is a fraction and the viewport can show it, else the whole scale.
int output_scale_120(wayland_state& s, const wl_output_info* output) {
    if (!output) {
        return 120;
    }
    int whole = output->scale * 120;
    if (s.viewporter && output->logical_w > 0 && output->mode_w > 0 && output->logical_h > 0 &&
        output->mode_h > 0) {
        // Modes may be rotated against the logical size; the larger side over the larger side.
        int mode = output->mode_w > output->mode_h ? output->mode_w : output->mode_h;
        int logical = output->logical_w > output->logical_h ? output->logical_w : output->logical_h;
        int ratio = (mode * 120 + logical / 2) / logical;
        if (ratio >= 120 && ratio % 120 != 0) {
            return ratio;
        }
    }
    return whole;
}

bool whole_scale(int scale_120) {
    return scale_120 % 120 == 0;
}

// Applies the scale to a surface the buffers go to: the buffer scale for a whole one, the viewport
// for a fraction.
void apply_scale_to(wayland_state& s, wl_surface* surface, wp_viewport** viewport) {
    if (whole_scale(s.scale_120)) {
        if (*viewport) {
            wp_viewport_set_destination(*viewport, -1, -1);
        }
        wl_surface_set_buffer_scale(surface, s.scale_120 / 120);
    } else {
        wl_surface_set_buffer_scale(surface, 1);
        if (!*viewport && s.viewporter) {
            *viewport = wp_viewporter_get_viewport(s.viewporter, surface);
        }
        if (*viewport) {
            wp_viewport_set_destination(*viewport, s.surface_w, s.surface_h);
        }
    }
}

// A window larger than any picture needs, where the compositor can show it so: the window's own
// surface keeps its size as a black square the viewport stretches, and the picture's buffers go
// to a subsurface of their own size, centred on it. Where it cannot, the window's surface takes
// the picture's size and the compositor sees that.
bool picture_nested(wayland_state& s) {
    return (s.surface_w != s.logical_w || s.surface_h != s.logical_h) && s.subcompositor && s.viewporter;
}

void close_picture_surface(wayland_state& s) {
    if (!s.picture_surface) {
        return;
    }
    // A frame callback of a surface that goes never comes.
    if (s.frame_callback) {
        wl_callback_destroy(s.frame_callback);
        s.frame_callback = nullptr;
    }
    if (s.picture_viewport) {
        wp_viewport_destroy(s.picture_viewport);
    }
    wl_subsurface_destroy(s.picture_sub);
    wl_surface_destroy(s.picture_surface);
    s.picture_viewport = nullptr;
    s.picture_sub = nullptr;
    s.picture_surface = nullptr;
    if (s.pointer_surface != s.surface) {
        s.pointer_surface = nullptr;
    }
}

void open_picture_surface(wayland_state& s) {
    if (s.picture_surface) {
        return;
    }
    if (s.frame_callback) {
        wl_callback_destroy(s.frame_callback);  // asked of the window's surface, which shows black now
        s.frame_callback = nullptr;
    }
    s.picture_surface = wl_compositor_create_surface(s.compositor);
    s.picture_sub = wl_subcompositor_get_subsurface(s.subcompositor, s.picture_surface, s.surface);
    wl_subsurface_set_desync(s.picture_sub);  // its frames show as they are committed
}

// The window is the size it shows, not the extents some compositors (sway 1.7) reckon from a
// nested picture and the one-pixel buffer under it, which leave rows below the picture undrawn.
// libdecor sets the geometry of its own frame.
void set_geometry(wayland_state& s) {
    if (s.xdg && !s.decor_frame) {
        int w = s.picture_surface ? s.logical_w : s.surface_w;
        int h = s.picture_surface ? s.logical_h : s.surface_h;
        xdg_surface_set_window_geometry(s.xdg, 0, 0, w, h);
    }
}

// The window's surface around a nested picture: black, the window's size, the picture centred.
void show_around_picture(wayland_state& s) {
    wl_surface_set_buffer_scale(s.surface, 1);
    if (!s.viewport) {
        s.viewport = wp_viewporter_get_viewport(s.viewporter, s.surface);
    }
    wp_viewport_set_destination(s.viewport, s.logical_w, s.logical_h);
    wl_surface_attach(s.surface, s.black_buffer, 0, 0);
    wl_surface_damage_buffer(s.surface, 0, 0, WAYLAND_BLACK_SIDE, WAYLAND_BLACK_SIDE);
    s.picture_x = (s.logical_w - s.surface_w) / 2;
    s.picture_y = (s.logical_h - s.surface_h) / 2;
    wl_subsurface_set_position(s.picture_sub, s.picture_x, s.picture_y);
    set_geometry(s);
    // The frames go to the picture's surface, so the window's is committed here; in libdecor's
    // configure, after libdecor has acknowledged it (wayland_decor.cpp).
    if (!s.decor_configuring) {
        wl_surface_commit(s.surface);
    }
}

// Refits the buffers to the size and scale now in force.
void refit(wayland_state& s) {
    int w, h;
    wayland_device_size(s, &w, &h);
    bool nested = picture_nested(s);
    bool left_nested = !nested && s.picture_surface;
    if (nested != (s.picture_surface != nullptr)) {
        // The frames were the other surface's: new ones for the surface they go to now.
        wayland_buffers_close(s);
        if (nested) {
            open_picture_surface(s);
        } else {
            close_picture_surface(s);
        }
    }
    if (!wayland_buffers_fit(s, s.fault, sizeof s.fault)) {
        return;  // said and ended after the dispatch
    }
    if (nested) {
        apply_scale_to(s, s.picture_surface, &s.picture_viewport);
        show_around_picture(s);
    } else if (left_nested) {
        // The window's surface still shows the black square: stretched to the new size until its
        // first frame brings its scale (wayland_apply_scale_pending).
        s.picture_x = s.picture_y = 0;
        s.scale_pending = true;
        wp_viewport_set_destination(s.viewport, s.logical_w, s.logical_h);
    } else if (s.scale_pending) {
        wp_viewport_set_destination(s.viewport, s.logical_w, s.logical_h);
    } else {
        apply_scale_to(s, s.surface, &s.viewport);
    }
    if (!nested) {
        set_geometry(s);  // with the next frame's commit
    }
    presenter_resize(&s.host->screen, s.buffer_w, s.buffer_h);
}

void take_size(wayland_state& s, int w, int h) {
    if (w <= 0 || h <= 0) {
        // The compositor leaves the size to the window: the size before fullscreen, or its first.
        w = s.windowed_w > 0 ? s.windowed_w : s.first_w;
        h = s.windowed_w > 0 ? s.windowed_h : s.first_h;
    }
    bool changed = w != s.logical_w || h != s.logical_h || !s.configured;
    s.logical_w = w;
    s.logical_h = h;
    if (changed) {
        refit(s);
    }
}

void surface_enter(void* data, wl_surface*, wl_output* output) {
    wayland_state& s = wayland_of(data);
    for (int i = 0; i < s.output_count; i++) {
        if (s.outputs[i].output == output) {
            s.outputs[i].entered = true;
        }
    }
    wayland_scale_changed(s);
}

void surface_leave(void* data, wl_surface*, wl_output* output) {
    wayland_state& s = wayland_of(data);
    for (int i = 0; i < s.output_count; i++) {
        if (s.outputs[i].output == output) {
            s.outputs[i].entered = false;
        }
    }
    wayland_scale_changed(s);
}

// By name: libwayland 1.22 and later add the preferred scale and transform events of surface
// version 6, above the version bound here, so they stay null and are never sent.
constexpr wl_surface_listener surface_listener() {
    wl_surface_listener l{};
    l.enter = surface_enter;
    l.leave = surface_leave;
    return l;
}

constexpr wl_surface_listener SURFACE_LISTENER = surface_listener();

void toplevel_configure(void* data, xdg_toplevel*, int32_t w, int32_t h, wl_array* states) {
    wayland_state& s = wayland_of(data);
    s.pending_w = w;
    s.pending_h = h;
    s.pending_fullscreen = false;
    const uint32_t* state_list = static_cast<const uint32_t*>(states->data);
    for (size_t i = 0; i < states->size / sizeof(uint32_t); i++) {
        if (state_list[i] == XDG_TOPLEVEL_STATE_FULLSCREEN) {
            s.pending_fullscreen = true;
        }
    }
}

void toplevel_close(void* data, xdg_toplevel*) {
    wayland_state& s = wayland_of(data);
    s.closed = true;
}

void toplevel_bounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void toplevel_capabilities(void*, xdg_toplevel*, wl_array*) {}

const xdg_toplevel_listener TOPLEVEL_LISTENER = {toplevel_configure, toplevel_close, toplevel_bounds,
                                                 toplevel_capabilities};

void surface_configure(void* data, xdg_surface* xdg, uint32_t serial) {
    wayland_state& s = wayland_of(data);
    xdg_surface_ack_configure(xdg, serial);
    wayland_configured(s, s.pending_w, s.pending_h, s.pending_fullscreen);
}

const xdg_surface_listener XDG_SURFACE_LISTENER = {surface_configure};

#ifdef ORV_HAVE_FRACTIONAL_SCALE
void preferred_scale(void* data, wp_fractional_scale_v1*, uint32_t scale) {
    wayland_state& s = wayland_of(data);
    s.scale_from_fractional = true;
    if ((int)scale != s.scale_120 && scale > 0) {
        s.scale_120 = (int)scale;
        if (s.configured) {
            refit(s);
        }
    }
}

const wp_fractional_scale_v1_listener FRACTIONAL_LISTENER = {preferred_scale};
#endif

// The first size: the factor asked for, or the largest whole factor whose picture fits the
// output with room for a panel and a frame, in surface units.
void choose_first_size(wayland_state& s, int factor) {
    const wl_output_info* output = window_output(s);
    s.scale_120 = output_scale_120(s, output);
    if (factor <= 0) {
        factor = 1;
        int mode_w = output ? output->mode_w : 0, mode_h = output ? output->mode_h : 0;
        while (mode_w > 0 && SCREEN_WIDTH * (factor + 1) <= mode_w &&
               SCREEN_HEIGHT * (factor + 1) <= mode_h * 92 / 100) {
            factor++;
        }
    }
    s.first_w = (SCREEN_WIDTH * factor * 120 + s.scale_120 / 2) / s.scale_120;
    s.first_h = (SCREEN_HEIGHT * factor * 120 + s.scale_120 / 2) / s.scale_120;
    s.first_w = s.first_w < 1 ? 1 : s.first_w;
    s.first_h = s.first_h < 1 ? 1 : s.first_h;
    s.logical_w = s.first_w;
    s.logical_h = s.first_h;
}

}  // namespace

void wayland_device_size(wayland_state& s, int* w, int* h) {
    bool whole = whole_scale(s.scale_120) || !s.viewporter;
    int factor = s.scale_120 / 120 < 1 ? 1 : s.scale_120 / 120;
    int per_unit_120 = whole ? factor * 120 : s.scale_120;  // device pixels per surface unit, in 120ths
    auto device = [&](int units) -> int64_t {
        return whole ? (int64_t)units * factor : ((int64_t)units * s.scale_120 + 60) / 120;
    };
    s.surface_w = s.logical_w;
    s.surface_h = s.logical_h;
    int step = 1;  // the surface's sizes are multiples of this many units
    if (!whole && !s.scale_from_fractional) {
        // A compositor with no fractional protocol draws w units at x over
        // round((x + w) * scale) - round(x * scale) device pixels: the buffer's width for every x
        // only when w * scale is whole. Elsewhere it would resample the picture, so the buffers'
        // surface is the most units that are, the rest of the window black (picture_nested).
        step = 120 / std::gcd(s.scale_120, 120);
        s.surface_w = s.logical_w >= step ? s.logical_w / step * step : s.logical_w;
        s.surface_h = s.logical_h >= step ? s.logical_h / step * step : s.logical_h;
    }
    int64_t device_w = device(s.surface_w), device_h = device(s.surface_h);
    int picture_w, picture_h;
    if (presenter_bounded_size(device_w, device_h, PRESENTER_MAX_BUFFER_BYTES, &picture_w, &picture_h)) {
        // Larger than any picture needs (a compositor may configure any size, and the pool's size
        // is an int32): the buffers' surface is the fewest units whose device pixels hold the
        // picture at the bounded factor (picture_nested says where it goes).
        int64_t units_w = ((int64_t)picture_w * 120 + per_unit_120 * step - 1) / (per_unit_120 * step) * step;
        int64_t units_h = ((int64_t)picture_h * 120 + per_unit_120 * step - 1) / (per_unit_120 * step) * step;
        s.surface_w = (int)(units_w < s.surface_w ? units_w : s.surface_w);
        s.surface_h = (int)(units_h < s.surface_h ? units_h : s.surface_h);
        device_w = device(s.surface_w);
        device_h = device(s.surface_h);
    }
    *w = device_w < 1 ? 1 : (int)device_w;
    *h = device_h < 1 ? 1 : (int)device_h;
}

void wayland_apply_scale_pending(wayland_state& s) {
    if (s.scale_pending && !s.picture_surface) {
        s.scale_pending = false;
        apply_scale_to(s, s.surface, &s.viewport);
    }
}

wl_surface* wayland_picture_surface(wayland_state& s) {
    return s.picture_surface ? s.picture_surface : s.surface;
}

void wayland_content_size(wayland_state& s, int* w, int* h) {
    *w = s.picture_surface ? s.logical_w : s.surface_w;
    *h = s.picture_surface ? s.logical_h : s.surface_h;
}

void wayland_scale_changed(wayland_state& s) {
    if (!s.surface || s.scale_from_fractional) {
        return;
    }
    int scale = output_scale_120(s, window_output(s));
    if (!s.viewporter && !whole_scale(scale)) {
        scale = (scale + 119) / 120 * 120;
    }
    if (scale != s.scale_120) {
        s.scale_120 = scale;
        if (s.configured) {
            refit(s);
        }
    }
}

bool wayland_window_open(wayland_state& s, const host_options& options, char* why, int why_size) {
    s.surface = wl_compositor_create_surface(s.compositor);
    wl_surface_add_listener(s.surface, &SURFACE_LISTENER, &s);
    choose_first_size(s, options.scale);
#ifdef ORV_HAVE_FRACTIONAL_SCALE
    if (s.fractional_manager && s.viewporter) {
        s.fractional = wp_fractional_scale_manager_v1_get_fractional_scale(s.fractional_manager, s.surface);
        wp_fractional_scale_v1_add_listener(s.fractional, &FRACTIONAL_LISTENER, &s);
    }
#endif
    if (!s.decoration_manager && wayland_decor_available()) {
        // No frame from the compositor: libdecor makes the toplevel and draws one.
        if (!wayland_decor_open(s, why, why_size)) {
            return false;
        }
        if (options.fullscreen) {
            wayland_decor_set_fullscreen(s, true);
        }
    } else {
        s.xdg = xdg_wm_base_get_xdg_surface(s.wm_base, s.surface);
        xdg_surface_add_listener(s.xdg, &XDG_SURFACE_LISTENER, &s);
        s.toplevel = xdg_surface_get_toplevel(s.xdg);
        xdg_toplevel_add_listener(s.toplevel, &TOPLEVEL_LISTENER, &s);
        xdg_toplevel_set_title(s.toplevel, s.title);
        xdg_toplevel_set_app_id(s.toplevel, WAYLAND_APP_ID);
        if (s.decoration_manager) {
            s.decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(s.decoration_manager, s.toplevel);
            zxdg_toplevel_decoration_v1_set_mode(s.decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
        }
        if (options.fullscreen) {
            xdg_toplevel_set_fullscreen(s.toplevel, nullptr);
        }
        wl_surface_commit(s.surface);
    }
    // The first configure says the size; the window shows with its first buffer after it.
    while (!s.configured) {
        if (wl_display_dispatch(s.display) < 0) {
            std::snprintf(why, (size_t)why_size, "the Wayland compositor on \"%s\" went away before the window showed",
                          s.display_name);
            return false;
        }
            if (s.closed) {
            std::snprintf(why, (size_t)why_size, "the window was closed before it showed");
            return false;
        }
        if (s.fault[0]) {
            std::snprintf(why, (size_t)why_size, "%s", s.fault);
            return false;
        }
    }
    return true;
}

void wayland_window_close(wayland_state& s) {
    close_picture_surface(s);
    wayland_decor_close(s);
    if (s.decoration) {
        zxdg_toplevel_decoration_v1_destroy(s.decoration);
    }
    if (s.toplevel) {
        xdg_toplevel_destroy(s.toplevel);
    }
    if (s.xdg) {
        xdg_surface_destroy(s.xdg);
    }
#ifdef ORV_HAVE_FRACTIONAL_SCALE
    if (s.fractional) {
        wp_fractional_scale_v1_destroy(s.fractional);
    }
#endif
    if (s.viewport) {
        wp_viewport_destroy(s.viewport);
    }
    if (s.surface) {
        wl_surface_destroy(s.surface);
    }
    s.decoration = nullptr;
    s.toplevel = nullptr;
    s.xdg = nullptr;
    s.viewport = nullptr;
    s.surface = nullptr;
}

void wayland_configured(wayland_state& s, int w, int h, bool fullscreen) {
    if (fullscreen && !s.fullscreen) {
        s.windowed_w = s.logical_w;  // given back when fullscreen is left
        s.windowed_h = s.logical_h;
    }
    s.fullscreen = fullscreen;
    take_size(s, w, h);
    if (!s.fullscreen) {
        s.windowed_w = 0;
    }
    s.configured = true;
}

void wayland_toggle_fullscreen(wayland_state& s) {
    if (s.decor_frame) {
        wayland_decor_set_fullscreen(s, !s.fullscreen);
    } else if (s.toplevel) {
        if (s.fullscreen) {
            xdg_toplevel_unset_fullscreen(s.toplevel);
        } else {
            xdg_toplevel_set_fullscreen(s.toplevel, nullptr);
        }
    }
}

void wayland_set_title(wayland_state& s, const char* title) {
    std::snprintf(s.title, sizeof s.title, "%s", title);
    if (s.decor_frame) {
        wayland_decor_set_title(s, title);
    } else if (s.toplevel) {
        xdg_toplevel_set_title(s.toplevel, title);
    }
}

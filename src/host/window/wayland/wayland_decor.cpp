// A frame drawn by the window itself, through libdecor, on a compositor that draws none (GNOME's
// offers no server-side decorations). libdecor is loaded only then, and only where it is
// installed: without it the window has no frame there but works all the same.
#include <dlfcn.h>

#include <cstdio>

#include "host/window/wayland/wayland_internal.h"

#ifdef ORV_HAVE_LIBDECOR_HEADER
#include <libdecor.h>

namespace {

// The calls used, looked up in libdecor-0 when it is first needed.
struct decor_calls {
    void* library;
    decltype(&libdecor_new) make;
    decltype(&libdecor_unref) unref;
    decltype(&libdecor_decorate) decorate;
    decltype(&libdecor_frame_unref) frame_unref;
    decltype(&libdecor_frame_set_title) set_title;
    decltype(&libdecor_frame_set_app_id) set_app_id;
    decltype(&libdecor_frame_set_fullscreen) set_fullscreen;
    decltype(&libdecor_frame_unset_fullscreen) unset_fullscreen;
    decltype(&libdecor_frame_map) map;
    decltype(&libdecor_configuration_get_content_size) content_size;
    decltype(&libdecor_configuration_get_window_state) window_state;
    decltype(&libdecor_state_new) state_new;
    decltype(&libdecor_state_free) state_free;
    decltype(&libdecor_frame_commit) commit;
};

// libdecor is loaded once for the process, and its error callback is handed no data: all of its
// side is this one object, which knows the window it decorates. The frame's own callbacks are
// handed that window's state.
struct decor_use {
    decor_calls calls = {};
    bool looked = false;
    libdecor* context = nullptr;
    libdecor_interface decor_interface = {};  // filled at the open: its reserved members stay null
    libdecor_frame_interface frame_interface = {};
    wayland_state* owner = nullptr;
};
decor_use decor;

template <typename T>
bool find(T* call, const char* name) {
    *call = reinterpret_cast<T>(dlsym(decor.calls.library, name));
    return *call != nullptr;
}

bool load() {
    if (decor.looked) {
        return decor.calls.library != nullptr;
    }
    decor.looked = true;
    decor.calls.library = dlopen("libdecor-0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!decor.calls.library) {
        return false;
    }
    bool all = find(&decor.calls.make, "libdecor_new") && find(&decor.calls.unref, "libdecor_unref") &&
               find(&decor.calls.decorate, "libdecor_decorate") && find(&decor.calls.frame_unref, "libdecor_frame_unref") &&
               find(&decor.calls.set_title, "libdecor_frame_set_title") && find(&decor.calls.set_app_id, "libdecor_frame_set_app_id") &&
               find(&decor.calls.set_fullscreen, "libdecor_frame_set_fullscreen") &&
               find(&decor.calls.unset_fullscreen, "libdecor_frame_unset_fullscreen") && find(&decor.calls.map, "libdecor_frame_map") &&
               find(&decor.calls.content_size, "libdecor_configuration_get_content_size") &&
               find(&decor.calls.window_state, "libdecor_configuration_get_window_state") &&
               find(&decor.calls.state_new, "libdecor_state_new") && find(&decor.calls.state_free, "libdecor_state_free") &&
               find(&decor.calls.commit, "libdecor_frame_commit");
    if (!all) {
        dlclose(decor.calls.library);
        decor.calls.library = nullptr;
    }
    return all;
}

libdecor_frame* frame(wayland_state& s) {
    return static_cast<libdecor_frame*>(s.decor_frame);
}

void decor_error(libdecor*, libdecor_error, const char* message) {
    if (decor.owner) {
        std::snprintf(decor.owner->fault, sizeof decor.owner->fault, "the window's frame failed: %s", message);
    }
}

void frame_configure(libdecor_frame* f, libdecor_configuration* configuration, void* data) {
    wayland_state& s = wayland_of(data);
    int w = 0, h = 0;
    if (!decor.calls.content_size(configuration, f, &w, &h)) {
        w = h = 0;
    }
    libdecor_window_state window_state = LIBDECOR_WINDOW_STATE_NONE;
    decor.calls.window_state(configuration, &window_state);
    s.decor_configuring = true;
    wayland_configured(s, w, h, (window_state & LIBDECOR_WINDOW_STATE_FULLSCREEN) != 0);
    s.decor_configuring = false;
    if (s.fault[0]) {
        return;  // no buffers for this size: the frame is not drawn either, and the fault is said
    }
    int content_w, content_h;
    wayland_content_size(s, &content_w, &content_h);
    libdecor_state* size = decor.calls.state_new(content_w, content_h);
    decor.calls.commit(f, size, configuration);
    decor.calls.state_free(size);
    if (s.picture_surface) {
        wl_surface_commit(s.surface);  // the frames go to the picture's surface: the window's now
    }
}

void frame_close(libdecor_frame*, void* data) {
    wayland_state& s = wayland_of(data);
    s.closed = true;
}

void frame_commit(libdecor_frame*, void* data) {
    wayland_state& s = wayland_of(data);
    if (s.surface) {
        wl_surface_commit(s.surface);
    }
}

void frame_dismiss_popup(libdecor_frame*, const char*, void*) {}

}  // namespace

bool wayland_decor_available() {
    return load();
}

bool wayland_decor_open(wayland_state& s, char* why, int why_size) {
    decor.decor_interface.error = decor_error;
    decor.frame_interface.configure = frame_configure;
    decor.frame_interface.close = frame_close;
    decor.frame_interface.commit = frame_commit;
    decor.frame_interface.dismiss_popup = frame_dismiss_popup;
    decor.owner = &s;
    decor.context = decor.calls.make(s.display, &decor.decor_interface);
    libdecor_frame* f = decor.context ? decor.calls.decorate(decor.context, s.surface, &decor.frame_interface, &s) : nullptr;
    if (!f) {
        std::snprintf(why, (size_t)why_size, "libdecor cannot make the window's frame");
        return false;
    }
    s.decor_frame = f;
    decor.calls.set_title(f, s.title);
    decor.calls.set_app_id(f, WAYLAND_APP_ID);
    decor.calls.map(f);
    return true;
}

void wayland_decor_close(wayland_state& s) {
    if (frame(s)) {
        decor.calls.frame_unref(frame(s));
        s.decor_frame = nullptr;
    }
    if (decor.context) {
        decor.calls.unref(decor.context);
        decor.context = nullptr;
    }
    decor.owner = nullptr;
}

void wayland_decor_set_title(wayland_state& s, const char* title) {
    if (frame(s)) {
        decor.calls.set_title(frame(s), title);
    }
}

void wayland_decor_set_fullscreen(wayland_state& s, bool on) {
    if (!frame(s)) {
        return;
    }
    if (on) {
        decor.calls.set_fullscreen(frame(s), nullptr);
    } else {
        decor.calls.unset_fullscreen(frame(s));
    }
}

#else  // built without libdecor's header: no frame where the compositor draws none

bool wayland_decor_available() {
    return false;
}

bool wayland_decor_open(char* why, int why_size) {
    std::snprintf(why, (size_t)why_size, "built without libdecor");
    return false;
}

void wayland_decor_close() {}
void wayland_decor_set_title(const char*) {}
void wayland_decor_set_fullscreen(bool) {}

#endif

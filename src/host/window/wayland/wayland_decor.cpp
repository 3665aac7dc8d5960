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
decor_calls calls = {};
bool looked = false;
libdecor* context = nullptr;

template <typename T>
bool find(T* call, const char* name) {
    *call = reinterpret_cast<T>(dlsym(calls.library, name));
    return *call != nullptr;
}

bool load() {
    if (looked) {
        return calls.library != nullptr;
    }
    looked = true;
    calls.library = dlopen("libdecor-0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!calls.library) {
        return false;
    }
    bool all = find(&calls.make, "libdecor_new") && find(&calls.unref, "libdecor_unref") &&
               find(&calls.decorate, "libdecor_decorate") && find(&calls.frame_unref, "libdecor_frame_unref") &&
               find(&calls.set_title, "libdecor_frame_set_title") && find(&calls.set_app_id, "libdecor_frame_set_app_id") &&
               find(&calls.set_fullscreen, "libdecor_frame_set_fullscreen") &&
               find(&calls.unset_fullscreen, "libdecor_frame_unset_fullscreen") && find(&calls.map, "libdecor_frame_map") &&
               find(&calls.content_size, "libdecor_configuration_get_content_size") &&
               find(&calls.window_state, "libdecor_configuration_get_window_state") &&
               find(&calls.state_new, "libdecor_state_new") && find(&calls.state_free, "libdecor_state_free") &&
               find(&calls.commit, "libdecor_frame_commit");
    if (!all) {
        dlclose(calls.library);
        calls.library = nullptr;
    }
    return all;
}

libdecor_frame* frame() {
    return static_cast<libdecor_frame*>(wayland().decor_frame);
}

void decor_error(libdecor*, libdecor_error, const char* message) {
    std::snprintf(wayland().fault, sizeof wayland().fault, "the window's frame failed: %s", message);
}

libdecor_interface decor_interface;  // filled at the open: its reserved members stay null

void frame_configure(libdecor_frame* f, libdecor_configuration* configuration, void*) {
    wayland_state& s = wayland();
    int w = 0, h = 0;
    if (!calls.content_size(configuration, f, &w, &h)) {
        w = h = 0;
    }
    libdecor_window_state window_state = LIBDECOR_WINDOW_STATE_NONE;
    calls.window_state(configuration, &window_state);
    s.decor_configuring = true;
    wayland_configured(w, h, (window_state & LIBDECOR_WINDOW_STATE_FULLSCREEN) != 0);
    s.decor_configuring = false;
    if (s.fault[0]) {
        return;  // no buffers for this size: the frame is not drawn either, and the fault is said
    }
    int content_w, content_h;
    wayland_content_size(&content_w, &content_h);
    libdecor_state* size = calls.state_new(content_w, content_h);
    calls.commit(f, size, configuration);
    calls.state_free(size);
    if (s.picture_surface) {
        wl_surface_commit(s.surface);  // the frames go to the picture's surface: the window's now
    }
}

void frame_close(libdecor_frame*, void*) {
    wayland().closed = true;
}

void frame_commit(libdecor_frame*, void*) {
    wayland_state& s = wayland();
    if (s.surface) {
        wl_surface_commit(s.surface);
    }
}

void frame_dismiss_popup(libdecor_frame*, const char*, void*) {}

libdecor_frame_interface frame_interface;

}  // namespace

bool wayland_decor_available() {
    return load();
}

bool wayland_decor_open(char* why, int why_size) {
    wayland_state& s = wayland();
    decor_interface.error = decor_error;
    frame_interface.configure = frame_configure;
    frame_interface.close = frame_close;
    frame_interface.commit = frame_commit;
    frame_interface.dismiss_popup = frame_dismiss_popup;
    context = calls.make(s.display, &decor_interface);
    libdecor_frame* f = context ? calls.decorate(context, s.surface, &frame_interface, nullptr) : nullptr;
    if (!f) {
        std::snprintf(why, (size_t)why_size, "libdecor cannot make the window's frame");
        return false;
    }
    s.decor_frame = f;
    calls.set_title(f, s.title);
    calls.set_app_id(f, WAYLAND_APP_ID);
    calls.map(f);
    return true;
}

void wayland_decor_close() {
    if (frame()) {
        calls.frame_unref(frame());
        wayland().decor_frame = nullptr;
    }
    if (context) {
        calls.unref(context);
        context = nullptr;
    }
}

void wayland_decor_set_title(const char* title) {
    if (frame()) {
        calls.set_title(frame(), title);
    }
}

void wayland_decor_set_fullscreen(bool on) {
    if (!frame()) {
        return;
    }
    if (on) {
        calls.set_fullscreen(frame(), nullptr);
    } else {
        calls.unset_fullscreen(frame());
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

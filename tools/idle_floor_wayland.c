/* The Wayland floor tools/measure_idle.sh sets beside the window program's native Wayland rows:
 * a bare wl_shm client doing the clock view's pulse. An xdg_toplevel with two 1280 x 960 buffers;
 * every 110 ms it fills twelve small squares with the next shade of green in a free buffer,
 * damages them and commits with a frame callback, reading its display as events come. A step
 * whose buffers are both still held, or whose last frame was not yet shown, waits for the next.
 * With "libdecor" the window has libdecor's frame instead of a bare xdg_toplevel, as the window
 * program has on compositors without server-side decorations. */
#define _GNU_SOURCE
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>
#ifdef FLOOR_LIBDECOR
#include <libdecor.h>
#endif

#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

enum { W = 1280, H = 960, STRIDE = W * 4 };

static struct wl_compositor* compositor;
static struct wl_shm* shm;
static struct xdg_wm_base* wm_base;
static struct wl_surface* surface;
static struct wl_buffer* buffers[2];
static uint32_t* pixels[2];
static int busy[2], drawn[2], configured, frame_pending;

static void global(void* data, struct wl_registry* r, uint32_t name, const char* iface, uint32_t v) {
    (void)data, (void)v;
    if (strcmp(iface, wl_compositor_interface.name) == 0) {
        compositor = wl_registry_bind(r, name, &wl_compositor_interface, 4);
    } else if (strcmp(iface, wl_shm_interface.name) == 0) {
        shm = wl_registry_bind(r, name, &wl_shm_interface, 1);
    } else if (strcmp(iface, xdg_wm_base_interface.name) == 0) {
        wm_base = wl_registry_bind(r, name, &xdg_wm_base_interface, 1);
    }
}
static void global_remove(void* data, struct wl_registry* r, uint32_t name) { (void)data, (void)r, (void)name; }
static const struct wl_registry_listener registry_listener = {global, global_remove};

static void ping(void* data, struct xdg_wm_base* base, uint32_t serial) { (void)data; xdg_wm_base_pong(base, serial); }
static const struct xdg_wm_base_listener wm_base_listener = {ping};

static void release(void* data, struct wl_buffer* buffer) { (void)buffer; busy[(intptr_t)data] = 0; }
static const struct wl_buffer_listener buffer_listener = {release};

static void done(void* data, struct wl_callback* callback, uint32_t time) {
    (void)data, (void)time;
    wl_callback_destroy(callback);
    frame_pending = 0;
}
static const struct wl_callback_listener frame_listener = {done};

#ifdef FLOOR_LIBDECOR
static void decor_configure(struct libdecor_frame* frame, struct libdecor_configuration* c, void* data) {
    (void)data;
    struct libdecor_state* state = libdecor_state_new(W, H);
    libdecor_frame_commit(frame, state, c);
    libdecor_state_free(state);
    configured = 1;
}
static void decor_close(struct libdecor_frame* frame, void* data) { (void)frame, (void)data; _exit(0); }
static void decor_commit(struct libdecor_frame* frame, void* data) { (void)frame, (void)data; wl_surface_commit(surface); }
static struct libdecor_frame_interface frame_interface = {
    .configure = decor_configure, .close = decor_close, .commit = decor_commit};
static void decor_error(struct libdecor* d, enum libdecor_error e, const char* m) { (void)d, (void)e; fprintf(stderr, "idle_floor_wayland: %s\n", m); _exit(1); }
static struct libdecor_interface decor_interface = {.error = decor_error};
#else
static void surface_configure(void* data, struct xdg_surface* xs, uint32_t serial) {
    (void)data;
    xdg_surface_ack_configure(xs, serial);
    configured = 1;
}
static const struct xdg_surface_listener xdg_surface_listener = {surface_configure};
static void toplevel_configure(void* d, struct xdg_toplevel* t, int32_t w, int32_t h, struct wl_array* s) { (void)d, (void)t, (void)w, (void)h, (void)s; }
static void toplevel_close(void* d, struct xdg_toplevel* t) { (void)d, (void)t; _exit(0); }
static const struct xdg_toplevel_listener toplevel_listener = {.configure = toplevel_configure, .close = toplevel_close};
#endif

static int64_t now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

int main(void) {
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "idle_floor_wayland: cannot open the display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!compositor || !shm || !wm_base) {
        fprintf(stderr, "idle_floor_wayland: the compositor lacks wl_shm or xdg_wm_base\n");
        return 1;
    }
    xdg_wm_base_add_listener(wm_base, &wm_base_listener, NULL);
    int fd = memfd_create("idle_floor", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, 2 * STRIDE * H) < 0) {
        return 1;
    }
    uint32_t* map = mmap(NULL, 2 * STRIDE * H, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    struct wl_shm_pool* pool = wl_shm_create_pool(shm, fd, 2 * STRIDE * H);
    for (intptr_t i = 0; i < 2; i++) {
        pixels[i] = map + i * W * H;
        buffers[i] = wl_shm_pool_create_buffer(pool, (int32_t)(i * STRIDE * H), W, H, STRIDE, WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(buffers[i], &buffer_listener, (void*)i);
    }
    surface = wl_compositor_create_surface(compositor);
#ifdef FLOOR_LIBDECOR
    struct libdecor* decor = libdecor_new(display, &decor_interface);
    struct libdecor_frame* frame = libdecor_decorate(decor, surface, &frame_interface, NULL);
    libdecor_frame_set_title(frame, "idle_floor_wayland");
    libdecor_frame_map(frame);
#else
    struct xdg_surface* xs = xdg_wm_base_get_xdg_surface(wm_base, surface);
    xdg_surface_add_listener(xs, &xdg_surface_listener, NULL);
    struct xdg_toplevel* toplevel = xdg_surface_get_toplevel(xs);
    xdg_toplevel_add_listener(toplevel, &toplevel_listener, NULL);
    xdg_toplevel_set_title(toplevel, "idle_floor_wayland");
    wl_surface_commit(surface);
#endif
    while (!configured) {
#ifdef FLOOR_LIBDECOR
        if (libdecor_dispatch(decor, -1) < 0) {
#else
        if (wl_display_dispatch(display) < 0) {
#endif
            return 0;
        }
    }
    unsigned level = 0;
    int64_t next_step = now_ms();
    struct pollfd p = {wl_display_get_fd(display), POLLIN, 0};
    for (;;) {
        int64_t now = now_ms();
        if (now >= next_step) {
            next_step = now - next_step > 110 ? now + 110 : next_step + 110;
            int b = busy[0] ? 1 : 0;
            if (!busy[b] && !frame_pending) {
                uint32_t green = (uint32_t)(level + 10) * 4 << 8;
                level = (level + 1) % 54;
                if (!drawn[b]) {
                    memset(pixels[b], 0, (size_t)STRIDE * H);
                    drawn[b] = 1;
                    wl_surface_damage_buffer(surface, 0, 0, W, H);
                }
                for (int i = 0; i < 12; i++) {
                    for (int y = 400; y < 418; y++) {
                        for (int x = 200 + 70 * i; x < 218 + 70 * i; x++) {
                            pixels[b][y * W + x] = green;
                        }
                    }
                    wl_surface_damage_buffer(surface, 200 + 70 * i, 400, 18, 18);
                }
                wl_surface_attach(surface, buffers[b], 0, 0);
                wl_callback_add_listener(wl_surface_frame(surface), &frame_listener, NULL);
                wl_surface_commit(surface);
                busy[b] = 1;
                frame_pending = 1;
            }
        }
        while (wl_display_prepare_read(display) != 0) {
            wl_display_dispatch_pending(display);
        }
        if (wl_display_flush(display) < 0) {
            wl_display_cancel_read(display);
            return 0;
        }
        int64_t wait = next_step - now_ms();
        if (poll(&p, 1, (int)(wait > 0 ? wait : 0)) > 0) {
            if (wl_display_read_events(display) < 0) {
                return 0;  /* the display has gone */
            }
        } else {
            wl_display_cancel_read(display);
        }
        if (wl_display_dispatch_pending(display) < 0) {
            return 0;
        }
    }
}

// Two wl_shm buffers of the window's device-pixel size, in one shared-memory file, reused frame
// after frame (a new file when the size changes). A buffer the compositor holds is never written: the next frame goes to the other,
// which first gets from the one on the screen whatever it lacks (the damage of the frames drawn
// since it was last drawn), so the host draws only what changed.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/window/wayland/wayland_internal.h"

namespace {

// Its data is the frame, which knows whose it is.
void buffer_release(void* data, wl_buffer*) {
    wl_shm_frame* frame = static_cast<wl_shm_frame*>(data);
    frame->held = false;
    wayland_state& s = *frame->owner;
    s.buffer_released = s.waiting_for_buffer;
    s.waiting_for_buffer = false;
}

const wl_buffer_listener BUFFER_LISTENER = {buffer_release};

// An anonymous shared-memory file: memfd where the kernel has it, else a POSIX shared-memory
// object unlinked at once, so nothing is left behind either way.
int make_shm_file(char* why, int why_size) {
    int fd = memfd_create("orvantilex-window", MFD_CLOEXEC);
    if (fd >= 0) {
        return fd;
    }
    int memfd_error = errno;
    for (int attempt = 0; attempt < 16; attempt++) {
        char name[64];
        std::snprintf(name, sizeof name, "/orvantilex-%d-%ld-%d", (int)getpid(), (long)wayland_now_ns() % 1000000, attempt);
        fd = shm_open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            shm_unlink(name);
            return fd;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    std::snprintf(why, (size_t)why_size,
                  "cannot make a shared-memory file for the window's pixels (memfd_create: %s; shm_open: %s)",
                  std::strerror(memfd_error), std::strerror(errno));
    return -1;
}

void release_frames(wayland_state& s) {
    if (s.black_buffer) {
        wl_buffer_destroy(s.black_buffer);
        s.black_buffer = nullptr;
    }
    for (wl_shm_frame& frame : s.frames) {
        if (frame.buffer) {
            wl_buffer_destroy(frame.buffer);
        }
        frame = wl_shm_frame{};
    }
    s.current = -1;
}

void copy_rect(wayland_state& s, const wl_shm_frame& from, wl_shm_frame& to, const wayland_rect& r) {
    int x0 = r.x < 0 ? 0 : r.x, y0 = r.y < 0 ? 0 : r.y;
    int x1 = r.x + r.w > s.buffer_w ? s.buffer_w : r.x + r.w;
    int y1 = r.y + r.h > s.buffer_h ? s.buffer_h : r.y + r.h;
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    int words = s.stride / 4;
    for (int y = y0; y < y1; y++) {
        std::memcpy(to.pixels + (size_t)y * words + x0, from.pixels + (size_t)y * words + x0, (size_t)(x1 - x0) * 4);
    }
}

}  // namespace

bool wayland_buffers_fit(wayland_state& s, char* why, int why_size) {
    int w, h;
    wayland_device_size(s, &w, &h);
    if (w == s.buffer_w && h == s.buffer_h && s.frames[0].buffer) {
        return true;
    }
    // A new file for every size: the compositor may go on reading the old buffers after they are
    // destroyed (until it has something else to show), so their memory is never drawn into again.
    release_frames(s);
    wayland_buffers_close(s);
    // Two buffers of at most the bounded size: the pool's size is an int32 on the wire.
    static_assert(2 * PRESENTER_MAX_BUFFER_BYTES + WAYLAND_BLACK_SIDE * WAYLAND_BLACK_SIDE * 4 <= INT32_MAX,
                  "the pool's size fits the protocol");
    if ((int64_t)w * h * 4 > PRESENTER_MAX_BUFFER_BYTES) {
        std::snprintf(why, (size_t)why_size, "the window's buffer of %d x %d pixels is larger than any picture needs", w, h);
        return false;
    }
    int stride = w * 4;
    size_t frames_size = (size_t)stride * (size_t)h * 2;
    size_t black_size = (size_t)WAYLAND_BLACK_SIDE * WAYLAND_BLACK_SIDE * 4;
    size_t size = frames_size + black_size;  // and the black around a nested picture
    s.shm_fd = make_shm_file(why, why_size);
    if (s.shm_fd < 0) {
        return false;
    }
    // The file's pages are taken now: a full shared-memory file system says so here, not with a
    // SIGBUS at the first pixel drawn. A memfd obeys the file-size limit too, whose signal would
    // end the program without a word: ignored for these two calls, it becomes EFBIG.
    struct sigaction ignore = {}, old_action;
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &old_action);
    int error = ftruncate(s.shm_fd, (off_t)size) == 0 ? posix_fallocate(s.shm_fd, 0, (off_t)size) : errno;
    sigaction(SIGXFSZ, &old_action, nullptr);
    if (error != 0) {
        std::snprintf(why, (size_t)why_size, "cannot make room in shared memory for the window's pixels (%zu bytes): %s",
                      size, std::strerror(error));
        wayland_buffers_close(s);
        return false;
    }
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, s.shm_fd, 0);
    if (data == MAP_FAILED) {
        std::snprintf(why, (size_t)why_size, "cannot map the window's pixels from shared memory: %s", std::strerror(errno));
        wayland_buffers_close(s);
        return false;
    }
    s.shm_data = static_cast<uint8_t*>(data);
    s.shm_size = size;
    s.pool = wl_shm_create_pool(s.shm, s.shm_fd, (int32_t)size);
    s.buffer_w = w;
    s.buffer_h = h;
    s.stride = stride;
    for (int i = 0; i < 2; i++) {
        wl_shm_frame& frame = s.frames[i];
        size_t offset = (size_t)stride * (size_t)h * (size_t)i;
        frame.buffer = wl_shm_pool_create_buffer(s.pool, (int32_t)offset, w, h, stride, WL_SHM_FORMAT_XRGB8888);
        frame.owner = &s;
        wl_buffer_add_listener(frame.buffer, &BUFFER_LISTENER, &frame);
        frame.pixels = reinterpret_cast<uint32_t*>(s.shm_data + offset);
        frame.stale_all = true;
    }
    // Black as the file came (zeros), its pages left to the compositor to touch.
    s.black_buffer = wl_shm_pool_create_buffer(s.pool, (int32_t)frames_size, WAYLAND_BLACK_SIDE, WAYLAND_BLACK_SIDE,
                                               WAYLAND_BLACK_SIDE * 4, WL_SHM_FORMAT_XRGB8888);
    return true;
}

void wayland_buffers_close(wayland_state& s) {
    release_frames(s);
    if (s.pool) {
        wl_shm_pool_destroy(s.pool);
    }
    if (s.shm_data) {
        munmap(s.shm_data, s.shm_size);
    }
    if (s.shm_fd >= 0) {
        close(s.shm_fd);
    }
    s.pool = nullptr;
    s.shm_data = nullptr;
    s.shm_size = 0;
    s.shm_fd = -1;
    s.buffer_w = s.buffer_h = 0;
}

int wayland_buffer_for_drawing(wayland_state& s, bool whole) {
    // The buffer on the screen when the compositor has let it go (nothing to copy, and the second
    // buffer's pages are never touched where the compositor copies at once), else the other one.
    int on_screen = s.current < 0 ? 0 : s.current;
    int i = !s.frames[on_screen].held ? on_screen : !s.frames[1 - on_screen].held ? 1 - on_screen : -1;
    if (i < 0) {
        s.waiting_for_buffer = true;
        return -1;
    }
    wl_shm_frame& frame = s.frames[i];
    const wl_shm_frame& from = s.frames[1 - i];
    if (!whole) {
        if (frame.stale_all) {
            copy_rect(s, from, frame, wayland_rect{0, 0, s.buffer_w, s.buffer_h});
        } else {
            for (int k = 0; k < frame.stale_count; k++) {
                copy_rect(s, from, frame, frame.stale[k]);
            }
        }
    }
    frame.stale_all = false;
    frame.stale_count = 0;
    return i;
}

void wayland_buffer_drawn(wayland_state& s, int i, const wayland_rect* damage, int count, bool whole) {
    wl_shm_frame& other = s.frames[1 - i];
    if (whole || other.stale_all || other.stale_count + count > WL_STALE_MAX) {
        other.stale_all = true;
        return;
    }
    for (int k = 0; k < count; k++) {
        other.stale[other.stale_count++] = damage[k];
    }
}

// The native Wayland display backend: a window of wl_shm buffers in device pixels, no GL. What it
// shows is drawn by the host through the draw callback; what the user does comes back through
// the others. No Wayland type appears here.
#pragma once
#include <cstdint>

struct wayland_rect {
    int x, y, w, h;  // device pixels of the buffer
};

struct wayland_open_options {
    int scale = 0;            // whole factor of the first window size; 0: the largest that fits
    bool fullscreen = false;  // start fullscreen
};

// Keys as xkb names them; the host turns them into what the program gets.
struct wayland_key {
    uint32_t keysym;
    uint32_t utf32;  // the character the key types with the modifiers held, 0 when none
    bool ctrl, alt, num_lock;
    bool repeat;
};

struct wayland_callbacks {
    void (*key)(const wayland_key& key) = nullptr;
    // Pointer position in device pixels of the buffer.
    void (*pointer)(int x, int y) = nullptr;
    void (*button)(int button, bool down) = nullptr;  // 1 left, 2 right
    void (*focus_lost)() = nullptr;
    // Draws into the buffer (XRGB8888, stride in bytes, w x h device pixels): everything when whole,
    // else what changed since the last frame; writes up to max damage rectangles and returns how
    // many it wrote (0: nothing changed, nothing is sent), or max + 1 when everything changed.
    int (*draw)(uint32_t* pixels, int stride, int w, int h, bool whole, wayland_rect* damage, int max) = nullptr;
    // Whether the host has something to show (a change, the cursor moved).
    bool (*wants_frame)() = nullptr;
};

enum class wayland_open_result {
    opened,
    no_compositor,  // no Wayland display to connect to: not an error, another display may do
    unusable,       // a compositor that lacks what is needed (said in why): another display may do
    failed,         // the window could not be made (said in why)
};

wayland_open_result wayland_open(const wayland_open_options& options, const wayland_callbacks& callbacks,
                                 char* why, int why_size);
void wayland_close();
// Presents when something waits to be shown and the compositor is ready for a frame; else
// remembers that something waits (it goes at the next frame callback).
void wayland_present();
// Waits up to timeout_ms (for ever when negative) for the compositor, a key repeat or a signal,
// and handles all that came. True when input arrived. A lost compositor throws host_stop{1}
// after one line on stderr; a closed window throws host_stop{0}.
bool wayland_wait(int timeout_ms);
// Handles what has come without waiting.
bool wayland_pump();
void wayland_toggle_fullscreen();
void wayland_set_title(const char* title);
// No frame callback came for a while: the window shows nowhere.
bool wayland_hidden();
// The output size in device pixels laid out.
void wayland_output_size(int* w, int* h);

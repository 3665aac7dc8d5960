// The window host: the emulated screen in a desktop window, its keyboard and mouse, and the
// speaker on the audio output. main_window.cpp sees only the first three calls; the rest tie the
// sdl_*.cpp files together. No SDL type appears here, so the header stays SDL-free.
#pragma once
#include <csignal>
#include <cstdint>

#include "platform/civil_date.h"
#include "platform/device_inputs.h"
#include "platform/host_interface.h"

// What the command line chose for the window host. The defaults are the program as it always ran.
struct sdl_host_options {
    int scale = 0;                // whole factor of the first window size; 0: the largest that fits
    bool fullscreen = false;      // start fullscreen
    bool root_window = false;     // screensaver mode: draw into the root window
    uint64_t foreign_window = 0;  // screensaver mode: draw into this X11 window; 0: our own window
    bool muted = false;           // start with the speaker muted
    int quiet_from = -1;          // no chime in the local hours [quiet_from, quiet_to), across
    int quiet_to = -1;            // midnight when from > to; -1: no quiet hours
    bool chimes = true;           // false: the speaker is never opened (screensaver default)
};

// Opens the window and, when there is one, the audio output. False (with a message on stderr)
// when no window can be had.
bool sdl_host_open(const sdl_host_options& options);
const platform_host* sdl_host();
void sdl_host_close();

// sdl_window.cpp: the window, its layout and presenting.
bool window_open(const sdl_host_options& options);
void window_close();
// Size, exposure and focus changes; input events go to input_event.
void window_changed(uint8_t window_event_id);
void window_toggle_fullscreen();
// Window pixel to screen pixel, clamped to the screen.
void window_to_screen(int window_x, int window_y, int16_t* x, int16_t* y);
// Takes what the program changed in display memory or the palette since the last call, for the
// next present. True when there was anything; *palette (when given) says whether the palette was
// among it.
bool window_take_changes(bool* palette = nullptr);
// True when something waits to be presented: a change taken, a repaint, the cursor moved.
bool window_needs_present();
// Milliseconds until the window is to be asked again to show, -1 when it is on the display.
int window_ms_to_map_again();
// Presents what changed in display memory, the palette or the cursor since the last present;
// does nothing when nothing changed.
void window_present_if_due();

// sdl_screensaver.cpp: screensaver mode, for window_open: the window the options name (the root
// or a foreign X11 window) as an SDL window drawn into; null, with SDL's error set, when it cannot
// be.
struct SDL_Window;
SDL_Window* screensaver_window_open(const sdl_host_options& options);

// sdl_input.cpp: what the options say about input (screensaver mode ignores it), before the first
// event.
void input_configure(const sdl_host_options& options);
// Set by a signal handler to end the program; the next take of events ends it with status 0.
extern volatile sig_atomic_t input_stop_asked;
// Takes every waiting event. True when any arrived. Throws host_stop when the
// window is closed.
bool input_pump();
// Counts a poll of the program's; true while a release waits for the program to see its press.
bool input_counts_poll();
// Waits up to timeout_ms for an event and takes it with any that follow it.
bool input_wait(int timeout_ms);
// Milliseconds until a note in the window title is due to go, 0 when it is due now, -1 when none.
int input_ms_to_title();

// sdl_audio.cpp: a square wave on the audio output; silence when there is none. The output opens
// at a tone and closes a few seconds after the last, on a thread of its own; audio_idle reaps that
// thread once it has ended. audio_configure comes before the first tone.
void audio_configure(const sdl_host_options& options);
// Mutes or unmutes the speaker; true when it is now muted.
bool audio_toggle_mute();
void audio_idle();
// Ends the output. False when it is stuck in the sound driver: it was left to the end of the
// process, which must then not wait for it (no SDL_Quit, whose audio clean-up would wait too).
bool audio_close();
void audio_tone_start(uint16_t hz);
void audio_tone_stop();

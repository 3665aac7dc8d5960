// The window host: the emulated screen in a desktop window, its keyboard and mouse, and the
// speaker on the audio output, as the mains see it (the host's own files share
// window_internal.h). No display system's type appears here.
#pragma once
#include <csignal>
#include <cstdint>

#include "platform/civil_date.h"
#include "platform/device_inputs.h"
#include "platform/host_interface.h"
#include "host/common/host_options.h"


// Opens the window and, when there is one, the audio output. False (with a message on stderr)
// when no window can be had.
bool window_host_open(const host_options& options);
const platform_host* window_platform_host();
void window_host_close();

// Before window_host_open: what the options say about input (taken with the rest when it opens).
void input_configure(const host_options& options);
// Closes the window alone (when the sound output is stuck and SDL's clean-up must not run).
void window_close();

// Set by a signal handler to end the program; the next take of events ends it with status 0.
extern volatile sig_atomic_t input_stop_asked;

// speaker.cpp: a square wave on the audio output; silence when there is none. The output opens
// at a tone and closes a few seconds after the last, on a thread of its own; audio_idle reaps that
// thread once it has ended. audio_configure comes before the first tone.
void audio_configure(const host_options& options);
// Mutes or unmutes the speaker; true when it is now muted.
bool audio_toggle_mute();
void audio_idle();
// Ends the output. False when it is stuck in the sound driver: it was left to the end of the
// process, which must then not wait for it (no SDL_Quit, whose audio clean-up would wait too).
bool audio_close();
void audio_tone_start(uint16_t hz);
void audio_tone_stop();

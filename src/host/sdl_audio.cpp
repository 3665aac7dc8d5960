// The speaker on the audio output: a square wave, ramped in and out over a few milliseconds so that
// starting and stopping do not click, its phase running on across every change. Each start and
// stop is stamped with the time it was asked for and placed at the matching sample of the next
// buffer, so tone lengths and spacing keep their timing whatever the buffer size.
#include <SDL.h>

#include <cstring>

#include "host/host_time.h"
#include "host/sdl_host.h"

namespace {

constexpr int SAMPLE_RATE = 44100;
constexpr int BUFFER_SAMPLES = 1024;
constexpr int RAMP_MS = 4;
constexpr double LEVEL = 0.3 * 32767;  // full scale is needlessly loud for a beeper

struct tone_change {
    uint64_t at_ns;
    uint16_t hz;  // 0 stops the tone
};

SDL_AudioDeviceID device = 0;

// The main thread's own.
constexpr Uint64 CLOSE_AFTER_MS = 3000;  // longer than the gaps between the pips and the tone
constexpr Uint64 RETRY_AFTER_MS = 60000;
bool tone_on = false;
Uint64 stopped_at_ms = 0;
bool failed_once = false;
Uint64 failed_at_ms = 0;

// Shared with the audio thread, under the device lock.
constexpr int MAX_CHANGES = 16;
tone_change changes[MAX_CHANGES];
int change_count = 0;

// The audio thread's own.
uint64_t last_callback_ns = 0;
double phase = 0;  // 0 to 1 along one period
double phase_step = 0;
double gain = 0;  // 0 to 1, ramped
bool sounding = false;

uint64_t now_ns() {
    return host_monotonic_ns();
}

void apply(const tone_change& change) {
    sounding = change.hz != 0;
    if (sounding) {
        phase_step = (double)change.hz / SAMPLE_RATE;
    }
}

// The changes asked for since the last call land in this buffer at the same fraction of it as
// they came in the time between the two calls.
void fill(void*, Uint8* stream, int bytes) {
    auto* out = (int16_t*)stream;
    int samples = bytes / (int)sizeof(int16_t);
    uint64_t now = now_ns();
    if (!last_callback_ns) {
        // The first buffer is silence, so that what was asked for before it comes as late as
        // every later change does: one buffer after the time it was asked for.
        std::memset(stream, 0, (size_t)bytes);
        last_callback_ns = now;
        return;
    }
    uint64_t span = now > last_callback_ns ? now - last_callback_ns : 1;
    uint64_t start = last_callback_ns;
    int next = 0;
    double ramp_step = 1.0 / (SAMPLE_RATE * RAMP_MS / 1000);
    for (int i = 0; i < samples; i++) {
        while (next < change_count) {
            uint64_t at = changes[next].at_ns;
            uint64_t offset = at <= start ? 0 : (uint64_t)((double)(at - start) / (double)span * samples);
            if ((int)offset > i && i < samples - 1) {
                break;
            }
            apply(changes[next++]);
        }
        gain += sounding ? ramp_step : -ramp_step;
        gain = gain < 0 ? 0 : (gain > 1 ? 1 : gain);
        out[i] = (int16_t)(gain * LEVEL * (phase < 0.5 ? 1 : -1));
        phase += phase_step;
        if (phase >= 1) {
            phase -= 1;
        }
    }
    while (next < change_count) {
        apply(changes[next++]);
    }
    change_count = 0;
    last_callback_ns = now;
}

void queue_change(uint16_t hz) {
    if (!device) {
        return;
    }
    SDL_LockAudioDevice(device);
    if (change_count == MAX_CHANGES) {
        changes[0] = changes[change_count - 1];  // flooded: only the latest wish counts
        change_count = 1;
    }
    changes[change_count++] = tone_change{now_ns(), hz};
    SDL_UnlockAudioDevice(device);
}

// The output is open only around the tones: a clock that sounds six times an hour keeps no sound
// stream (and no sound thread) running in between. No output is no error: the speaker is silent,
// and the next try comes with a later tone.
bool open_output() {
    if (device) {
        return true;
    }
    Uint64 now = SDL_GetTicks64();
    if (failed_once && now - failed_at_ms < RETRY_AFTER_MS) {
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec wanted = {};
        wanted.freq = SAMPLE_RATE;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 1;
        wanted.samples = BUFFER_SAMPLES;
        wanted.callback = fill;
        SDL_AudioSpec got;
        last_callback_ns = 0;
        gain = 0;
        sounding = false;
        change_count = 0;
        device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
        if (device) {
            SDL_PauseAudioDevice(device, 0);
            return true;
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    failed_once = true;
    failed_at_ms = now;
    return false;
}

}  // namespace

void audio_close() {
    if (device) {
        SDL_CloseAudioDevice(device);
        device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void audio_idle() {
    if (device && !tone_on && SDL_GetTicks64() - stopped_at_ms > CLOSE_AFTER_MS) {
        audio_close();
    }
}

void audio_tone_start(uint16_t hz) {
    if (open_output()) {
        tone_on = hz != 0;
        queue_change(hz);
    }
}

void audio_tone_stop() {
    tone_on = false;
    stopped_at_ms = SDL_GetTicks64();
    queue_change(0);
}

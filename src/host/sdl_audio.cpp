// The speaker on the audio output: a square wave, ramped in and out over a few milliseconds so that
// starting and stopping do not click, its phase running on across every change. Each start and
// stop is stamped with the time it was asked for and placed at the matching sample of the next
// buffer, so tone lengths and spacing keep their timing whatever the buffer size.
//
// The clock never waits for the sound. A sound server that never answers, a disk file that cannot
// be opened or an output that stops taking data can block opening, writing or closing for ever,
// so all of that happens on an output thread of its own: the program's thread only stamps changes
// into a short list under a lock that nothing holds across a call that can block. The output
// thread lives from a tone until a few seconds after the last one; a tone that comes while the
// output cannot be had is dropped. Muting and the quiet hours change what is heard, never how
// long the program waits for a tone.
#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>

#include "host/host_time.h"
#include "host/sdl_host.h"
#include "host/window_options.h"

namespace {

constexpr int SAMPLE_RATE = 44100;
constexpr int BUFFER_SAMPLES = 1024;
constexpr int RAMP_MS = 4;
constexpr double LEVEL = 0.3 * 32767;  // full scale is needlessly loud for a beeper
constexpr uint64_t MS_NS = 1000000;
constexpr uint64_t CLOSE_AFTER_NS = 3000 * MS_NS;  // longer than the gaps between the pips and the tone
constexpr uint64_t RETRY_AFTER_NS = 60000 * MS_NS;
constexpr auto END_WAIT = std::chrono::milliseconds(300);  // for the output thread at the program's end

struct tone_change {
    uint64_t at_ns;
    uint16_t hz;  // 0 stops the tone
};

// The program's thread's own.
sdl_host_options chosen;
std::thread output_thread;

std::atomic<bool> muted{false};
std::atomic<bool> thread_finished{false};  // the output thread has ended and waits to be joined

// Shared by the program's thread, the output thread and SDL's callback, under `shared`.
std::mutex shared;
std::condition_variable output_wakes;  // a change for the output thread
std::condition_variable output_ended;
constexpr int MAX_CHANGES = 16;
tone_change changes[MAX_CHANGES];
int change_count = 0;
bool tone_on = false;
uint64_t stopped_at_ns = 0;
bool thread_alive = false;
bool open_wanted = false;
bool output_open = false;
bool ending = false;
bool failed_once = false;
uint64_t failed_at_ns = 0;

// The output thread's own.
SDL_AudioDeviceID device = 0;

// The callback's own.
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
    tone_change taken[MAX_CHANGES];
    int taken_count = 0;
    {
        std::lock_guard<std::mutex> hold(shared);
        taken_count = change_count;
        std::memcpy(taken, changes, sizeof(tone_change) * (size_t)change_count);
        change_count = 0;
    }
    auto* out = (int16_t*)stream;
    int samples = bytes / (int)sizeof(int16_t);
    uint64_t now = now_ns();
    if (!last_callback_ns) {
        // The first buffer is silence, so that what was asked for before it comes as late as
        // every later change does: one buffer after the time it was asked for.
        std::memset(stream, 0, (size_t)bytes);
        for (int i = 0; i < taken_count; i++) {
            apply(taken[i]);
        }
        last_callback_ns = now;
        return;
    }
    uint64_t span = now > last_callback_ns ? now - last_callback_ns : 1;
    uint64_t start = last_callback_ns;
    bool silenced = muted.load(std::memory_order_relaxed);
    int next = 0;
    double ramp_step = 1.0 / (SAMPLE_RATE * RAMP_MS / 1000);
    for (int i = 0; i < samples; i++) {
        while (next < taken_count) {
            uint64_t at = taken[next].at_ns;
            uint64_t offset = at <= start ? 0 : (uint64_t)((double)(at - start) / (double)span * samples);
            if ((int)offset > i && i < samples - 1) {
                break;
            }
            apply(taken[next++]);
        }
        gain += sounding && !silenced ? ramp_step : -ramp_step;
        gain = gain < 0 ? 0 : (gain > 1 ? 1 : gain);
        out[i] = (int16_t)(gain * LEVEL * (phase < 0.5 ? 1 : -1));
        phase += phase_step;
        if (phase >= 1) {
            phase -= 1;
        }
    }
    while (next < taken_count) {
        apply(taken[next++]);
    }
    last_callback_ns = now;
}

// Under `shared`.
void queue_change(uint16_t hz) {
    if (change_count == MAX_CHANGES) {
        changes[0] = changes[change_count - 1];  // flooded: only the latest wish counts
        change_count = 1;
    }
    changes[change_count++] = tone_change{now_ns(), hz};
}

// ALSA reports a missing sound card with a screenful of its own lines on standard error. When the
// library is there (SDL loads the same one when it tries ALSA), its reports go nowhere instead;
// whether the output could be had is said once, in our own words.
void alsa_report(const char*, int, const char*, int, const char*, ...) {}

void quiet_alsa() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (driver && *driver && !std::strstr(driver, "alsa")) {
        return;  // the user chose a driver that is not ALSA
    }
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!alsa) {
        return;
    }
    using report_fn = void (*)(const char*, int, const char*, int, const char*, ...);
    using set_report_fn = int (*)(report_fn);
    auto set_report = (set_report_fn)dlsym(alsa, "snd_lib_error_set_handler");
    if (set_report) {
        set_report(alsa_report);
    }
    // The library stays loaded, so the handler stays in place for SDL's later use of it.
}

// On the output thread: may block for as long as the output takes.
bool open_device() {
    quiet_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return false;
    }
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
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
    if (!device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void close_device() {
    SDL_CloseAudioDevice(device);
    device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The output thread: opens the output when a tone wants it, closes it a few seconds after the
// last tone (or when the program ends), and ends when it is closed and nothing wants it.
void run_output() {
    std::unique_lock<std::mutex> hold(shared);
    for (;;) {
        if (!output_open) {
            if (ending || !open_wanted) {
                break;
            }
            open_wanted = false;
            hold.unlock();
            bool opened = open_device();
            const char* why = opened ? "" : SDL_GetError();
            hold.lock();
            if (!opened) {
                if (!failed_once) {
                    std::fprintf(stderr, "orvantilex: no sound output (%s); the chimes are silent\n",
                                 *why ? why : "no driver could open one");
                }
                failed_once = true;
                failed_at_ns = now_ns();
                change_count = 0;  // those tones cannot be played
                break;
            }
            output_open = true;
            open_wanted = false;  // tones that came while it opened are in the list already
            continue;
        }
        uint64_t now = now_ns();
        uint64_t close_at = stopped_at_ns + CLOSE_AFTER_NS;
        if (ending || (!tone_on && now >= close_at)) {
            output_open = false;  // a tone from now on asks for it to be opened again
            hold.unlock();
            close_device();
            hold.lock();
            continue;
        }
        if (tone_on) {
            output_wakes.wait(hold);
        } else {
            output_wakes.wait_for(hold, std::chrono::nanoseconds(close_at - now));
        }
    }
    thread_alive = false;
    thread_finished.store(true);
    output_ended.notify_all();
}

// Under `shared`: starts the output thread when none runs. False when none can be had.
bool start_output_thread() {
    if (thread_alive) {
        return true;
    }
    if (output_thread.joinable()) {
        output_thread.join();  // it has ended (thread_alive went false as its last step)
    }
    thread_finished.store(false);
    try {
        output_thread = std::thread(run_output);
    } catch (const std::system_error&) {
        return false;
    }
    thread_alive = true;
    return true;
}

bool quiet_now() {
    if (chosen.quiet_from < 0) {
        return false;
    }
    return chime_is_quiet(chosen, host_wall_seconds());
}

}  // namespace

void audio_configure(const sdl_host_options& options) {
    chosen = options;
    muted.store(options.muted);
    // What the desktop's mixer shows for the stream.
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Orvantilex");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Hourly chime");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, "event");
}

bool audio_toggle_mute() {
    bool now_muted = !muted.load();
    muted.store(now_muted);
    return now_muted;
}

void audio_idle() {
    if (thread_finished.load(std::memory_order_relaxed)) {
        std::lock_guard<std::mutex> hold(shared);
        if (!thread_alive && output_thread.joinable()) {
            output_thread.join();
        }
        thread_finished.store(false);
    }
}

bool audio_close() {
    std::unique_lock<std::mutex> hold(shared);
    if (thread_alive) {
        ending = true;
        output_wakes.notify_all();
        if (!output_ended.wait_for(hold, END_WAIT, [] { return !thread_alive; })) {
            // Stuck in the output: it is left to the end of the process, which must not wait
            // for it (nor let SDL's own clean-up wait for it).
            output_thread.detach();
            return false;
        }
    }
    hold.unlock();
    if (output_thread.joinable()) {
        output_thread.join();
    }
    return true;
}

void audio_tone_start(uint16_t hz) {
    if (!chosen.chimes || hz == 0 || quiet_now()) {
        return;  // the program still waits out the tone: only the sound is left out
    }
    std::lock_guard<std::mutex> hold(shared);
    if (ending) {
        return;
    }
    if (!output_open && !thread_alive) {
        if (muted.load()) {
            return;  // a muted tone never opens the output
        }
        if (failed_once && now_ns() - failed_at_ns < RETRY_AFTER_NS) {
            return;  // no output lately: the next try comes with a later tone
        }
    }
    if (!output_open) {
        open_wanted = true;
        if (!start_output_thread()) {
            return;
        }
    }
    tone_on = true;
    queue_change(hz);
    output_wakes.notify_all();
}

void audio_tone_stop() {
    std::lock_guard<std::mutex> hold(shared);
    if (!thread_alive) {
        return;
    }
    tone_on = false;
    stopped_at_ns = now_ns();
    queue_change(0);
    output_wakes.notify_all();
}

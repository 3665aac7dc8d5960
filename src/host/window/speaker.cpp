// The speaker on the audio output: a square wave, ramped in and out over a few milliseconds so that
// starting and stopping do not click, its phase running on across every change.
//
// Timing: each start and stop is stamped with the time it was asked for and placed on the
// output's own sample clock, a fixed latency later (chime_timing.h: a tone starts within 20 ms of
// its second or is left out, and sounds whole). Where the output is on that clock is learnt from
// the callbacks themselves (output_clock); a server's output is trusted only once its callbacks
// have come at their pace, a file's from its first.
//
// Start-up: a sound server can take a second or two to play the first buffer of a new stream
// (PulseAudio's null sink renders up to two seconds ahead while nothing else plays). The pips come
// at known moments, the last seconds before every full hour, so the output is opened a few seconds
// before the first pip, silent, and is running when it starts. Nothing opens between chimes, and
// quiet hours, muting and --chimes off open nothing.
//
// The clock never waits for the sound. A sound server that never answers, a disk file that cannot
// be opened or an output that stops taking data can block opening, writing or closing for ever,
// so all of that happens on an output thread of its own: the program's thread only stamps changes
// into a short list under a lock that nothing holds across a call that can block (joining a
// thread included). The output thread lives from a tone (or the warming before one) until a few
// seconds after the last one; a tone that comes while the output cannot be had is dropped. Muting
// and the quiet hours change what is heard, never how long the program waits for a tone.
#include <SDL.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "host/window/speaker_stop.h"
#include "host/common/host_options.h"
#include "host/core/chime_timing.h"
#include "host/common/host_time.h"
#include "host/window/window_host.h"

namespace {

constexpr int SAMPLE_RATE = 44100;
// 11.6 ms: a server keeps about one buffer queued, so this is most of the delay to being heard.
constexpr int BUFFER_SAMPLES = 512;
// SDL's disk driver sleeps whole milliseconds a buffer: at 1024 samples its clock is within 1% of
// the real one (at 512, 5% fast).
constexpr int DISK_BUFFER_SAMPLES = 1024;
constexpr int64_t MS_NS = 1000000;
constexpr int64_t SECOND_NS = 1000 * MS_NS;
// From a change asked for to its sample: one buffer (a change may come just after the callback
// that would have held it) and room for the callbacks' own unevenness.
constexpr int64_t UNEVENNESS_NS = 8 * MS_NS;
constexpr int64_t CLOSE_AFTER_NS = 3000 * MS_NS;  // longer than the gaps between the pips and the tone
constexpr int64_t RETRY_AFTER_NS = 60000 * MS_NS;
// While the output is open (only around a chime) it is looked at this often: a sound server that
// was restarted has dropped the stream, which SDL says as the device's status; it is opened again,
// and tried at this pace until the server is back or the chime's time is over.
constexpr auto LOSS_CHECK = std::chrono::milliseconds(250);
// SDL's PipeWire driver keeps the status of a stream whose server went away: there the loss shows
// as callbacks that stop. An output that has kept its pace (output_clock) and then gives none for
// this long is taken as gone; a server starting cold pauses longer, but only before that.
constexpr int64_t SILENT_OUTPUT_NS = 1000 * MS_NS;
// The output opens before the first pip (chime_warm_seconds) and stays open until the tone has
// ended and CLOSE_AFTER_NS more. Drivers that write a file or nothing start at once and are not
// warmed.
constexpr auto END_WAIT = std::chrono::milliseconds(300);  // for the output thread at the program's end

static_assert(std::atomic<bool>::is_always_lock_free, "the stop flags are set where no lock may be taken");
constexpr int MAX_CHANGES = 16;

// The speaker's state, in one struct: the program's thread's, the shared part under its lock, the
// output thread's and the callback's (SDL hands the callback the struct).
struct speaker_state {
    // The program's thread's own.
    host_options chosen;
    std::thread output_thread;
    int64_t warm_checked_second = -1;
    bool starts_at_once = false;  // the driver chosen writes a file or nothing: no warming
    bool stuck = false;  // audio_close found the output stuck and left it to the end of the process

    std::atomic<bool> muted{false};
    std::atomic<bool> thread_finished{false};  // the output thread has ended and waits to be joined
    // Written by the callback, read by the output thread: when it last came, once the output settled
    // (0 before).
    std::atomic<int64_t> settled_callback_ns{0};
    // Set once the program is ending (or has lost its display): the output falls silent and closes.
    // Read without the lock by the callback, set by audio_stop_at_once from anywhere.
    std::atomic<bool> ending{false};

    // Shared by the program's thread, the output thread and SDL's callback, under `shared`.
    std::mutex shared;
    std::condition_variable output_wakes;  // a change for the output thread
    std::condition_variable output_ended;
    tone_change changes[MAX_CHANGES];
    int change_count = 0;
    bool tone_on = false;
    int64_t keep_open_until_ns = 0;  // the output closes when no tone sounds and this has passed
    bool thread_alive = false;
    bool open_wanted = false;
    bool output_open = false;
    bool failed_once = false;
    int64_t failed_at_ns = 0;

    // The output thread's own.
    SDL_AudioDeviceID device = 0;

    // The callback's own; set by open_device before the device starts: the changes taken, where
    // they land on the output's sample clock and the wave they make (chime_timing.h).
    tone_output output;
    bool alsa_quieted = false;
};

speaker_state the_speaker;
speaker_state& sp = the_speaker;

int64_t now_ns() {
    return (int64_t)host_monotonic_ns();
}

void fill(void* state, Uint8* stream, int bytes) {
    speaker_state& s = *(speaker_state*)state;
    {
        std::lock_guard<std::mutex> hold(s.shared);
        tone_output_take(&s.output, s.changes, s.change_count);
        s.change_count = 0;
    }
    int64_t moment = now_ns();
    bool silenced = s.muted.load(std::memory_order_relaxed) || s.ending.load(std::memory_order_relaxed);
    tone_output_fill(&s.output, moment, (int16_t*)stream, bytes / (int)sizeof(int16_t), silenced);
    if (output_clock_settled(s.output.pace)) {
        s.settled_callback_ns.store(moment, std::memory_order_relaxed);
    }
}

// Under `shared`.
void queue_change(uint16_t hz) {
    if (sp.change_count == MAX_CHANGES) {
        sp.changes[0] = sp.changes[sp.change_count - 1];  // flooded: only the latest wish counts
        sp.change_count = 1;
    }
    int64_t at = now_ns();
    int64_t wall = 0;
    bool held = false;
    if (hz != 0) {
        wall = host_wall_us();
        int64_t seconds = wall / 1000000 - (wall % 1000000 < 0 ? 1 : 0);
        std::tm local;
        held = host_local_time(seconds, &local);
    }
    sp.changes[sp.change_count++] = tone_change_asked(at, wall, hz, held);
}

// ALSA reports a missing sound card with a screenful of its own lines on standard error. When the
// library is there (SDL loads the same one when it tries ALSA), its reports go nowhere instead;
// whether the output could be had is said once, in our own words.
void alsa_report(const char*, int, const char*, int, const char*, ...) {}

void quiet_alsa() {
    if (sp.alsa_quieted) {
        return;
    }
    sp.alsa_quieted = true;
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
    const char* driver = SDL_GetCurrentAudioDriver();
    bool disk = driver && std::strcmp(driver, "disk") == 0;
    SDL_AudioSpec wanted = {};
    wanted.freq = SAMPLE_RATE;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = disk ? DISK_BUFFER_SAMPLES : BUFFER_SAMPLES;
    wanted.callback = fill;
    wanted.userdata = &sp;
    SDL_AudioSpec got;
    sp.settled_callback_ns.store(0);
    sp.output = tone_output_open(SAMPLE_RATE, 0, disk || sp.starts_at_once);
    sp.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
    if (!sp.device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    sp.output.latency_ns = tone_samples_ns(sp.output, got.samples) + UNEVENNESS_NS;
    SDL_PauseAudioDevice(sp.device, 0);
    return true;
}

void close_device() {
    SDL_CloseAudioDevice(sp.device);
    sp.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Under `shared`: no sound output; said once.
void output_failed(const char* why) {
    if (!sp.failed_once) {
        std::fprintf(stderr, "orvantilex: no sound output (%s); the chimes are silent\n",
                     why && *why ? why : "no driver could open one");
    }
    sp.failed_once = true;
    sp.failed_at_ns = now_ns();
    sp.change_count = 0;  // those tones cannot be played
}

// The output thread: opens the output when a tone (or the warming) wants it, closes it a few
// seconds after the last tone (or when the program ends), and ends when it is closed and nothing
// wants it.
void run_output() {
    std::unique_lock<std::mutex> hold(sp.shared);
    bool lost = false;  // the output went away while it was wanted: reopened until it is back
    for (;;) {
        if (!sp.output_open) {
            if (sp.ending.load() || !sp.open_wanted) {
                break;
            }
            sp.open_wanted = false;
            hold.unlock();
            bool opened = open_device();
            std::string why = opened ? "" : SDL_GetError();
            hold.lock();
            if (!opened && lost && !sp.ending.load() && (sp.tone_on || now_ns() < sp.keep_open_until_ns)) {
                sp.open_wanted = true;  // the server is not back yet
                sp.output_wakes.wait_for(hold, LOSS_CHECK);
                continue;
            }
            if (!opened) {
                output_failed(why.c_str());
                break;
            }
            lost = false;
            sp.output_open = true;
            sp.open_wanted = false;  // tones that came while it opened are in the list already
            continue;
        }
        int64_t now = now_ns();
        // A file is not opened again: that would start it afresh, or block on a FIFO nobody reads.
        int64_t last_callback = sp.settled_callback_ns.load(std::memory_order_relaxed);
        bool gone = !sp.output.trust_first && (SDL_GetAudioDeviceStatus(sp.device) == SDL_AUDIO_STOPPED ||
                                     (last_callback != 0 && now - last_callback > SILENT_OUTPUT_NS));
        if (sp.ending.load() || gone || (!sp.tone_on && now >= sp.keep_open_until_ns)) {
            sp.output_open = false;  // a tone from now on asks for it to be opened again
            lost = gone && !sp.ending.load() && (sp.tone_on || now < sp.keep_open_until_ns);
            sp.open_wanted = sp.open_wanted || lost;
            hold.unlock();
            close_device();
            hold.lock();
            continue;
        }
        int64_t left = sp.tone_on ? INT64_MAX : sp.keep_open_until_ns - now;
        sp.output_wakes.wait_for(hold, left < LOSS_CHECK.count() * MS_NS ? std::chrono::nanoseconds(left)
                                                                      : std::chrono::nanoseconds(LOSS_CHECK));
    }
    sp.thread_alive = false;
    sp.thread_finished.store(true);
    sp.output_ended.notify_all();
    hold.unlock();
    // SDL keeps per-thread data (its error text) for a thread it did not start until told: this
    // one is ours, so it is freed here, or every output opened would leave it behind.
    SDL_TLSCleanup();
}

// Joins an output thread that has ended. Not under `shared`: the lock is never held across a
// wait, and a join is one.
void reap_output_thread() {
    bool ended;
    {
        std::lock_guard<std::mutex> hold(sp.shared);
        ended = !sp.thread_alive;
    }
    if (ended && sp.output_thread.joinable()) {
        sp.output_thread.join();  // thread_alive went false as its last step
    }
    if (ended) {
        sp.thread_finished.store(false);
    }
}

// Starts the output thread when none runs, to open the output. False when it cannot be had (the
// reason said once). Only this thread starts one, so one that is not alive stays so.
bool start_output_thread() {
    if (sp.stuck || sp.ending.load()) {
        return false;
    }
    {
        std::lock_guard<std::mutex> hold(sp.shared);
        sp.open_wanted = true;
        if (sp.thread_alive) {
            sp.output_wakes.notify_all();
            return true;
        }
    }
    reap_output_thread();
    std::lock_guard<std::mutex> hold(sp.shared);
    // The thread (and SDL's audio thread, which it starts) takes no stop signal: those are the
    // program's to handle, on its own thread.
    sigset_t stop_signals, before;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stop_signals, &before);
    bool started = true;
    try {
        sp.output_thread = std::thread(run_output);
    } catch (const std::system_error& error) {
        started = false;
        char why[200];
        std::snprintf(why, sizeof why, "cannot start the sound thread: %s", error.code().message().c_str());
        output_failed(why);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    sp.thread_alive = started;
    sp.open_wanted = started;
    return started;
}

// Under `shared`: whether an output may be asked for now (a tone or the warming).
bool may_open(int64_t now) {
    return sp.output_open || sp.thread_alive || !sp.failed_once || now - sp.failed_at_ns >= RETRY_AFTER_NS;
}

// Once a second, on the program's thread: opens the output ahead of the pips when they will be
// heard.
void warm_before_chime() {
    int64_t wall_s = host_wall_seconds();
    if (wall_s == sp.warm_checked_second) {
        return;
    }
    sp.warm_checked_second = wall_s;
    if (sp.starts_at_once || sp.ending.load() || sp.stuck) {
        return;
    }
    int keep_open_s = chime_warm_seconds(sp.chosen, sp.muted.load(), wall_s);
    if (keep_open_s == 0) {
        return;
    }
    int64_t now = now_ns();
    {
        std::lock_guard<std::mutex> hold(sp.shared);
        // Open until the full-hour tone has had its time.
        int64_t until = now + (int64_t)keep_open_s * SECOND_NS + CLOSE_AFTER_NS;
        sp.keep_open_until_ns = until > sp.keep_open_until_ns ? until : sp.keep_open_until_ns;
        if (sp.output_open || !may_open(now)) {
            return;
        }
    }
    start_output_thread();
}

}  // namespace

void audio_configure(const host_options& options) {
    sp.chosen = options;
    sp.muted.store(options.muted);
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    sp.starts_at_once = driver && (strcasecmp(driver, "disk") == 0 || strcasecmp(driver, "dummy") == 0);
    // What the desktop's mixer shows for the stream.
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Orvantilex");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Hourly chime");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, "event");
    // SDL passes the role to PipeWire only, and the icon to no server: PulseAudio (and PipeWire's
    // PulseAudio server) take both from the client's properties, which libpulse reads from
    // PULSE_PROP, and PipeWire's own clients take more from PIPEWIRE_PROPS. A value the user set
    // stays; what it does not say is added. Set here, before any thread that may read the
    // environment.
    const char* pulse = std::getenv("PULSE_PROP");
    std::string pulse_props = pulse ? pulse : "";
    if (pulse_props.find("media.role") == std::string::npos) {
        pulse_props = "media.role=event " + pulse_props;
    }
    if (pulse_props.find("application.icon_name") == std::string::npos) {
        pulse_props = "application.icon_name=orvantilex " + pulse_props;
    }
    setenv("PULSE_PROP", pulse_props.c_str(), 1);
    setenv("PIPEWIRE_PROPS", "{ application.icon-name = orvantilex }", 0);
}

bool audio_toggle_mute() {
    bool now_muted = !sp.muted.load();
    sp.muted.store(now_muted);
    return now_muted;
}

void audio_idle() {
    if (sp.thread_finished.load(std::memory_order_relaxed)) {
        reap_output_thread();
    }
    warm_before_chime();
}

void audio_stop_at_once() {
    sp.ending.store(true);
}

bool audio_close() {
    if (sp.stuck) {
        return false;
    }
    sp.ending.store(true);
    {
        std::unique_lock<std::mutex> hold(sp.shared);
        sp.output_wakes.notify_all();
        if (sp.thread_alive && !sp.output_ended.wait_for(hold, END_WAIT, [] { return !sp.thread_alive; })) {
            // Stuck in the output: it is left to the end of the process, which must not wait
            // for it (nor let SDL's own clean-up wait for it).
            sp.output_thread.detach();
            sp.stuck = true;
            return false;
        }
    }
    if (sp.output_thread.joinable()) {
        sp.output_thread.join();
    }
    return true;
}

void audio_tone_start(uint16_t hz) {
    if (!sp.chosen.chimes || hz == 0 || chime_is_quiet(sp.chosen, host_wall_seconds())) {
        return;  // the program still waits out the tone: only the sound is left out
    }
    if (sp.ending.load() || sp.stuck) {
        return;
    }
    bool start_thread = false;
    {
        std::lock_guard<std::mutex> hold(sp.shared);
        if (!sp.output_open && !sp.thread_alive) {
            if (sp.muted.load()) {
                return;  // a muted tone never opens the output
            }
            if (!may_open(now_ns())) {
                return;  // no output lately: the next try comes with a later tone
            }
            start_thread = true;
        } else if (!sp.output_open) {
            sp.open_wanted = true;
        }
        sp.tone_on = true;
        queue_change(hz);
        sp.output_wakes.notify_all();
    }
    if (start_thread && !start_output_thread()) {
        std::lock_guard<std::mutex> hold(sp.shared);
        sp.tone_on = false;
    }
}

void audio_tone_stop() {
    std::lock_guard<std::mutex> hold(sp.shared);
    if (!sp.thread_alive) {
        return;
    }
    sp.tone_on = false;
    int64_t until = now_ns() + CLOSE_AFTER_NS;
    sp.keep_open_until_ns = until > sp.keep_open_until_ns ? until : sp.keep_open_until_ns;
    queue_change(0);
    sp.output_wakes.notify_all();
}

// Where the speaker's changes land on the audio output's sample clock. A time signal that is late
// is a wrong one: a tone that cannot start within TONE_START_WITHIN_NS of its second is left out
// (with its stop), and a tone that starts sounds as long as it was asked, so a late start never
// shortens it and two tones never run together. No SDL, no clock of its own: every moment is
// passed in, so the rule is tested over any start of the output.
#pragma once
#include <cstdint>

#include "host/common/host_options.h"

constexpr int64_t TONE_START_WITHIN_NS = 20 * 1000000LL;

// One change as the program asked for it; moments on the monotonic clock.
struct tone_change {
    int64_t at_ns;   // when it was asked for
    int64_t due_ns;  // when it belongs: a start the beginning of its second (tone_due_ns), a stop at_ns
    uint16_t hz;     // 0 stops the tone
};

// The moment a tone asked for at at_ns belongs to: the start of the wall-clock second it was asked
// in (wall_us is the wall clock then). The chimes start on their seconds, so a start asked later
// in its second was asked late (the program was busy) and is that much nearer its limit.
int64_t tone_due_ns(int64_t at_ns, int64_t wall_us);

// What the output has done with the changes so far.
struct chime_schedule {
    int64_t last_sample = -1;  // where the last change made landed, -1 before the first
    int64_t last_at_ns = 0;    // when that change was asked for
    bool sounding = false;
    bool leaving_out = false;  // the last start was left out: its stop is too
};

// A change's fate: left out, or made at `sample` (made when the output reaches it).
struct tone_place {
    bool left_out;
    int64_t sample;
};

// When the output plays its samples, as its callbacks tell it. A callback comes as soon as the
// output has room, so the latest moment a callback came, less the time of the samples made before
// it, is when sample 0 plays; callbacks in a burst (the output filling its buffer, or catching up
// after a stall) come earlier and count for nothing. A sound server may take the first buffer at
// once and play it a second or more later (PulseAudio's null sink, starting cold, asks for the
// second after 1.6 s), which only the callbacks after it tell: the clock is settled once
// OUTPUT_SETTLE_CALLBACKS callbacks in a row have not moved sample 0 later by more than
// OUTPUT_STEADY_NS, and stays so while the output is open (a stall later is seen as it comes).
constexpr int OUTPUT_PACE_CALLBACKS = 24;  // 0.28 s of 512 samples: outlasts a burst, follows a fast clock
constexpr int OUTPUT_SETTLE_CALLBACKS = 8;
constexpr int64_t OUTPUT_STEADY_NS = 5 * 1000000LL;

struct output_clock {
    int64_t pace[OUTPUT_PACE_CALLBACKS];  // per recent callback: its moment less the samples before it
    int count = 0;
    int next = 0;
    int64_t zero_ns = 0;       // when sample 0 plays
    int steady = 0;            // callbacks in a row that left zero_ns where it was
    bool settled = false;
};

// At each callback: `now` its moment, made_ns the time of the samples made before it.
void output_clock_callback(output_clock* clock, int64_t now, int64_t made_ns);
bool output_clock_settled(const output_clock& clock);

// Where `change` lands on an output whose sample 0 plays at zero_ns, each change sounding
// latency_ns after its moment, `rate` samples a second, `first` the earliest sample still to be
// made. A start lands at its due moment, or up to TONE_START_WITHIN_NS later; once `first` has
// reached it, it is left out when later or when the output's clock is not `settled` (nothing
// tells when it will be heard). A stop lands as far after its start as it was asked; a change of
// pitch while sounding lands at its moment or at once.
tone_place chime_place(const chime_schedule& schedule, const tone_change& change, int64_t zero_ns,
                       int64_t latency_ns, int64_t first, int rate, bool settled);

// Records that `change` was made (or left out) as chime_place said.
void chime_made(chime_schedule* schedule, const tone_change& change, const tone_place& place);

// ---- The whole of an output's schedule: the changes taken at each callback, placed on its sample
// clock by chime_place, and the square wave they make (ramped in and out over a few milliseconds
// so that starting and stopping do not click, its phase running on across every change). The
// output's callback hands in its moment and its buffer; nothing here knows the device.
constexpr int TONE_RAMP_MS = 4;
constexpr double TONE_LEVEL = 0.3 * 32767;  // full scale is needlessly loud for a beeper
constexpr int TONE_MAX_DUE = 32;

struct tone_output {
    int rate = 44100;
    int64_t latency_ns = 0;   // from a change asked for to its sample
    bool trust_first = false;  // a file's or nothing's output: on time from its first callback
    int64_t made = 0;         // samples made since the output opened
    output_clock pace;        // when the output plays its samples
    tone_change due[TONE_MAX_DUE];  // taken, not yet at their sample
    int due_count = 0;
    chime_schedule schedule;  // what has been made of the changes so far
    double phase = 0;         // 0 to 1 along one period
    double phase_step = 0;
    double gain = 0;          // 0 to 1, ramped
    bool sounding = false;
};

// An output opened at `rate` whose changes sound latency_ns after their moment.
tone_output tone_output_open(int rate, int64_t latency_ns, bool trust_first);
// Takes changes asked for since the last callback; when flooded only the latest wish counts.
void tone_output_take(tone_output* output, const tone_change* changes, int count);
// One callback at `moment`: `samples` samples into out, each change landing where chime_place
// puts it; silenced (muted, or the program ending) ramps the sound out without moving anything.
void tone_output_fill(tone_output* output, int64_t moment, int16_t* out, int samples, bool silenced);
// The time of `samples` samples at the output's rate.
int64_t tone_samples_ns(const tone_output& output, int64_t samples);

// The change the program asks for at at_ns (monotonic), the wall clock then at wall_us; a clock
// held at its last moment shows a second that ended long before, so its tones are late.
tone_change tone_change_asked(int64_t at_ns, int64_t wall_us, uint16_t hz, bool clock_held);

// ---- The warm-up before a chime and the quiet hours.
// The output opens CHIME_WARM_LEAD_S before the first pip (hh:59:55), so that a server slow to
// start plays from the first pip on; it stays open until the full-hour tone has had its time.
constexpr int CHIME_WARM_LEAD_S = 4;
constexpr int CHIME_FIRST_PIP_SECOND = 55;
constexpr int CHIME_TONES_S = 6;  // from the first pip to the end of the full-hour tone

// Whether the tone starting at this moment (seconds since 1970) belongs to a chime in the quiet
// hours. A chime is heard or not as a whole: the pips of the last seconds before a full hour belong
// to the hour the clock shows next, in local time then (across a change to or from summer time,
// the hour after the change).
bool chime_is_quiet(const host_options& options, int64_t seconds);

// At a wall-clock second (seconds since 1970): how many seconds from now the output is to stay
// open for the chime ahead, 0 when none is to be warmed for now (not in the lead before the
// first pip, the chimes off or muted, or the chime in the quiet hours).
int chime_warm_seconds(const host_options& options, bool muted, int64_t wall_seconds);

// Where the speaker's changes land on the audio output's sample clock. A time signal that is late
// is a wrong one: a tone that cannot start within TONE_START_WITHIN_NS of its second is left out
// (with its stop), and a tone that starts sounds as long as it was asked, so a late start never
// shortens it and two tones never run together. No SDL, no clock of its own: every moment is
// passed in, so the rule is tested over any start of the output.
#pragma once
#include <cstdint>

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

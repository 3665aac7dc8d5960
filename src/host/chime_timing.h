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

// Where `change` lands on an output whose sample 0 plays at zero_ns, each change sounding
// latency_ns after its moment, `rate` samples a second, `first` the earliest sample still to be
// made. A start lands at its due moment, or up to TONE_START_WITHIN_NS later, or is left out; a
// stop lands as far after its start as it was asked; a change of pitch while sounding lands at
// its moment or at once.
tone_place chime_place(const chime_schedule& schedule, const tone_change& change, int64_t zero_ns,
                       int64_t latency_ns, int64_t first, int rate);

// Records that `change` was made (or left out) as chime_place said.
void chime_made(chime_schedule* schedule, const tone_change& change, const tone_place& place);

// The chime on a simulated output: an output whose callbacks come every buffer from the moment it
// first asks for samples (or, starting cold, the second a while after the first), each sample
// playing as its callback comes, fed the program's changes exactly as the speaker's callback feeds
// them and timed by the same clock. Over the moments the output can start (or stall), every tone
// heard starts within 20 ms of its second and sounds whole, or is not heard.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/core/chime_timing.h"

namespace {

constexpr int RATE = 44100;
constexpr int BUFFER = 512;
constexpr int64_t MS = 1000000;
constexpr int64_t S = 1000 * MS;
// As the speaker reckons it: one buffer and 8 ms of unevenness.
constexpr int64_t LATENCY = BUFFER * S / RATE + 8 * MS;
// The first pip's second, on the monotonic clock.
constexpr int64_t FIRST_PIP = 100 * S;

struct heard_tone {
    int index;  // 0-4 the pips, 5 the full-hour tone
    int64_t late_ns;    // from its second plus the latency, as heard
    int64_t length_ns;  // on the sample clock: what the output was given, a stall or not
};

struct output_model {
    int64_t first_callback;  // the moment the output first asks for samples
    int64_t stall_at = -1;   // from the first callback after this moment ...
    int64_t stall_ns = 0;    // ... the callbacks (and what they make) come this much later
    int64_t latency = LATENCY;
    int64_t cold_ns = 0;     // the first buffer plays (and the second is asked for) this much later
    bool trust_first = false;  // a file: its first callback is when its sample 0 is
};

int64_t sample_moment(int64_t sample) {
    return sample / RATE * S + sample % RATE * S / RATE;
}

// The program's chime: five pips of 500 ms from FIRST_PIP, a second apart, and the 700 ms tone on
// the hour, each asked for ask_late after its second.
std::vector<tone_change> program_chime(int64_t ask_late) {
    std::vector<tone_change> changes;
    for (int i = 0; i < 6; i++) {
        int64_t second = FIRST_PIP + i * S;
        int64_t at = second + ask_late;
        changes.push_back({at, second, uint16_t(i < 5 ? 900 : 1400)});
        int64_t stop = at + (i < 5 ? 500 : 700) * MS;
        changes.push_back({stop, stop, 0});
    }
    return changes;
}

// Runs the output over the whole chime, as the speaker's callback does: at each callback the
// changes asked for by then are taken, and each sample of the buffer makes those that are due.
std::vector<heard_tone> play(const output_model& output, const std::vector<tone_change>& changes) {
    std::vector<heard_tone> heard;
    chime_schedule schedule;
    output_clock clock;
    size_t next = 0;
    int64_t zero = output.first_callback + output.cold_ns;  // when sample 0 really plays
    bool stalled = false;
    int sounding = -1;
    int64_t started_sample = 0;
    for (int64_t made = 0; next < changes.size() && made < 20LL * RATE; made += BUFFER) {
        int64_t callback = made == 0 ? output.first_callback : zero + sample_moment(made);
        if (!stalled && output.stall_at >= 0 && callback >= output.stall_at) {
            stalled = true;
            zero += output.stall_ns;
            callback += output.stall_ns;
        }
        output_clock_callback(&clock, callback, sample_moment(made));
        bool settled = output.trust_first || output_clock_settled(clock);
        for (int i = 0; i < BUFFER && next < changes.size(); i++) {
            while (next < changes.size() && changes[next].at_ns <= callback) {
                const tone_change& change = changes[next];
                tone_place place = chime_place(schedule, change, clock.zero_ns, output.latency, made + i, RATE, settled);
                if (!place.left_out && made + i < place.sample) {
                    break;
                }
                if (!place.left_out) {
                    place = chime_place(schedule, change, clock.zero_ns, output.latency, made + i, RATE, settled);
                }
                if (!place.left_out) {
                    int64_t moment = zero + sample_moment(made + i);
                    if (change.hz != 0) {
                        sounding = int(next / 2);
                        started_sample = made + i;
                        heard.push_back({sounding, moment - (change.due_ns + output.latency), 0});
                    } else if (sounding >= 0) {
                        heard.back().length_ns = sample_moment(made + i - started_sample);
                        sounding = -1;
                    }
                }
                chime_made(&schedule, change, place);
                next++;
            }
        }
    }
    return heard;
}

std::string tone_list(const std::vector<heard_tone>& heard) {
    std::string list;
    for (const heard_tone& tone : heard) {
        list += std::to_string(tone.index) + "(" + std::to_string(tone.late_ns / 1e6).substr(0, 6) +
                " ms late, " + std::to_string(tone.length_ns / MS) + " ms) ";
    }
    return list;
}

struct start_case {
    const char* name;
    output_model output;
    int64_t ask_late;
    std::vector<int> heard;  // which tones sound
};

TEST(ChimeTiming, EachToneOnItsSecondAndWholeOrNotAtAll) {
    int64_t pip_heard = FIRST_PIP + LATENCY;  // where the first pip belongs on the output
    // A server's output is trusted once 8 callbacks in a row have kept its pace; a file's (SDL's
    // disk driver) from its first, so a file opened late shows the limit to the sample.
    const start_case cases[] = {
        {"opened 4 s early (warmed)", {FIRST_PIP - 4 * S}, 0, {0, 1, 2, 3, 4, 5}},
        {"opened 100 ms before the first pip", {FIRST_PIP - 100 * MS}, 0, {0, 1, 2, 3, 4, 5}},
        {"opened 1 ms before the first pip: not yet settled", {FIRST_PIP - 1 * MS}, 0, {1, 2, 3, 4, 5}},
        {"a file opened at the first pip", {FIRST_PIP + 2 * MS, -1, 0, LATENCY, 0, true}, 0, {0, 1, 2, 3, 4, 5}},
        {"a file's first sample 5 ms late", {pip_heard + 5 * MS, -1, 0, LATENCY, 0, true}, 0, {0, 1, 2, 3, 4, 5}},
        {"a file's first sample 19 ms late", {pip_heard + 19 * MS, -1, 0, LATENCY, 0, true}, 0, {0, 1, 2, 3, 4, 5}},
        {"a file's first sample 21 ms late", {pip_heard + 21 * MS, -1, 0, LATENCY, 0, true}, 0, {1, 2, 3, 4, 5}},
        {"a file's first sample 400 ms late", {pip_heard + 400 * MS, -1, 0, LATENCY, 0, true}, 0, {1, 2, 3, 4, 5}},
        {"a file's first sample 499 ms late", {pip_heard + 499 * MS, -1, 0, LATENCY, 0, true}, 0, {1, 2, 3, 4, 5}},
        {"a file's first sample 1.2 s late", {pip_heard + 1200 * MS, -1, 0, LATENCY, 0, true}, 0, {2, 3, 4, 5}},
        {"a file's first sample 4.5 s late: only the hour", {pip_heard + 4500 * MS, -1, 0, LATENCY, 0, true}, 0, {5}},
        {"a file's first sample 5.1 s late: nothing", {pip_heard + 5100 * MS, -1, 0, LATENCY, 0, true}, 0, {}},
        {"150 ms of output latency, 10 ms late", {pip_heard + 140 * MS + 10 * MS, -1, 0, LATENCY + 140 * MS, 0, true},
         0, {0, 1, 2, 3, 4, 5}},
        {"150 ms of output latency, 25 ms late", {pip_heard + 140 * MS + 25 * MS, -1, 0, LATENCY + 140 * MS, 0, true},
         0, {1, 2, 3, 4, 5}},
        // A server starting cold takes the first buffer at once and plays it 1.65 s later.
        {"cold start at the first pip", {FIRST_PIP + 2 * MS, -1, 0, LATENCY, 1650 * MS}, 0, {2, 3, 4, 5}},
        {"cold start 400 ms after the first pip", {FIRST_PIP + 400 * MS, -1, 0, LATENCY, 1650 * MS}, 0, {3, 4, 5}},
        {"cold start 1 s before the first pip", {FIRST_PIP - S, -1, 0, LATENCY, 1650 * MS}, 0, {1, 2, 3, 4, 5}},
        {"cold start 2 s before the first pip", {FIRST_PIP - 2 * S, -1, 0, LATENCY, 1650 * MS}, 0,
         {0, 1, 2, 3, 4, 5}},
        {"the program asks 10 ms into the second", {FIRST_PIP - 4 * S}, 10 * MS, {0, 1, 2, 3, 4, 5}},
        {"the program asks 45 ms into the second", {FIRST_PIP - 4 * S}, 45 * MS, {}},
        {"a 300 ms stall during the second pip", {FIRST_PIP - 4 * S, FIRST_PIP + S + 100 * MS, 300 * MS}, 0,
         {0, 1, 2, 3, 4, 5}},
        {"a 300 ms stall just before the third pip", {FIRST_PIP - 4 * S, FIRST_PIP + 2 * S - 100 * MS, 300 * MS}, 0,
         {0, 1, 3, 4, 5}},
        {"a 15 ms stall just before the third pip", {FIRST_PIP - 4 * S, FIRST_PIP + 2 * S - 5 * MS, 15 * MS}, 0,
         {0, 1, 2, 3, 4, 5}},
    };
    for (const start_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<heard_tone> heard = play(c.output, program_chime(c.ask_late));
        std::vector<int> indices;
        for (const heard_tone& tone : heard) {
            indices.push_back(tone.index);
        }
        EXPECT_EQ(indices, c.heard) << tone_list(heard);
        for (size_t i = 0; i < heard.size(); i++) {
            const heard_tone& tone = heard[i];
            EXPECT_GE(tone.late_ns, -2 * S / RATE) << "tone " << tone.index << " early: " << tone_list(heard);
            EXPECT_LE(tone.late_ns, TONE_START_WITHIN_NS + S / RATE)
                << "tone " << tone.index << " late: " << tone_list(heard);
            int64_t asked = (tone.index < 5 ? 500 : 700) * MS;
            EXPECT_NEAR(double(tone.length_ns), double(asked), double(S / RATE))
                << "tone " << tone.index << " not whole: " << tone_list(heard);
            if (i + 1 < heard.size()) {
                // The next second's tone starts after this one has ended, by most of the gap asked
                // (a stall inside a tone only lengthens the gap as heard).
                int64_t gap = (heard[i + 1].index - tone.index) * S + heard[i + 1].late_ns - tone.late_ns -
                              tone.length_ns;
                EXPECT_GE(gap, 500 * MS - TONE_START_WITHIN_NS) << "tones run together: " << tone_list(heard);
            }
        }
    }
}

// A tone's second is the start of the wall-clock second it was asked in, for any clock value.
TEST(ChimeTiming, DueMomentIsTheStartOfTheSecond) {
    struct {
        int64_t at_ns, wall_us, due_ns;
    } const cases[] = {
        {5 * S, 1718452795000000, 5 * S},
        {5 * S + 12 * MS, 1718452795012000, 5 * S},
        {5 * S + 999999000, 1718452795999999, 5 * S},
        {5 * S, -1500000, 5 * S - 500 * MS},  // before 1970: still the second's start
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tone_due_ns(c.at_ns, c.wall_us), c.due_ns) << c.wall_us;
    }
}

// A stop whose start was left out is left out too: it never cuts a tone short or lands a stray
// change; and a stop with no tone sounding is made at once.
TEST(ChimeTiming, StopFollowsItsStart) {
    chime_schedule schedule;
    tone_change late_start{FIRST_PIP, FIRST_PIP, 900};
    tone_place place = chime_place(schedule, late_start, FIRST_PIP + LATENCY + 30 * MS, LATENCY, 0, RATE, true);
    EXPECT_TRUE(place.left_out);
    chime_made(&schedule, late_start, place);
    tone_change stop{FIRST_PIP + 500 * MS, FIRST_PIP + 500 * MS, 0};
    place = chime_place(schedule, stop, FIRST_PIP + LATENCY + 30 * MS, LATENCY, 22000, RATE, true);
    EXPECT_TRUE(place.left_out);
    chime_made(&schedule, stop, place);
    EXPECT_FALSE(schedule.sounding);
    EXPECT_FALSE(schedule.leaving_out);
    // Nothing sounds: the stop is made at the first sample it can be.
    place = chime_place(schedule, stop, 0, LATENCY, 1234, RATE, true);
    EXPECT_FALSE(place.left_out);
    EXPECT_EQ(place.sample, 1234);
}

}  // namespace

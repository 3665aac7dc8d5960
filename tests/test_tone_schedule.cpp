// The speaker's whole schedule, as its callback runs it (tone_output): changes taken at each
// callback, placed on the sample clock, made into the square wave. Where each change lands is
// read from the samples themselves: a start where the wave leaves silence, a stop where its ramp
// down begins. Then the chime as a program started at any tenth of a second from hh:59:50 to
// hh:00:01 asks for it, with the warming before it: each tone on its second (within 20 ms) and
// whole, or not at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "host/common/host_options.h"
#include "host/core/chime_timing.h"

namespace {

constexpr int RATE = 44100;
constexpr int BUFFER = 512;
constexpr int64_t MS = 1000000;
constexpr int64_t S = 1000 * MS;
constexpr int64_t LATENCY = BUFFER * S / RATE + 8 * MS;  // as the speaker reckons it

int64_t sample_ns(int64_t sample) {
    return sample / RATE * S + sample % RATE * S / RATE;
}

// What came out: every change's first sample, read from the wave.
struct heard {
    int64_t sample;  // where it starts (the first sample not silent) or stops (the first that falls)
    bool start;
};

// An output whose callbacks come every buffer from `first_callback`, sample 0 playing then; the
// changes are taken at the first callback at or after their moment, as the speaker takes them.
struct output_run {
    std::vector<heard> changes;
    std::vector<int16_t> wave;
};

output_run run(const std::vector<tone_change>& asked, int64_t first_callback, int64_t span_ns, bool trust_first,
               bool silenced = false) {
    output_run result;
    tone_output output = tone_output_open(RATE, LATENCY, trust_first);
    size_t next = 0;
    std::vector<int16_t> buffer(BUFFER);
    for (int64_t made = 0; sample_ns(made) < span_ns; made += BUFFER) {
        int64_t moment = first_callback + sample_ns(made);
        std::vector<tone_change> taken;
        while (next < asked.size() && asked[next].at_ns <= moment) {
            taken.push_back(asked[next++]);
        }
        tone_output_take(&output, taken.data(), (int)taken.size());
        tone_output_fill(&output, moment, buffer.data(), BUFFER, silenced);
        result.wave.insert(result.wave.end(), buffer.begin(), buffer.end());
    }
    int previous = 0;
    for (size_t i = 0; i < result.wave.size(); i++) {
        int level = std::abs(result.wave[i]);
        if (previous == 0 && level > 0) {
            result.changes.push_back({(int64_t)i, true});
        } else if (level < previous && previous >= (int)TONE_LEVEL - 1) {
            result.changes.push_back({(int64_t)i, false});
        }
        previous = level;
    }
    return result;
}

// The sample a moment plays at on an output whose sample 0 plays at zero (a moment just before a
// sample is not yet at it).
int64_t sample_at(int64_t moment, int64_t zero) {
    int64_t ns = moment - zero;
    return ns / S * RATE + ns % S * RATE / S;
}

TEST(ToneSchedule, ChangesOnTimeLateAndAcrossABufferBoundary) {
    const int64_t zero = 10 * S;  // the output's first callback: its sample 0 plays then
    struct change_case {
        const char* what;
        int64_t second;      // the tone's second
        int64_t ask_late;    // asked this long after it
        int64_t length;      // then stopped this long after being asked
        bool heard;
        int64_t start_off;   // where it starts: the second + latency, plus this many samples
    };
    const change_case cases[] = {
        {"on time", 11 * S, 0, 500 * MS, true, 0},
        {"asked 5 ms late: still at its sample", 11 * S, 5 * MS, 500 * MS, true, 0},
        // Its sample was made before the callback that takes it (at 11.0217 s, 2 ms after the
        // sample; at 11.0333 s, 13.7 ms after): it starts at once, within 20 ms, and sounds whole.
        {"asked 15 ms late: at once", 11 * S, 15 * MS, 500 * MS, true, -1},
        {"asked 25 ms late: at once, within the limit", 11 * S, 25 * MS, 500 * MS, true, -1},
        // Taken at 11.0449 s, 25.3 ms after its sample: left out, and its stop with it.
        {"asked 40 ms late: left out, with its stop", 11 * S, 40 * MS, 500 * MS, false, 0},
        // Due in the buffer after the one whose callback took it: it waits for its sample there.
        {"across a buffer boundary", 11 * S + sample_ns(BUFFER / 2) - LATENCY, 0, 700 * MS, true, 0},
        {"a stop in a later buffer than its start", 11 * S, 0, sample_ns(3 * BUFFER + 7), true, 0},
    };
    for (const change_case& c : cases) {
        SCOPED_TRACE(c.what);
        int64_t at = c.second + c.ask_late;
        std::vector<tone_change> asked = {{at, c.second, 900}, {at + c.length, at + c.length, 0}};
        output_run got = run(asked, zero, 3 * S, true);
        if (!c.heard) {
            EXPECT_TRUE(got.changes.empty());
            continue;
        }
        ASSERT_EQ(got.changes.size(), 2u);
        ASSERT_TRUE(got.changes[0].start);
        ASSERT_FALSE(got.changes[1].start);
        int64_t due = sample_at(c.second + LATENCY, zero);
        int64_t start = got.changes[0].sample;
        if (c.start_off >= 0) {
            EXPECT_EQ(start, due + c.start_off);
        } else {
            EXPECT_GT(start, due);
            EXPECT_LE(sample_ns(start) + zero - (c.second + LATENCY), TONE_START_WITHIN_NS);
        }
        // Whole: as long on the sample clock as it was asked, a late start or not (within a sample).
        int64_t length = got.changes[1].sample - start;
        EXPECT_NEAR((double)length, (double)c.length * RATE / S, 1.0);
    }
}

TEST(ToneSchedule, AServersOutputIsTrustedOnlyOnceItsClockSettles) {
    // A tone due before the callbacks have kept their pace is left out; a file's output is on
    // time from its first callback.
    const int64_t zero = 10 * S;
    std::vector<tone_change> asked = {{zero + 20 * MS, zero + 20 * MS, 900}, {zero + 520 * MS, zero + 520 * MS, 0}};
    EXPECT_TRUE(run(asked, zero, 2 * S, false).changes.empty());
    EXPECT_EQ(run(asked, zero, 2 * S, true).changes.size(), 2u);
    // Silenced (muted): the schedule runs, nothing is heard.
    EXPECT_TRUE(run(asked, zero, 2 * S, true, true).changes.empty());
}

TEST(ToneSchedule, AStartBelongsToTheStartOfItsSecondAndAHeldClocksIsLate) {
    struct asked_case {
        const char* what;
        int64_t at_ns, wall_us;
        uint16_t hz;
        bool held;
        int64_t due_ns;
    };
    const asked_case cases[] = {
        {"a start on its second", 50 * S, 1718452795000000, 900, false, 50 * S},
        {"a start 300 ms into its second", 50 * S, 1718452795300000, 900, false, 50 * S - 300 * MS},
        {"a stop: due when asked", 50 * S, 1718452795300000, 0, false, 50 * S},
        {"a held clock's start: a second late", 50 * S, 1718452795000000, 900, true, 49 * S},
    };
    for (const asked_case& c : cases) {
        SCOPED_TRACE(c.what);
        tone_change change = tone_change_asked(c.at_ns, c.wall_us, c.hz, c.held);
        EXPECT_EQ(change.at_ns, c.at_ns);
        EXPECT_EQ(change.due_ns, c.due_ns);
        EXPECT_EQ(change.hz, c.hz);
    }
    // Played: the held clock's tone is not heard, the same tone on a running clock is.
    const int64_t zero = 10 * S;
    for (bool held : {false, true}) {
        tone_change start = tone_change_asked(11 * S, 1718452795000000, 900, held);
        std::vector<tone_change> asked = {start, {11 * S + 500 * MS, 11 * S + 500 * MS, 0}};
        EXPECT_EQ(run(asked, zero, 2 * S, true).changes.size(), held ? 0u : 2u) << (held ? "held" : "running");
    }
}

// ---- The chime, from a program started at any tenth of a second around a full hour.

constexpr int64_t HOUR = 1718452800LL;  // 2024-06-15 12:00:00 UTC: a full hour, in seconds

struct chime_run {
    std::vector<int> heard;  // which tones (0-4 the pips, 5 the full-hour tone) sounded
    std::string said;
    int64_t opened_at = -1;
};

// The program's chime as a program started at `start` (ns since 1970) asks for it: the pips at
// :55 to :59 (500 ms) and the tone at :00 (700 ms), each asked when its second comes or, for one
// whose second began before the start, at the start. The output opens when the warming says
// (checked at the start and at each second after) or at the first tone, and its callbacks come
// every buffer from 30 ms after it opens, keeping their pace.
chime_run chime_from(int64_t start, const host_options& options) {
    std::vector<tone_change> asked;
    std::vector<int64_t> seconds;
    for (int i = 0; i < 6; i++) {
        int64_t second = (HOUR - 5 + i) * S;
        seconds.push_back(second);
        if (second + S <= start) {
            continue;  // its second was over before the program started
        }
        int64_t at = second > start ? second : start;
        int64_t length = (i < 5 ? 500 : 700) * MS;
        asked.push_back({at, second, uint16_t(i < 5 ? 900 : 1400)});
        asked.push_back({at + length, at + length, 0});
    }
    int64_t open_at = -1;
    for (int64_t s = start / S; s * S < HOUR * S + S && open_at < 0; s++) {
        int64_t moment = s * S > start ? s * S : start;
        if (chime_warm_seconds(options, false, s) > 0) {
            open_at = moment;
        }
    }
    if (!asked.empty() && (open_at < 0 || asked[0].at_ns < open_at)) {
        open_at = asked[0].at_ns;
    }
    chime_run result;
    if (asked.empty()) {
        return result;
    }
    result.opened_at = open_at;
    output_run got = run(asked, open_at + 30 * MS, HOUR * S + 2 * S - open_at, false);
    for (const heard& h : got.changes) {
        if (!h.start) {
            continue;
        }
        int64_t moment = open_at + 30 * MS + sample_ns(h.sample);
        int tone = -1;
        for (int i = 0; i < 6; i++) {
            if (moment >= seconds[i] && moment < seconds[i] + S) {
                tone = i;
            }
        }
        result.heard.push_back(tone);
        int64_t late = moment - (seconds[tone < 0 ? 0 : tone] + LATENCY);
        if (tone < 0 || late < -S / RATE || late > TONE_START_WITHIN_NS) {  // a sample's rounding early
            result.said += "a tone " + std::to_string(late / MS) + " ms from its second; ";
        }
    }
    // Whole: every start has its stop as far after it as asked.
    for (size_t i = 0; i + 1 < got.changes.size(); i += 2) {
        int64_t length = got.changes[i + 1].sample - got.changes[i].sample;
        int tone = result.heard[i / 2];
        double want = (tone == 5 ? 700.0 : 500.0) * RATE / 1000;
        if (std::abs(length - want) > 1) {
            result.said += "tone " + std::to_string(tone) + " of " + std::to_string(length) + " samples; ";
        }
    }
    return result;
}

TEST(ToneSchedule, AChimeStartedAtEveryTenthFrom5950To0001IsOnItsSecondOrNotAtAll) {
    setenv("TZ", "UTC0", 1);
    tzset();
    host_options options;
    for (int64_t tenth = -100; tenth <= 10; tenth++) {
        int64_t start = HOUR * S + tenth * 100 * MS;
        SCOPED_TRACE("started at " + std::to_string(tenth / 10.0) + " s from the hour");
        chime_run got = chime_from(start, options);
        EXPECT_EQ(got.said, "");
        // A tone whose second began before the program asked for it is never heard; one asked on
        // its second half a second or more after the output opened (warmed from hh:59:51, else
        // opened by the first tone) always is; one nearer the opening may be left out.
        for (int i : got.heard) {
            EXPECT_GE((HOUR - 5 + i) * S, start) << "tone " << i << ", asked after its second began";
        }
        for (int i = 0; i < 6; i++) {
            int64_t second = (HOUR - 5 + i) * S;
            if (second >= start && second - got.opened_at >= S / 2) {
                EXPECT_NE(std::find(got.heard.begin(), got.heard.end(), i), got.heard.end()) << "tone " << i;
            }
        }
        if (start <= (HOUR - 9) * S) {
            EXPECT_EQ(got.heard, (std::vector<int>{0, 1, 2, 3, 4, 5}));
        }
    }
    unsetenv("TZ");
    tzset();
}

TEST(ToneSchedule, TheWarmingBeforeAChimeAndWhatLeavesItOut) {
    setenv("TZ", "UTC0", 1);
    tzset();
    host_options options;
    struct warm_case {
        int64_t second;  // from the hour
        int keep_open;   // seconds
    };
    // From hh:59:51, four seconds before the first pip, until the full-hour tone has had its time.
    const warm_case cases[] = {{-11, 0}, {-10, 0}, {-9, 10}, {-8, 9}, {-7, 8}, {-6, 7},
                               {-5, 0},  {-1, 0},  {0, 0},   {1, 0},  {-3600 - 9, 10}};
    for (const warm_case& c : cases) {
        EXPECT_EQ(chime_warm_seconds(options, false, HOUR + c.second), c.keep_open) << c.second << " s from the hour";
    }
    EXPECT_EQ(chime_warm_seconds(options, true, HOUR - 9), 0) << "muted";
    host_options off = options;
    off.chimes = false;
    EXPECT_EQ(chime_warm_seconds(off, false, HOUR - 9), 0) << "--chimes off";
    host_options quiet = options;
    quiet.quiet_from = 12;  // 12:00 to 13:00 quiet: the 12:00 chime, pips before it included
    quiet.quiet_to = 13;
    EXPECT_EQ(chime_warm_seconds(quiet, false, HOUR - 9), 0) << "quiet hours";
    EXPECT_EQ(chime_warm_seconds(quiet, false, HOUR + 3600 - 9), 10) << "the chime after the quiet hours";
    unsetenv("TZ");
    tzset();
}

}  // namespace

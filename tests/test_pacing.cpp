// The host's pacing over a model of each view's passes: what the program draws when the host
// wakes it must be what it would draw polled every hundredth (the same steps at the same
// moments), with no wake that finds nothing to do but the seconds.
#include <gtest/gtest.h>

#include <vector>

#include "host/core/pacing.h"

namespace {

constexpr int64_t H = 10000;  // a hundredth, in the window host's microseconds
constexpr int64_t S = 100 * H;
constexpr int64_t START = 1700000000LL * S + 37 * H;  // mid-second, as a start is

// What a view does at a pass of the program's loop, as the program's own rules have it: the
// colour pulse steps once more than ten hundredths (on the hundredths field, one wrap) have
// passed since its last step; the hands redraw when the second changes; the calendar's status
// line changes at every tenth second; a dialog draws once when it opens.
struct view_model {
    bool pulse;
    bool hands;
    bool status_line;
    int64_t opens_at;  // a one-off drawing at the first pass from this moment; -1 for none

    int last_pulse = -1;
    int64_t last_second = -1;
    int last_status = 0;
    bool opened = false;

    // The pass at `now`: whether it drew, whether the palette changed.
    void pass(int64_t now, bool* drew, bool* palette, std::vector<int64_t>* pulse_steps) {
        int64_t second = now / S;
        int hundredths = (int)(now / H % 100);
        if (pulse) {
            int t = hundredths < last_pulse ? hundredths + 100 : hundredths;
            if (t - last_pulse > 10) {
                last_pulse = t % 100;
                *palette = true;
                pulse_steps->push_back(now);
            }
        }
        if (hands && second != last_second) {
            *drew = true;
        }
        int sec = (int)(second % 60);
        if (status_line && sec % 10 == 0 && sec != last_status) {
            last_status = sec;
            *drew = true;
        }
        if (opens_at >= 0 && !opened && now >= opens_at) {
            opened = true;
            *drew = true;
        }
        last_second = second;
    }
};

struct run_result {
    std::vector<int64_t> wakes;
    std::vector<int64_t> pulse_steps;
    std::vector<int64_t> drawings;  // passes that drew (not the palette)
};

// The host as the window runs it: each poll that waits sleeps until the wake, with no input.
// hidden_until: the window cannot be seen before this moment.
run_result paced(view_model view, int64_t end, int64_t hidden_until = -1) {
    run_result result;
    pacing_state p = pacing_start(H, true);
    int64_t now = START;
    bool was_hidden = hidden_until > START;
    bool drew = false;
    bool palette = false;
    while (now < end) {
        bool hidden = now < hidden_until;
        if (was_hidden && !hidden) {
            pacing_shown(&p, now);
        }
        was_hidden = hidden;
        bool drew_now = false;
        view.pass(now, &drew_now, &palette, &result.pulse_steps);
        if (drew_now) {
            result.drawings.push_back(now);
        }
        drew |= drew_now;
        pacing_clock_read(&p);  // each view's loop reads the clock
        EXPECT_TRUE(pacing_poll_waits(&p));
        pacing_wake wake = pacing_next_wake(&p, now, drew || palette, palette, hidden);
        EXPECT_GT(wake.at, now);
        drew = palette = false;
        // A key that opens a dialog wakes the host before its time; so does the window's showing
        // again, which is no input (the host takes it as it takes a wait that ran out).
        bool input = view.opens_at > now && view.opens_at < wake.at;
        bool shown = hidden_until > now && hidden_until < wake.at;
        pacing_woke(&p, wake.second_only && !input);
        pacing_poll_done(&p);
        now = input ? view.opens_at : shown ? hidden_until : wake.at;
        if (now <= end) {
            result.wakes.push_back(now);
        }
    }
    return result;
}

// The same view polled every hundredth: what it draws then is what it must draw.
run_result busy(view_model view, int64_t end) {
    run_result result;
    for (int64_t now = START; now < end; now += H) {
        bool drew = false, palette = false;
        view.pass(now, &drew, &palette, &result.pulse_steps);
        if (drew) {
            result.drawings.push_back(now);
        }
    }
    return result;
}

int whole_seconds(const std::vector<int64_t>& wakes) {
    int n = 0;
    for (int64_t w : wakes) {
        n += w % S == 0;
    }
    return n;
}

const view_model CLOCK_VIEW = {true, true, false, -1};
const view_model CALENDAR = {false, false, true, -1};
// The about box opens at 12.5 s (its key wakes the host) over the calendar, whose status line it
// goes on rotating while it is open.
const view_model ABOUT_BOX = {false, false, true, START + 12 * S + 50 * H};

constexpr int SECONDS = 40;
const int64_t END = START + SECONDS * S;

TEST(Pacing, EachViewSeesWhatEveryHundredthWouldShowAndWakesNoMore) {
    struct scene {
        const char* name;
        view_model view;
        int most_wakes;  // over the 40 seconds
    };
    // The clock view: the pulse's 11-hundredth steps and the seconds, ten wakes a second at most;
    // the calendar: the seconds, and one step after the first picture; the about box the same,
    // with the key that opens it and one step after it is drawn.
    const scene scenes[] = {
        {"clock view", CLOCK_VIEW, 10 * SECONDS},
        {"calendar", CALENDAR, SECONDS + 1},
        {"about box", ABOUT_BOX, SECONDS + 3},
    };
    for (const scene& s : scenes) {
        SCOPED_TRACE(s.name);
        run_result want = busy(s.view, END);
        run_result got = paced(s.view, END);
        EXPECT_EQ(got.pulse_steps, want.pulse_steps);
        EXPECT_EQ(got.drawings, want.drawings);
        EXPECT_LE((int)got.wakes.size(), s.most_wakes);
        EXPECT_EQ(whole_seconds(got.wakes), SECONDS);  // every second, none missed
    }
}

TEST(Pacing, ClockPulseStepsEveryElevenHundredthsAcrossTheSeconds) {
    run_result got = paced(CLOCK_VIEW, END);
    ASSERT_GT(got.pulse_steps.size(), 300u);
    for (size_t i = 1; i < got.pulse_steps.size(); i++) {
        EXPECT_EQ(got.pulse_steps[i] - got.pulse_steps[i - 1], 11 * H) << "step " << i;
    }
    // Every wake is a pulse step or a whole second.
    size_t step = 0;
    for (int64_t w : got.wakes) {
        while (step < got.pulse_steps.size() && got.pulse_steps[step] < w) {
            step++;
        }
        bool is_step = step < got.pulse_steps.size() && got.pulse_steps[step] == w;
        EXPECT_TRUE(is_step || w % S == 0) << "a wake at " << (w - START) / H << " hundredths finds nothing";
    }
}

TEST(Pacing, ACalendarWakesOnlyOnItsSecondsEvenWhenItDrawsThere) {
    run_result got = paced(CALENDAR, END);
    // The first picture, then the status line at :30, :40, :50 and :00 of the minute.
    ASSERT_EQ(got.drawings.size(), 5u);
    ASSERT_EQ(got.wakes[0], START + 11 * H);  // the one step looked for after the first picture
    for (size_t i = 1; i < got.wakes.size(); i++) {
        EXPECT_EQ(got.wakes[i] % S, 0) << "a wake at " << (got.wakes[i] - START) / H << " hundredths";
    }
}

TEST(Pacing, AHiddenWindowWakesForTheSecondsAndFollowsThePulseOnceShown) {
    const int64_t shown_at = START + 20 * S + 3 * H;
    run_result got = paced(CLOCK_VIEW, END, shown_at);
    int hidden_wakes = 0;
    for (int64_t w : got.wakes) {
        if (w < shown_at) {
            hidden_wakes++;
            EXPECT_EQ(w % S, 0) << "hidden, a wake at " << (w - START) / H << " hundredths";
        }
    }
    EXPECT_EQ(hidden_wakes, 20);  // the seconds 1 to 20: none at the pulse's steps
    // Shown again, the pulse is found and followed: 11-hundredth steps from the first after.
    std::vector<int64_t> after;
    for (int64_t t : got.pulse_steps) {
        if (t > shown_at) {
            after.push_back(t);
        }
    }
    ASSERT_GT(after.size(), 150u);
    EXPECT_LE(after[0] - shown_at, 11 * H);
    for (size_t i = 1; i < after.size(); i++) {
        EXPECT_EQ(after[i] - after[i - 1], 11 * H) << "step " << i << " after showing";
    }
}

TEST(Pacing, ALoopThatNeverReadsTheClockWaitsEverySixteenthPoll) {
    pacing_state p = pacing_start(H, false);
    for (int round = 0; round < 3; round++) {
        for (int poll = 1; poll <= PACING_POLLS_PER_WAIT; poll++) {
            EXPECT_EQ(pacing_poll_waits(&p), poll == PACING_POLLS_PER_WAIT) << "round " << round << " poll " << poll;
        }
        pacing_poll_done(&p);
    }
    pacing_clock_read(&p);
    EXPECT_TRUE(pacing_poll_waits(&p));
}

TEST(Pacing, TheWakeAfterAChangeAndWhetherItIsTheSecondsOwn) {
    struct wake_case {
        const char* what;
        int64_t now;
        bool changed, palette, woke_on_second, hidden;
        int64_t at;
        bool second_only;
    };
    const int64_t T = START - 37 * H;  // a whole second
    const wake_case cases[] = {
        {"nothing changed: the next second", T + 37 * H, false, false, false, false, T + S, true},
        {"a drawing: 11 hundredths on", T + 37 * H + 4000, true, false, false, false, T + 48 * H, false},
        {"the palette: 11 hundredths on", T + 37 * H, true, true, false, false, T + 48 * H, false},
        {"the second's own redraw: no step", T, true, false, true, false, T + S, true},
        {"the palette on the second still steps", T, true, true, true, false, T + 11 * H, false},
        {"a step past the second waits for the second", T + 95 * H, true, true, false, false, T + S, true},
        {"hidden: the second, though a step is due", T + 37 * H, true, true, false, true, T + S, true},
        {"before 1970 the hundredth is floored", -37 * H - 4000, true, false, false, false, -27 * H, false},
    };
    for (const wake_case& c : cases) {
        SCOPED_TRACE(c.what);
        pacing_state p = pacing_start(H, true);
        pacing_woke(&p, c.woke_on_second);
        pacing_wake wake = pacing_next_wake(&p, c.now, c.changed, c.palette, c.hidden);
        EXPECT_EQ(wake.at, c.at);
        EXPECT_EQ(wake.second_only, c.second_only);
    }
}

TEST(Pacing, AtMostFourStepsAreKeptTheOldestDropped) {
    pacing_state p = pacing_start(H, true);
    for (int i = 0; i < 6; i++) {
        pacing_next_wake(&p, START + i * H, true, true, false);
    }
    ASSERT_EQ(p.expected_count, PACING_EXPECTED_STEPS);
    EXPECT_EQ(p.expected_steps[0], START + 2 * H + 11 * H);
    EXPECT_EQ(p.expected_steps[3], START + 5 * H + 11 * H);
}

}  // namespace

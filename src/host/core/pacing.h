// When a host's poll sleeps and wakes. The program polls without ever sleeping, as it did on DOS;
// a poll may wait, for input or until the next moment at which the program can find something
// new: the next second, or 11 hundredths after a hundredth in which it last changed the screen or
// palette (whatever the program steps within a second, it steps once more than ten hundredths
// have passed since its last step). Only one poll per pass of the program's loop waits: a pass
// ends when the program reads the clock, which every loop that changes anything over time does,
// and a loop that never reads it still gets a wait every PACING_POLLS_PER_WAIT polls.
//
// No clock of its own: every moment is passed in, in the host's unit (`hundredth` of them make a
// hundredth of a second), so the window (microseconds) and the page (milliseconds) share it.
#pragma once
#include <cstdint>

constexpr int PACING_POLLS_PER_WAIT = 16;
constexpr int PACING_EXPECTED_STEPS = 4;

struct pacing_state {
    int64_t hundredth = 10000;  // moments a hundredth of a second lasts
    bool wait_allowed = false;
    // The last wait ran to a whole second, with no input and no expected step at that moment:
    // what the program changes then is the second's own redraw, after which no step follows.
    bool woke_on_second = false;
    int polls_since_wait = 0;
    // Moments at which a step of something the program changed lately may come, oldest first.
    int64_t expected_steps[PACING_EXPECTED_STEPS] = {};
    int expected_count = 0;
};

// A pacing that has seen nothing yet; wait_allowed lets the very first poll wait.
pacing_state pacing_start(int64_t hundredth, bool wait_allowed);

// The program read the clock: its pass is over, and the next poll may wait.
void pacing_clock_read(pacing_state* p);

// Counts a poll; true when this one is to wait.
bool pacing_poll_waits(pacing_state* p);

// The wait a poll that waits makes.
struct pacing_wake {
    int64_t at;        // the moment to wake at
    bool second_only;  // a whole second that no expected step shares
};

// At a waiting poll at `now`: `changed` the program drew or changed the palette since the last,
// `palette` the palette among it; `hidden` nothing of the picture shows, so only the seconds
// count.
pacing_wake pacing_next_wake(pacing_state* p, int64_t now, bool changed, bool palette, bool hidden);

// A wait is over (a poll's, or one of the program's own waits); `on_second` when it ran to its
// wake with no input and that wake was second_only.
void pacing_woke(pacing_state* p, bool on_second);
// The waiting poll is over: the next pass of the program's loop begins.
void pacing_poll_done(pacing_state* p);

// The picture shows again after being hidden: the steps of a running pulse are looked for anew.
void pacing_shown(pacing_state* p, int64_t now);

// The click hold-back: a release that comes before the program's loop has seen its press waits
// for CLICK_HOLD_POLLS polls, and the polls that count it do not sleep. Each case is a run of
// events, with the buttons the program is told and whether a poll holds, after each.
#include <gtest/gtest.h>

#include <string>

#include "host/core/click_hold.h"

namespace {

// One step: "L+" / "L-" / "R+" / "R-" a button down or up, "p" a poll, "x" the focus lost; then
// the buttons shown after it (bit 0 left, bit 1 right) and, for a poll, whether it held.
struct step {
    const char* what;
    uint16_t shown;
    bool held;
};

struct hold_case {
    const char* name;
    std::initializer_list<step> steps;
};

const hold_case CASES[] = {
    {"a press and release together: the click lasts four polls",
     {{"L+", 1, false}, {"L-", 1, false}, {"p", 1, true}, {"p", 1, true}, {"p", 1, true}, {"p", 0, true},
      {"p", 0, false}}},
    // Polls count only while a release waits, so every release after a press waits its four.
    {"a release long after its press still waits four polls",
     {{"L+", 1, false}, {"p", 1, false}, {"p", 1, false}, {"L-", 1, false}, {"p", 1, true}, {"p", 1, true},
      {"p", 1, true}, {"p", 0, true}, {"p", 0, false}}},
    {"a second press while the release waits keeps the button down, and its release waits anew",
     {{"L+", 1, false}, {"L-", 1, false}, {"p", 1, true}, {"L+", 1, false}, {"p", 1, false}, {"L-", 1, false},
      {"p", 1, true}, {"p", 1, true}, {"p", 1, true}, {"p", 0, true}}},
    // Once a held release is let go the press counts as seen: a release then is at once.
    {"the right button held through the left's click",
     {{"R+", 2, false}, {"p", 2, false}, {"p", 2, false}, {"p", 2, false}, {"p", 2, false}, {"L+", 3, false},
      {"L-", 3, false}, {"p", 3, true}, {"p", 3, true}, {"p", 3, true}, {"p", 2, true}, {"R-", 0, false}}},
    {"both pressed and released together, both held back, then both let go",
     {{"L+", 1, false}, {"R+", 3, false}, {"L-", 3, false}, {"R-", 3, false}, {"p", 3, true}, {"p", 3, true},
      {"p", 3, true}, {"p", 0, true}, {"p", 0, false}}},
    {"the focus lost drops a waiting release and all buttons",
     {{"L+", 1, false}, {"R+", 3, false}, {"L-", 3, false}, {"x", 0, false}, {"p", 0, false}}},
};

TEST(ClickHold, EachRunOfEventsAsTheProgramSeesIt) {
    for (const hold_case& c : CASES) {
        SCOPED_TRACE(c.name);
        click_hold hold;
        int n = 0;
        for (const step& s : c.steps) {
            std::string what = s.what;
            n++;
            bool held = false;
            uint16_t shown = 0;
            if (what == "p") {
                bool released = false;
                uint16_t before = hold.shown;
                held = click_hold_poll(&hold, &released);
                EXPECT_EQ(released, hold.shown != before) << "step " << n;
                shown = hold.shown;
            } else if (what == "x") {
                click_hold_drop(&hold);
                shown = hold.shown;
            } else {
                uint16_t bit = what[0] == 'L' ? 1 : 2;
                shown = click_hold_button(&hold, bit, what[1] == '+');
                EXPECT_EQ(shown, hold.shown) << "step " << n;
            }
            EXPECT_EQ(shown, s.shown) << "step " << n << " (" << s.what << ")";
            EXPECT_EQ(held, s.held) << "step " << n << " (" << s.what << ")";
        }
    }
}

}  // namespace

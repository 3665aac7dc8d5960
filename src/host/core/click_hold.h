// The click hold-back. The program reads the buttons' state, not their changes, so a click whose
// press and release arrive together would pass unseen: a release waits until the press has been
// there for CLICK_HOLD_POLLS polls (a pass of the program's loop reads the keyboard and both
// buttons). A tap is the same. No device of its own: the caller hands `shown` to the mouse driver.
#pragma once
#include <cstdint>

constexpr int CLICK_HOLD_POLLS = 4;

struct click_hold {
    uint16_t buttons = 0;        // as they are
    uint16_t shown = 0;          // as the program is told
    uint16_t release_waiting = 0;
    int polls_since_press = CLICK_HOLD_POLLS;
};

// A button (bit 0 left, bit 1 right) went down or up; returns the buttons the program is to see.
uint16_t click_hold_button(click_hold* hold, uint16_t bit, bool down);
// Counts a poll of the program's; true while a release waits (the poll must not sleep then).
// *released (when given) says whether the wait ended at this poll, so that `shown` changed.
bool click_hold_poll(click_hold* hold, bool* released);
// The pointer or keyboard went elsewhere: a release outside would never arrive.
void click_hold_drop(click_hold* hold);

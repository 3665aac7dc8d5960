#include "host/core/click_hold.h"

uint16_t click_hold_button(click_hold* hold, uint16_t bit, bool down) {
    if (down) {
        hold->buttons |= bit;
        hold->shown |= bit;
        hold->release_waiting &= (uint16_t)~bit;
        hold->polls_since_press = 0;
    } else {
        hold->buttons &= (uint16_t)~bit;
        if (hold->polls_since_press < CLICK_HOLD_POLLS) {
            hold->release_waiting |= bit;
        } else {
            hold->shown &= (uint16_t)~bit;
        }
    }
    return hold->shown;
}

bool click_hold_poll(click_hold* hold, bool* released) {
    if (released) {
        *released = false;
    }
    if (!hold->release_waiting) {
        return false;
    }
    if (++hold->polls_since_press >= CLICK_HOLD_POLLS) {
        hold->shown = (uint16_t)((hold->shown & ~hold->release_waiting) | hold->buttons);
        hold->release_waiting = 0;
        if (released) {
            *released = true;
        }
    }
    return true;
}

void click_hold_drop(click_hold* hold) {
    hold->buttons = hold->shown = hold->release_waiting = 0;
}

// What tests and the monkey run read of the program beyond what its own modules share. Nothing in
// the program or the hosts includes this except the module that answers it.
#pragma once
#include <cstdint>

// What the user sees now.
enum main_loop_view_kind : int16_t {
    VIEW_CLOCK = 0,
    VIEW_CALENDAR = 1,
    VIEW_ABOUT_BOX = 2,
    VIEW_YEAR_DIALOG = 3,
    VIEW_ENDED = 4
};
int16_t main_loop_view();

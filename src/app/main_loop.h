// The main routine: start-up, the one main loop with its two views, and the exit sequence.
#pragma once
#include <cstdint>

// Powers the program and its machine on, then runs until the user leaves; every run starts as the
// first one in the process did.
void orvantilex_main();

// The main loop's state as the program starts: clock view, no dialog.
void main_loop_power_on();

// What the user sees now, for a host that says it in words (the page names its picture with it):
// the view as main_loop_view numbers it (0 clock, 1 calendar, 2 about box, 3 year dialog, 4
// ended), and in *year the year the calendar view shows (and the dialogs over it).
int16_t orvantilex_shown(int16_t* year);

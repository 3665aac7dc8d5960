// The main routine: start-up, the one main loop with its two views, and the exit sequence.
#pragma once
#include <cstdint>

// Powers the program and its machine on, then runs until the user leaves; every run starts as the
// first one in the process did.
void orvantilex_main();

// The main loop's state as the program starts: clock view, no dialog.
void main_loop_power_on();

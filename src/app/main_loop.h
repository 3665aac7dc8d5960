// The main routine: start-up, the one main loop with its two views, and the exit sequence.
#pragma once
#include <cstdint>

extern int16_t calendar_year;

// Runs until the user leaves. Its static state starts as the program starts: once per process.
void orvantilex_main();

// Inspection for tests and the monkey run: what the user sees now.
enum main_loop_view_kind : int16_t { VIEW_CLOCK = 0, VIEW_CALENDAR = 1, VIEW_ABOUT_BOX = 2, VIEW_YEAR_DIALOG = 3, VIEW_ENDED = 4 };
int16_t main_loop_view();

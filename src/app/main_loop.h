// The main routine: start-up, the one main loop with its two views, and the exit sequence.
#pragma once
#include <cstdint>

extern int16_t calendar_year;

// Runs until the user leaves. Its static state starts as the program starts: once per process.
void orvantilex_main();

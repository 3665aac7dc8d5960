// A display server that accepts the connection and then says nothing keeps the window's opening
// waiting inside calls that take no time limit (SDL's start, libwayland's round trips). While a
// display is being opened a watch runs beside it: after 2 s it says once that the display is being
// waited for, and after 10 s it says the display has not answered and ends the process with
// status 1. Nothing has been opened then that needs closing, and the stop signals stay the main
// thread's, so SIGTERM still ends the wait at once.
#pragma once

// `display` names it in the lines, as `the X display ":1"`. One watch at a time.
void answer_watch_start(const char* display);
// The display answered (or failed in some other way): the watch ends without a word.
void answer_watch_end();

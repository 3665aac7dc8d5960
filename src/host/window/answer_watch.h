// A display server that accepts the connection and then says nothing keeps the window's opening
// waiting inside calls that take no time limit (SDL's start, libwayland's round trips). While a
// display is being opened a watch runs beside it: after 2 s it says once that the display is being
// waited for, and after 10 s it says the display has not answered and ends the process with
// status 1. Nothing has been opened then that needs closing, and the stop signals stay the main
// thread's, so SIGTERM still ends the wait at once.
#pragma once
#include <pthread.h>

#include <cstdint>

// Starts the watch; `display` names it in the lines, as `the X display ":1"`. The thread reads
// only this object, which the opening owns.
class answer_watch {
public:
    explicit answer_watch(const char* display);
    answer_watch(const answer_watch&) = delete;
    answer_watch& operator=(const answer_watch&) = delete;
    ~answer_watch() { end(); }

    // The display answered (or failed in some other way): the watch ends without a word.
    void end();

private:
    static void* watch(void* self);

    pthread_t watcher_{};
    bool watching_ = false;
    int wake_pipe_[2] = {-1, -1};
    // Standard error as it was when the watch started: SDL's start runs with fd 2 set aside at times.
    int errors_ = -1;
    char waiting_line_[320];
    char given_up_line_[320];
    int waiting_length_ = 0;
    int given_up_length_ = 0;
    int64_t started_ms_ = 0;
};

// orvantilex: the program in a desktop window, or drawn into a screensaver's window, or one year's
// calendar page written as a PNG.
#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/main_loop.h"
#include "calendar/almanac.h"
#include "host/export_year.h"
#include "host/sdl_host.h"
#include "host/window_options.h"
#include "platform/host_interface.h"

namespace {

// SIGTERM and SIGINT end the program as closing the window does: SDL's own handler turns them into
// a quit event, and the signal wakes the wait it may be in. Should the ending itself get stuck (a
// display server that no longer answers), a timer ends the process shortly after.
constexpr long GIVE_UP_NS = 1500000000;
struct sigaction sdl_stop = {};
timer_t give_up_timer;
bool give_up_timer_made = false;
volatile sig_atomic_t stopping = 0;

void give_up(int) {
    const char message[] = "orvantilex: did not end in time after a signal; ending now\n";
    ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    (void)written;
    _exit(1);
}

void on_stop_signal(int signal_number) {
    if (sdl_stop.sa_handler != SIG_DFL && sdl_stop.sa_handler != SIG_IGN && !(sdl_stop.sa_flags & SA_SIGINFO)) {
        sdl_stop.sa_handler(signal_number);
    }
    // SDL's handler puts itself back with signal(); this one stays in charge.
    struct sigaction self = {};
    self.sa_handler = on_stop_signal;
    sigemptyset(&self.sa_mask);
    sigaction(signal_number, &self, nullptr);
    if (!stopping && give_up_timer_made) {
        itimerspec later = {};
        later.it_value.tv_sec = GIVE_UP_NS / 1000000000;
        later.it_value.tv_nsec = GIVE_UP_NS % 1000000000;
        timer_settime(give_up_timer, 0, &later, nullptr);
    }
    stopping = 1;
    input_stop_asked = 1;
}

// After SDL_Init, so that SDL's handler is the one passed on to.
void handle_stop_signals() {
    struct sigaction alarm_action = {};
    alarm_action.sa_handler = give_up;
    sigemptyset(&alarm_action.sa_mask);
    sigaction(SIGALRM, &alarm_action, nullptr);
    sigevent notify = {};
    notify.sigev_notify = SIGEV_SIGNAL;
    notify.sigev_signo = SIGALRM;
    give_up_timer_made = timer_create(CLOCK_MONOTONIC, &notify, &give_up_timer) == 0;

    sigaction(SIGTERM, nullptr, &sdl_stop);
    for (int signal_number : {SIGTERM, SIGINT}) {
        struct sigaction previous = {};
        sigaction(signal_number, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN) {
            continue;  // ignored by whoever started us (nohup, a background job): left so
        }
        struct sigaction self = {};
        self.sa_handler = on_stop_signal;
        sigemptyset(&self.sa_mask);
        sigaction(signal_number, &self, nullptr);
    }
}

int run_window(const sdl_host_options& options) {
    audio_configure(options);
    input_configure(options);
    if (!sdl_host_open(options)) {
        return 1;
    }
    handle_stop_signals();
    platform_use_host(sdl_host());
    int status = 0;
    try {
        orvantilex_main();
    } catch (const host_stop& stop) {
        status = stop.status;  // the window was closed, or a signal came
    }
    platform_use_host(nullptr);
    if (!audio_close()) {
        // The sound output is stuck in its driver; SDL's clean-up would wait for it for ever.
        window_close();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(status);
    }
    sdl_host_close();
    return status;
}

// The export says what went wrong in lines of its own; they go out under the program's name.
int export_year(const window_command& command) {
    char* said = nullptr;
    size_t said_size = 0;
    FILE* errors = open_memstream(&said, &said_size);
    int status = export_year_page(command.export_year, command.export_scale, command.export_path.c_str(),
                                  errors ? errors : stderr);
    if (errors) {
        std::fclose(errors);
        for (char* line = said; line && *line;) {
            char* end = std::strchr(line, '\n');
            size_t length = end ? (size_t)(end - line) : std::strlen(line);
            std::fprintf(stderr, "orvantilex: %.*s\n", (int)length, line);
            line += length + (end ? 1 : 0);
        }
        std::free(said);
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    window_command command = parse_window_command(argc, argv, std::getenv("XSCREENSAVER_WINDOW"));
    // Before the program starts: the mode is read, never changed, while it runs.
    almanac_enable(command.almanac);
    switch (command.action) {
    case window_action::help:
        print_window_usage(stdout);
        return 0;
    case window_action::version:
        print_window_version(stdout);
        return 0;
    case window_action::error:
        std::fprintf(stderr, "orvantilex: %s\n", command.error.c_str());
        if (command.usage_too) {
            print_window_usage(stderr);
        }
        return 2;
    case window_action::export_year:
        return export_year(command);
    case window_action::run:
        break;
    }
    return run_window(command.options);
}

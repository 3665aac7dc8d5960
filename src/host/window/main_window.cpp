// orvantilex: the program in a desktop window, or drawn into a screensaver's window, or one year's
// calendar page written as a PNG.
#include <SDL.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/main_loop.h"
#include "calendar/almanac.h"
#include "host/common/almanac_out.h"
#include "host/common/command_line.h"
#include "host/common/export_year.h"
#include "host/common/window_command.h"
#include "host/window/window_host.h"
#include "render/daylight.h"
#include "platform/host_interface.h"

namespace {

const char PROGRAM[] = "orvantilex";

// SIGTERM and SIGINT end the program as closing the window does, from the first moment: until
// the host is open (SDL_Init may wait for a display server that accepts the connection and never
// answers) there is nothing to close, so the process ends at once; after that the next take of
// events ends the program, and should the ending itself get stuck (a display server that no longer
// answers), the process's interval timer ends it shortly after. SDL is told to leave the signals
// to us: its handler would only ask for the same ending, and it is installed before the display is
// opened. Which of the two it is is the handler installed, and the one flag the handlers share is
// the host's input_stop_asked, so no other state is the handlers' own.
constexpr long GIVE_UP_US = 1500000;

void give_up(int) {
    const char message[] = "orvantilex: did not end in time after a signal; ending now\n";
    ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    (void)written;
    _exit(1);
}

void stop_before_host(int) {
    _exit(0);
}

void stop_with_host(int) {
    if (!input_stop_asked) {
        itimerval later = {};
        later.it_value.tv_sec = GIVE_UP_US / 1000000;
        later.it_value.tv_usec = GIVE_UP_US % 1000000;
        setitimer(ITIMER_REAL, &later, nullptr);
    }
    input_stop_asked = 1;
}

// Before anything opens, with stop_before_host; once the host is up, with stop_with_host. A stop
// signal ignored by whoever started us (nohup, a background job) is left so.
void handle_stop_signals(void (*handler)(int)) {
    for (int signal_number : {SIGTERM, SIGINT}) {
        struct sigaction previous = {};
        sigaction(signal_number, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction self = {};
        self.sa_handler = handler;
        sigemptyset(&self.sa_mask);
        sigaction(signal_number, &self, nullptr);
    }
}

void prepare_stop_signals() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction alarm_action = {};
    alarm_action.sa_handler = give_up;
    sigemptyset(&alarm_action.sa_mask);
    sigaction(SIGALRM, &alarm_action, nullptr);
    handle_stop_signals(stop_before_host);
}

int run_window(const host_options& options) {
    prepare_stop_signals();
    audio_configure(options);
    input_configure(options);
    if (!window_host_open(options)) {
        return 1;
    }
    handle_stop_signals(stop_with_host);
    platform_use_host(window_platform_host());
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
    window_host_close();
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
    daylight_enable(command.daylight);
    switch (command.action) {
    case window_action::help:
        return command_print(PROGRAM, window_usage());
    case window_action::version:
        return command_print(PROGRAM, command_version(PROGRAM).c_str());
    case window_action::error:
        return command_wrong(PROGRAM, command.error, command.help_hint);
    case window_action::export_year:
        return export_year(command);
    case window_action::almanac_text:
        return almanac_text_command(PROGRAM, command.almanac_years.c_str(), stdout, stderr);
    case window_action::export_ics:
        return export_ics_command(PROGRAM, command.almanac_years.c_str(), command.export_path.c_str(), stderr);
    case window_action::run:
        break;
    }
    return run_window(command.options);
}

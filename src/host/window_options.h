// The window program's command line, and what its chime options mean for a tone. No SDL here, so
// the tests link it as it is.
#pragma once
#include <cstdio>
#include <string>

#include "host/sdl_host.h"

constexpr int WINDOW_MAX_SCALE = 16;

enum class window_action { run, help, version, export_year, error };

struct window_command {
    window_action action = window_action::run;
    sdl_host_options options;
    bool almanac = false;  // festivals and solar terms on the calendar page, lunar dates to 2100
    // export_year: the calendar page of this year as a PNG at this scale.
    int export_year = 0;
    int export_scale = 1;
    std::string export_path;
    // error: one line saying what was wrong, without the program's name; usage_too when the usage
    // should follow it (an option that does not exist).
    std::string error;
    bool usage_too = false;
};

// argv as main has it (getopt_long may reorder it). screensaver_window is the XSCREENSAVER_WINDOW
// variable or null; it counts only with --root, as screensaver programs take it.
window_command parse_window_command(int argc, char** argv, const char* screensaver_window);

void print_window_usage(FILE* out);
void print_window_version(FILE* out);

// Whether the tone starting at this local time belongs to a chime in the quiet hours. A chime is
// heard or not as a whole: the pips of its last seconds before a full hour belong to that hour.
bool chime_is_quiet(const sdl_host_options& options, int hour, int minute, int second);

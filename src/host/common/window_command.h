// The window program's command line, and what its chime options mean for a tone. No SDL here, so
// the tests link it as it is.
#pragma once
#include <cstdint>
#include <string>

#include "host/common/host_options.h"

constexpr int WINDOW_MAX_SCALE = 16;

enum class window_action { run, help, version, export_year, almanac_text, export_ics, error };

struct window_command {
    window_action action = window_action::run;
    host_options options;
    bool almanac = false;  // festivals and solar terms on the calendar page, lunar dates to 2200
    bool daylight = false;  // the night side on the clock's world map
    // export_year: the calendar page of this year as a PNG at this scale.
    int export_year = 0;
    int export_scale = 1;
    std::string export_path;
    // almanac_text: the year as given; export_ics: the years as given, to export_path.
    std::string almanac_years;
    // error: one line saying what was wrong, without the program's name; help_hint when the
    // pointer to --help should follow it (a word the command line does not take).
    std::string error;
    bool help_hint = false;
};

// argv as main has it (getopt_long may reorder it). screensaver_window is the XSCREENSAVER_WINDOW
// variable or null; it counts only with --root, as screensaver programs take it.
window_command parse_window_command(int argc, char** argv, const char* screensaver_window);

// The text of --help.
const char* window_usage();

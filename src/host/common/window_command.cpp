// The window program's command line: getopt_long over a fixed table, every value checked before
// anything opens, so a wrong one ends the program with one line and status 2.
#include "host/common/window_command.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/common/command_line.h"
#include "host/common/host_time.h"
#include "host/common/shot_png.h"

namespace {

enum option_id {
    OPT_HELP = 'h',
    OPT_FULLSCREEN = 256,
    OPT_WINDOW,
    OPT_SCALE,
    OPT_MUTE,
    OPT_QUIET_HOURS,
    OPT_ROOT,
    OPT_WINDOW_ID,
    OPT_CHIMES,
    OPT_EXPORT_YEAR,
    OPT_ALMANAC,
    OPT_DAYLIGHT,
    OPT_VERSION,
    OPT_DISPLAY,
    OPT_ALMANAC_TEXT,
    OPT_EXPORT_ICS,
    OPT_DRIFT,
};

const option LONG_OPTIONS[] = {
    {"help", no_argument, nullptr, OPT_HELP},
    {"version", no_argument, nullptr, OPT_VERSION},
    {"fullscreen", no_argument, nullptr, OPT_FULLSCREEN},
    {"window", no_argument, nullptr, OPT_WINDOW},
    {"scale", required_argument, nullptr, OPT_SCALE},
    {"mute", no_argument, nullptr, OPT_MUTE},
    {"quiet-hours", required_argument, nullptr, OPT_QUIET_HOURS},
    {"root", no_argument, nullptr, OPT_ROOT},
    {"window-id", required_argument, nullptr, OPT_WINDOW_ID},
    {"chimes", no_argument, nullptr, OPT_CHIMES},
    {"export-year", required_argument, nullptr, OPT_EXPORT_YEAR},
    {"almanac", no_argument, nullptr, OPT_ALMANAC},
    {"daylight", no_argument, nullptr, OPT_DAYLIGHT},
    {"display", required_argument, nullptr, OPT_DISPLAY},
    {"almanac-text", required_argument, nullptr, OPT_ALMANAC_TEXT},
    {"export-ics", required_argument, nullptr, OPT_EXPORT_ICS},
    {"drift", no_argument, nullptr, OPT_DRIFT},
    {nullptr, 0, nullptr, 0},
};

// An X11 window id as screensaver programs pass it: decimal or 0x hexadecimal, not 0.
bool read_window_id(const char* text, uint64_t* id) {
    const char* digits = text;
    int base = 10;
    const char* allowed = "0123456789";
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        digits = text + 2;
        base = 16;
        allowed = "0123456789abcdefABCDEF";
    }
    size_t length = std::strlen(digits);
    if (length == 0 || length > 16 || std::strspn(digits, allowed) != length) {
        return false;
    }
    errno = 0;
    unsigned long long value = std::strtoull(digits, nullptr, base);
    if (errno != 0 || value == 0 || value > 0xFFFFFFFFull) {  // X ids are 32 bits
        return false;
    }
    *id = value;
    return true;
}

// "HH-HH", each 0 to 24 with one or two digits; 24 is the midnight that ends a day.
bool read_quiet_hours(const char* text, int* from, int* to) {
    const char* dash = std::strchr(text, '-');
    if (!dash || dash == text || dash - text > 2) {
        return false;
    }
    char first[3] = {};
    std::memcpy(first, text, (size_t)(dash - text));
    long a = 0, b = 0;
    if (!command_number(first, 0, 24, &a) || std::strlen(dash + 1) > 2 || !command_number(dash + 1, 0, 24, &b)) {
        return false;
    }
    *from = (int)(a % 24);
    *to = (int)b;
    return *from != *to % 24 || (a == 0 && b == 24);
}

window_command failure(std::string message, bool help_hint = false) {
    window_command command;
    command.action = window_action::error;
    command.error = std::move(message);
    command.help_hint = help_hint;
    return command;
}

}  // namespace

window_command parse_window_command(int argc, char** argv, const char* screensaver_window) {
    window_command command;
    host_options& options = command.options;
    bool scale_given = false, fullscreen_given = false, export_given = false, chimes_given = false;
    bool window_options_given = false;  // anything that has no meaning for an export
    bool text_given = false, ics_given = false;
    bool help = false, version = false;
    long value = 0;

    optind = 0;  // GNU getopt: start again from the beginning, whatever a previous call left
    opterr = 0;  // the messages are ours
    for (;;) {
        int id = getopt_long(argc, argv, ":h", LONG_OPTIONS, nullptr);
        if (id == -1) {
            break;
        }
        const char* arg = optarg;
        switch (id) {
        case OPT_HELP:
            help = true;
            break;
        case OPT_VERSION:
            version = true;
            break;
        case OPT_FULLSCREEN:
            options.fullscreen = true;
            fullscreen_given = window_options_given = true;
            break;
        case OPT_WINDOW:
            options.fullscreen = false;
            window_options_given = true;
            break;
        case OPT_SCALE:
            if (!command_number(arg, 1, WINDOW_MAX_SCALE, &value)) {
                return failure("--scale: " + command_quoted(arg) + " is not a whole factor from 1 to " +
                               std::to_string(WINDOW_MAX_SCALE));
            }
            options.scale = (int)value;
            command.export_scale = (int)value;
            scale_given = true;
            break;
        case OPT_MUTE:
            options.muted = true;
            window_options_given = true;
            break;
        case OPT_QUIET_HOURS:
            if (!read_quiet_hours(arg, &options.quiet_from, &options.quiet_to)) {
                return failure("--quiet-hours: " + command_quoted(arg) +
                               " is not two different hours HH-HH from 0 to 24, such as 22-7");
            }
            window_options_given = true;
            break;
        case OPT_ROOT:
            options.root_window = true;
            window_options_given = true;
            break;
        case OPT_WINDOW_ID:
            if (!read_window_id(arg, &options.foreign_window)) {
                return failure("--window-id: " + command_quoted(arg) + " is not an X11 window id (decimal or 0x hexadecimal)");
            }
            window_options_given = true;
            break;
        case OPT_CHIMES:
            chimes_given = window_options_given = true;
            break;
        case OPT_DRIFT:
            options.drift = true;
            window_options_given = true;
            break;
        case OPT_ALMANAC:
            command.almanac = true;
            break;
        case OPT_DAYLIGHT:
            command.daylight = window_options_given = true;
            break;
        case OPT_DISPLAY:
            if (std::strcmp(arg, "x11") == 0) {
                options.display = "x11";
            } else if (std::strcmp(arg, "wayland") == 0) {
                options.display = "wayland";
            } else {
                return failure("--display: " + command_quoted(arg) + " is not x11 or wayland");
            }
            window_options_given = true;
            break;
        case OPT_ALMANAC_TEXT:
            command.almanac_years = arg;
            text_given = true;
            break;
        case OPT_EXPORT_ICS:
            command.almanac_years = arg;
            ics_given = true;
            break;
        case OPT_EXPORT_YEAR:
            if (!command_number(arg, 1, 9999, &value)) {
                return failure("--export-year: " + command_quoted(arg) + " is not a year from 1 to 9999");
            }
            command.export_year = (int)value;
            export_given = true;
            break;
        default:  // ':' or '?'
            return failure(command_refusal(id, argv, LONG_OPTIONS), true);
        }
    }
    if (help) {
        command.action = window_action::help;
        return command;
    }
    if (version) {
        command.action = window_action::version;
        return command;
    }

    int positional = argc - optind;
    if ((int)export_given + (int)text_given + (int)ics_given > 1) {
        return failure("--export-year, --almanac-text and --export-ics are one each, alone");
    }
    if (text_given || ics_given) {
        const char* option = text_given ? "--almanac-text" : "--export-ics";
        if (window_options_given || scale_given) {
            return failure(std::string(option) + " opens no window and takes no window option");
        }
        if (text_given && positional > 0) {
            return failure("unexpected argument " + command_quoted(argv[optind]), true);
        }
        if (ics_given && positional != 1) {
            return failure(positional == 0 ? "--export-ics needs the file name: --export-ics FROM[-TO] FILE"
                                           : "--export-ics writes one file, not " + std::to_string(positional));
        }
        command.action = text_given ? window_action::almanac_text : window_action::export_ics;
        if (ics_given) {
            command.export_path = argv[optind];
        }
        return command;
    }
    if (export_given) {
        if (window_options_given) {
            return failure("--export-year takes only --scale, --almanac and the file name");
        }
        if (positional != 1) {
            return failure(positional == 0 ? "--export-year needs the file name: --export-year YEAR [--scale N] FILE.png"
                                           : "--export-year writes one file, not " + std::to_string(positional));
        }
        if (command.export_scale > SHOT_MAX_SCALE) {
            return failure("--scale: '" + std::to_string(command.export_scale) +
                           "' is not a whole factor from 1 to " + std::to_string(SHOT_MAX_SCALE) + " for a year page");
        }
        command.action = window_action::export_year;
        command.export_path = argv[optind];
        return command;
    }
    if (positional > 0) {
        return failure("unexpected argument " + command_quoted(argv[optind]), true);
    }

    if (options.root_window && screensaver_window && *screensaver_window && !options.foreign_window) {
        if (!read_window_id(screensaver_window, &options.foreign_window)) {
            return failure("XSCREENSAVER_WINDOW: " + command_quoted(screensaver_window) + " is not an X11 window id");
        }
        options.root_window = false;
    }
    if (options.foreign_window) {
        options.root_window = false;  // the window named wins over the root
    }
    bool screensaver = options.root_window || options.foreign_window;
    if (screensaver && (scale_given || fullscreen_given)) {
        return failure("--scale and --fullscreen have no meaning with --root or --window-id: the picture fills the window");
    }
    options.chimes = !screensaver || chimes_given;
    return command;
}

const char* window_usage() {
    return
        "Usage: orvantilex [OPTION]...\n"
        "       orvantilex --export-year YEAR [--scale N] FILE.png\n"
        "       orvantilex --almanac-text YEAR\n"
        "       orvantilex --export-ics FROM[-TO] FILE\n"
        "A desktop clock over a world map, and a Chinese perpetual calendar.\n"
        "\n"
        "  --fullscreen         start fullscreen (F11 or Alt+Enter switches)\n"
        "  --window             start in a window (the default)\n"
        "  --scale N            first window size: N times 640 x 480 (1 to 16; the default is\n"
        "                       the largest that fits the display)\n"
        "  --mute               start with the chimes muted (Ctrl+M switches)\n"
        "  --quiet-hours HH-HH  no chimes from HH:00 to HH:00 local time, across midnight when\n"
        "                       the first is later, e.g. 22-7; the clock keeps its timing\n"
        "  --root               screensaver mode: draw into the root window, or into the window\n"
        "                       XSCREENSAVER_WINDOW names\n"
        "  --window-id ID       screensaver mode: draw into the X11 window ID\n"
        "  --chimes             sound the chimes in screensaver mode too\n"
        "  --drift              move the picture by two pixels every two minutes within the\n"
        "                       black around it, so that nothing burns in (window and\n"
        "                       screensaver mode)\n"
        "  --display x11|wayland  the display to show the window on (the default: Wayland\n"
        "                       where WAYLAND_DISPLAY is set, else X11)\n"
        "  --almanac            the calendar page shows festivals and solar terms, and lunar\n"
        "                       dates up to 2200 (also with --export-year)\n"
        "  --daylight           the clock's world map shows the night side, from the sun at\n"
        "                       the minute\n"
        "  --export-year YEAR   write the calendar page of YEAR (1 to 9999) to FILE.png, at\n"
        "                       --scale N (1 to 8, default 1), and end\n"
        "  --almanac-text YEAR  print the almanac of YEAR (1901 to 2200) as UTF-8 text: its\n"
        "                       lunar years, the solar terms to the minute in Beijing time,\n"
        "                       the festivals and the lunar months, and end\n"
        "  --export-ics FROM[-TO] FILE  write the solar terms and festivals of those years\n"
        "                       (1901 to 2200) to FILE as an iCalendar file (- for standard\n"
        "                       output), and end\n"
        "  -h, --help           show this help and end\n"
        "  --version            show the version and end\n"
        "\n"
        "Keys of the window: F11 or Alt+Enter fullscreen, Ctrl+M mute; Esc ends.\n";
}

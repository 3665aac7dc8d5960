// orvantilex-script: the program on the headless host, fed by a script, or one year page exported.
#include <fcntl.h>
#include <getopt.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "app/main_loop.h"
#include "calendar/almanac.h"
#include "host/common/almanac_out.h"
#include "host/common/command_line.h"
#include "host/common/export_year.h"
#include "host/common/shot_png.h"
#include "host/headless/headless_host.h"
#include "host/headless/script.h"
#include "render/daylight.h"

namespace {

const char PROGRAM[] = "orvantilex-script";

const char USAGE[] =
    "usage: orvantilex-script [OPTION]... SCRIPT\n"
    "       orvantilex-script --export-year YEAR [--scale N] FILE\n"
    "       orvantilex-script --almanac-text YEAR\n"
    "       orvantilex-script --export-ics FROM[-TO] FILE\n"
    "Runs the clock and calendar with no window and no sound on a virtual clock, fed by SCRIPT (a\n"
    "file, or - for standard input). Prints a line for every tone and one when the program ends.\n"
    "\n"
    "  --export-year YEAR  write the calendar page of YEAR (1 to 9999) to FILE as a PNG, as the\n"
    "                      calendar view shows it right after it is first drawn\n"
    "  --scale N           with --export-year: each pixel a block of N x N (1 to 8, default 1)\n"
    "  --almanac           the calendar page shows festivals and solar terms, and lunar dates\n"
    "                      up to 2200 (with a script or with --export-year)\n"
    "  --almanac-text YEAR print the almanac of YEAR (1901 to 2200) as UTF-8 text: its lunar\n"
    "                      years, the solar terms to the minute in Beijing time, the festivals\n"
    "                      and the lunar months\n"
    "  --export-ics FROM[-TO] FILE  write the solar terms and festivals of those years (1901\n"
    "                      to 2200) to FILE as an iCalendar file (- for standard output)\n"
    "  --daylight          the clock's world map shows the night side, from the sun at the\n"
    "                      minute; the virtual clock counts as UTC (with a script)\n"
    "  --utc-offset +HH:MM the virtual clock's offset from UTC, -14:00 to +14:00 (default\n"
    "                      +00:00), as a real machine's time zone gives it\n"
    "  -h, --help          show this help and exit\n"
    "      --version       show the version and exit\n"
    "\n"
    "Exit status: 0 when the script ran to its end or the program ended, or the page was written;\n"
    "1 when a shot, the event log, the page or the almanac could not be written; 2 when the command\n"
    "line or the script is wrong.\n";

enum option_code {
    OPT_VERSION = 256,
    OPT_EXPORT_YEAR,
    OPT_SCALE,
    OPT_ALMANAC,
    OPT_ALMANAC_TEXT,
    OPT_EXPORT_ICS,
    OPT_DAYLIGHT,
    OPT_UTC_OFFSET
};

const option OPTIONS[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, OPT_VERSION},
    {"export-year", required_argument, nullptr, OPT_EXPORT_YEAR},
    {"scale", required_argument, nullptr, OPT_SCALE},
    {"almanac", no_argument, nullptr, OPT_ALMANAC},
    {"almanac-text", required_argument, nullptr, OPT_ALMANAC_TEXT},
    {"export-ics", required_argument, nullptr, OPT_EXPORT_ICS},
    {"daylight", no_argument, nullptr, OPT_DAYLIGHT},
    {"utc-offset", required_argument, nullptr, OPT_UTC_OFFSET},
    {nullptr, 0, nullptr, 0},
};

// +HH:MM or -HH:MM, the sign always written, -14:00 to +14:00: the zones there are.
bool read_utc_offset(const char* text, int32_t* seconds) {
    if ((text[0] != '+' && text[0] != '-') || std::strlen(text) != 6 || text[3] != ':') {
        return false;
    }
    for (int i : {1, 2, 4, 5}) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    int hours = (text[1] - '0') * 10 + (text[2] - '0');
    int minutes = (text[4] - '0') * 10 + (text[5] - '0');
    if (minutes > 59 || hours * 60 + minutes > 14 * 60) {
        return false;
    }
    *seconds = (text[0] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    return true;
}

// A word the command line does not take: one line, then the pointer to --help.
int wrong(const std::string& what) {
    return command_wrong(PROGRAM, what, true);
}

// A value it does not take: the line alone.
int wrong_value(const std::string& what) {
    return command_wrong(PROGRAM, what, false);
}

// Standard streams that are closed get /dev/null, so no file opened later takes their numbers.
// Returns which were closed: bit 0 standard input, bit 1 standard output, bit 2 standard error.
int reopen_closed_streams() {
    int closed = 0;
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            closed |= 1 << fd;
            int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (null >= 0 && null != fd) {
                dup2(null, fd);
                close(null);
            }
        }
    }
    return closed;
}

int run(int argc, char** argv) {
    int closed = reopen_closed_streams();
    // Past a file size limit a write fails with a reason instead of killing the process.
    signal(SIGXFSZ, SIG_IGN);
    long year = 0, scale = 1;
    bool export_page = false, scale_given = false, daylight_given = false;
    const char* almanac_text_year = nullptr;
    const char* ics_years = nullptr;
    opterr = 0;
    int code;
    while ((code = getopt_long(argc, argv, ":h", OPTIONS, nullptr)) != -1) {
        switch (code) {
        case 'h':
            return command_print(PROGRAM, USAGE);
        case OPT_VERSION:
            return command_print(PROGRAM, command_version(PROGRAM).c_str());
        case OPT_EXPORT_YEAR:
            if (!command_number(optarg, EXPORT_FIRST_YEAR, EXPORT_LAST_YEAR, &year)) {
                return wrong_value("--export-year: " + command_quoted(optarg) + " is not a year from 1 to 9999");
            }
            export_page = true;
            break;
        case OPT_SCALE:
            if (!command_number(optarg, 1, SHOT_MAX_SCALE, &scale)) {
                return wrong_value("--scale: " + command_quoted(optarg) + " is not a whole factor from 1 to 8");
            }
            scale_given = true;
            break;
        case OPT_ALMANAC:
            almanac_enable(true);
            break;
        case OPT_ALMANAC_TEXT:
            almanac_text_year = optarg;
            break;
        case OPT_EXPORT_ICS:
            ics_years = optarg;
            break;
        case OPT_DAYLIGHT:
            daylight_enable(true);
            daylight_given = true;
            break;
        case OPT_UTC_OFFSET: {
            int32_t seconds = 0;
            if (!read_utc_offset(optarg, &seconds)) {
                return wrong_value("--utc-offset: " + command_quoted(optarg) +
                                   " is not an offset from UTC as +HH:MM or -HH:MM, -14:00 to +14:00");
            }
            headless_set_utc_offset(seconds);
            break;
        }
        default:  // ':' or '?'
            return wrong(command_refusal(code, argv, OPTIONS));
        }
    }
    if ((int)export_page + (almanac_text_year != nullptr) + (ics_years != nullptr) > 1) {
        return wrong_value("--export-year, --almanac-text and --export-ics are one each, alone");
    }
    if (almanac_text_year) {
        if (scale_given) {
            return wrong_value("--scale goes with --export-year");
        }
        if (optind < argc) {
            return wrong("unexpected argument " + command_quoted(argv[optind]));
        }
        if (closed & 2) {
            std::fprintf(stderr, "%s: standard output is closed: the almanac would be lost\n", PROGRAM);
            return 1;
        }
        return almanac_text_command(PROGRAM, almanac_text_year, stdout, stderr);
    }
    const char* what = export_page || ics_years ? "FILE" : "SCRIPT";
    if (optind == argc) {
        return wrong(std::string("missing ") + what);
    }
    if (argc - optind > 1) {
        return wrong("unexpected argument " + command_quoted(argv[optind + 1]));
    }
    if (ics_years) {
        if (scale_given) {
            return wrong_value("--scale goes with --export-year");
        }
        if ((closed & 2) && std::strcmp(argv[optind], "-") == 0) {
            std::fprintf(stderr, "%s: standard output is closed: the calendar file would be lost\n", PROGRAM);
            return 1;
        }
        return export_ics_command(PROGRAM, ics_years, argv[optind], stderr);
    }
    if (scale_given && !export_page) {
        return wrong_value("--scale goes with --export-year");
    }
    if (daylight_given && export_page) {
        return wrong_value("--daylight goes with a script: the calendar page has no map");
    }
    if (export_page && (closed & 2) && std::strcmp(argv[optind], "-") == 0) {
        std::fprintf(stderr, "%s: standard output is closed: the page would be lost\n", PROGRAM);
        return 1;
    }
    if (export_page) {
        return export_year_page((int)year, (int)scale, argv[optind], stderr);
    }
    if ((closed & 1) && std::strcmp(argv[optind], "-") == 0) {
        std::fprintf(stderr, "orvantilex-script: cannot read script '(standard input)': %s\n", std::strerror(EBADF));
        return 2;
    }
    if (closed & 2) {
        std::fprintf(stderr, "orvantilex-script: standard output is closed: the event log would be lost\n");
        return 1;
    }
    return script_run_file(argv[optind], orvantilex_main, stdout, stderr);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "orvantilex-script: out of memory\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvantilex-script: %s\n", e.what());
    }
    return 1;
}

// orvantilex-script [--almanac] SCRIPT: the program on the headless host, fed by a script.
#include <cstring>

#include "app/main_loop.h"
#include "calendar/almanac.h"
#include "host/script.h"

int main(int argc, char** argv) {
    // --almanac, first: the calendar page with festivals, solar terms and lunar dates to 2100.
    if (argc >= 2 && std::strcmp(argv[1], "--almanac") == 0) {
        almanac_enable(true);
        argv[1] = argv[0];
        return script_main(argc - 1, argv + 1, orvantilex_main);
    }
    return script_main(argc, argv, orvantilex_main);
}

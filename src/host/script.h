// Scripts for the headless host: the parser (text to timeline) and the command that reads a script
// and runs the program on it.
#pragma once
#include <cstddef>
#include <string>

#include "host/headless_host.h"

// The longest single wait a script may ask for, in seconds.
constexpr long SCRIPT_MAX_WAIT_SECONDS = 1000000;

struct script_parse_result {
    bool ok = false;
    script_timeline timeline;
    std::string error;  // "line N: reason" when not ok
};

// Any bytes at all; never reads past size.
script_parse_result parse_script(const char* text, size_t size);

// The whole command: argv[1] is the script file or "-" for standard input. Returns the process's
// exit status: 0 when the script ran to its end or the program ended, 2 when the script cannot be
// read or parsed (nothing is run), 1 when a shot could not be written.
int script_main(int argc, char** argv, void (*program)());

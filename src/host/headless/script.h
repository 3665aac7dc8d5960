// Scripts for the headless host: the parser (text to timeline), the reader that parses a stream
// line by line, and the run of a script file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "host/headless/headless_host.h"

// The longest single wait a script may ask for, in seconds.
constexpr long SCRIPT_MAX_WAIT_SECONDS = 1000000;
// What a script may hold, so that reading one can never exhaust memory: a line, the whole text,
// the actions of its timeline, and its typed texts and shot file names together.
constexpr size_t SCRIPT_MAX_LINE_BYTES = (size_t)16 << 20;
constexpr uint64_t SCRIPT_MAX_BYTES = (uint64_t)1 << 30;
constexpr size_t SCRIPT_MAX_ACTIONS = 2000000;
constexpr size_t SCRIPT_MAX_TEXT_BYTES = (size_t)32 << 20;
constexpr size_t SCRIPT_MAX_FILE_NAME_BYTES = 4095;

struct script_parse_result {
    bool ok = false;
    script_timeline timeline;
    std::string error;   // "line N: reason" when not ok
    int read_errno = 0;  // read_script: the stream could not be read (error is then empty)
};

// Any bytes at all; never reads past size.
script_parse_result parse_script(const char* text, size_t size);

// The same from a stream, holding one line at a time besides the timeline; it stops reading at the
// first line it refuses.
script_parse_result read_script(FILE* file);

// Reads the script at path ("-" for standard input), parses it and runs program on it. Returns the
// process's exit status: 0 when the script ran to its end or the program ended, 2 when the script
// cannot be read or parsed (nothing is run), 1 when a shot or an event line could not be written.
int script_run_file(const char* path, void (*program)(), FILE* events, FILE* errors);

// Runs the whole program in this process on the headless host, fed by a script as orvantilex-script
// is, and keeps its shots in memory. Every run starts from the program's power-on, so runs need no
// process of their own.
#pragma once
#include <map>
#include <string>

#include "host/headless/headless_host.h"
#include "script_harness.h"

struct program_run {
    int status = -1;   // as orvantilex-script's: 0 ran to the end or the program ended, 2 bad script
    std::string out;   // the event lines (tones, exit) orvantilex-script would print
    std::string err;   // the parser's "line N: reason" for a bad script
    std::map<std::string, shot_image> shots;  // by the name each `shot` line gives
};

// watch, when given, sees every action and poll as well (its take_shot is not used).
program_run run_program(const std::string& script_text, const headless_observer* watch = nullptr);
// The same for a timeline built by code (a start no script can name, say).
program_run run_program(const script_timeline& timeline, const headless_observer* watch = nullptr);

// The shot the script named so, as read_shot reads a file: false when the run took none by that
// name.
bool shot_of(const program_run& run, const std::string& name, shot_image* image);

// The screen now, as a shot of it would hold it.
shot_image screen_shot();

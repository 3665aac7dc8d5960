// A host for unit tests of the modal loops: it runs one scripted step every STEPPED_GAP polls, far
// more than one pass of a loop takes, and stops a loop still open well after its last step. The
// clock reads stepped_clock and moves only when a step or the test moves it.
#pragma once
#include <cstddef>
#include <functional>
#include <vector>

#include "platform/civil_date.h"
#include "platform/device_inputs.h"
#include "platform/host_interface.h"

constexpr long STEPPED_GAP = 40;
using host_step = std::function<void()>;

extern host_clock_reading stepped_clock;
extern const platform_host STEPPED_HOST;

// The clock at t hundredths after midnight of 15 June 2024.
void set_stepped_clock(long hundredths);

struct stepped_outcome {
    bool stuck;  // still running after the last step, or waiting for a key no step gives
    size_t steps_run;
};

// Runs body on STEPPED_HOST (installed by the caller) with these steps.
stepped_outcome run_stepped(std::vector<host_step> steps, const std::function<void()>& body);

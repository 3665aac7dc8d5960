// A host for unit tests of the modal loops: it runs one scripted step every STEPPED_GAP polls, far
// more than one pass of a loop takes, and stops a loop still open well after its last step. The
// clock reads stepped_clock and moves only when a step or the test moves it.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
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

// Steps: a keystroke into the BIOS buffer; the pointer moved with these buttons down; all up.
host_step key_step(uint8_t ascii, uint8_t scan);
host_step press_step(int16_t x, int16_t y, uint16_t buttons);
host_step release_step();

// The start the unit tests of program code share, as the program's own start-up begins: program
// and machine powered on, the host installed (nullptr: none), graphics entered, the mouse driver
// reset and its cursor shown.
void start_program(const platform_host* host);

// A fixture that starts the program so on STEPPED_HOST and takes the host away afterwards.
class SteppedProgram : public ::testing::Test {
protected:
    void SetUp() override { start_program(&STEPPED_HOST); }
    void TearDown() override { platform_use_host(nullptr); }
};

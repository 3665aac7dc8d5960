// The program's power-on: every module's static state under the main loop, and the machine under
// it, back to what it holds when the process starts, so that a second run in one process is a
// first run again.
#pragma once

void program_power_on();

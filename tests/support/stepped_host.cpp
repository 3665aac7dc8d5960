#include "stepped_host.h"

#include <utility>

host_clock_reading stepped_clock = {2024, 6, 15, 12, 0, 0, 0};

namespace {

std::vector<host_step> steps;
size_t steps_run = 0;
long polls = 0;

void stepped_poll() {
    ++polls;
    if (polls % STEPPED_GAP != 0) {
        return;
    }
    if (steps_run < steps.size()) {
        steps[steps_run++]();
    } else if (polls > (long)(steps.size() + 4) * STEPPED_GAP) {
        throw host_stop{2};
    }
}
void read_clock(host_clock_reading* reading) {
    *reading = stepped_clock;
}
void no_tone(uint16_t) {}
void no_tone_stop() {}
void no_wait(uint16_t) {}
void no_key() {
    throw host_stop{3};
}

}  // namespace

const platform_host STEPPED_HOST = {stepped_poll, read_clock, no_tone, no_tone_stop, no_wait, no_key};

void set_stepped_clock(long t) {
    stepped_clock = {2024, 6, 15, (uint8_t)(t / 360000), (uint8_t)(t / 6000 % 60), (uint8_t)(t / 100 % 60),
                     (uint8_t)(t % 100)};
}

stepped_outcome run_stepped(std::vector<host_step> script, const std::function<void()>& body) {
    steps = std::move(script);
    steps_run = 0;
    polls = 0;
    try {
        body();
    } catch (const host_stop&) {
        return {true, steps_run};
    }
    return {false, steps_run};
}

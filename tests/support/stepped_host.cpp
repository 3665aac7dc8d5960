#include "stepped_host.h"

#include <utility>

#include "app/main_loop.h"
#include "app/power_on.h"
#include "platform/graphics.h"
#include "render/input.h"
#include "render/screen.h"

host_clock_reading stepped_clock = {2024, 6, 15, 12, 0, 0, 0};

namespace {

std::vector<host_step> steps;
size_t steps_run = 0;
long polls = 0;

void stepped_poll(void*) {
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
void read_clock(void*, host_clock_reading* reading) {
    *reading = stepped_clock;
}
void no_tone(void*, uint16_t) {}
void no_tone_stop(void*) {}
void no_wait(void*, uint16_t) {}
void no_key(void*) {
    throw host_stop{3};
}

}  // namespace

const platform_host STEPPED_HOST = {nullptr, stepped_poll, read_clock, no_tone, no_tone_stop, no_wait, no_key};

void set_stepped_clock(long t) {
    // For example t = 4325012 gives 12:00:50.12.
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

host_step key_step(uint8_t ascii, uint8_t scan) {
    return [=] { keyboard_push(ascii, scan); };
}

host_step press_step(int16_t x, int16_t y, uint16_t buttons) {
    return [=] {
        mouse_set_position(x, y);
        mouse_set_buttons(buttons);
    };
}

host_step release_step() {
    return [] { mouse_set_buttons(0); };
}

void start_program(const platform_host* host) {
    program_power_on();
    main_loop_power_on();
    platform_use_host(host);
    int16_t driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    mouse_reset();
    mouse_show();
}

#include "host/core/pacing.h"

#include "platform/civil_date.h"

namespace {

constexpr int NEXT_STEP_HUNDREDTHS = 11;

void expect_step(pacing_state* p, int64_t at) {
    for (int i = 0; i < p->expected_count; i++) {
        if (p->expected_steps[i] == at) {
            return;
        }
    }
    if (p->expected_count == PACING_EXPECTED_STEPS) {
        for (int i = 1; i < PACING_EXPECTED_STEPS; i++) {
            p->expected_steps[i - 1] = p->expected_steps[i];
        }
        p->expected_count--;
    }
    p->expected_steps[p->expected_count++] = at;
}

void expect_step_after(pacing_state* p, int64_t now) {
    expect_step(p, civil_floor_div(now, p->hundredth) * p->hundredth + NEXT_STEP_HUNDREDTHS * p->hundredth);
}

}  // namespace

pacing_state pacing_start(int64_t hundredth, bool wait_allowed) {
    pacing_state p;
    p.hundredth = hundredth;
    p.wait_allowed = wait_allowed;
    return p;
}

void pacing_clock_read(pacing_state* p) {
    p->wait_allowed = true;
}

bool pacing_poll_waits(pacing_state* p) {
    return p->wait_allowed || ++p->polls_since_wait >= PACING_POLLS_PER_WAIT;
}

pacing_wake pacing_next_wake(pacing_state* p, int64_t now, bool changed, bool palette, bool hidden) {
    if (changed && (palette || !p->woke_on_second)) {
        expect_step_after(p, now);
    }
    int64_t second_length = 100 * p->hundredth;
    int64_t second = (civil_floor_div(now, second_length) + 1) * second_length;
    int64_t wake = second;
    int kept = 0;
    for (int i = 0; i < p->expected_count; i++) {
        if (p->expected_steps[i] > now) {
            p->expected_steps[kept++] = p->expected_steps[i];
            wake = p->expected_steps[i] < wake ? p->expected_steps[i] : wake;
        }
    }
    p->expected_count = kept;
    if (hidden) {
        wake = second;
    }
    bool second_only = wake == second;
    for (int i = 0; i < p->expected_count; i++) {
        second_only &= p->expected_steps[i] != second;
    }
    return pacing_wake{wake, second_only};
}

void pacing_woke(pacing_state* p, bool on_second) {
    p->woke_on_second = on_second;
}

void pacing_poll_done(pacing_state* p) {
    p->wait_allowed = false;
    p->polls_since_wait = 0;
}

void pacing_shown(pacing_state* p, int64_t now) {
    expect_step_after(p, now);
}

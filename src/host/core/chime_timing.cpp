#include "host/core/chime_timing.h"

namespace {

constexpr int64_t SECOND_NS = 1000000000LL;

// Rounded down, for either sign: a moment just before a sample is not yet at it.
int64_t ns_samples(int64_t ns, int rate) {
    int64_t whole = ns / SECOND_NS;
    int64_t part = ns % SECOND_NS;
    if (part < 0) {
        whole -= 1;
        part += SECOND_NS;
    }
    return whole * rate + part * rate / SECOND_NS;
}

int64_t samples_ns(int64_t samples, int rate) {
    return samples / rate * SECOND_NS + samples % rate * SECOND_NS / rate;
}

}  // namespace

int64_t tone_due_ns(int64_t at_ns, int64_t wall_us) {
    int64_t into_second = wall_us % 1000000;
    into_second += into_second < 0 ? 1000000 : 0;
    return at_ns - into_second * 1000;
}

void output_clock_callback(output_clock* clock, int64_t now, int64_t made_ns) {
    bool first = clock->count == 0;
    clock->pace[clock->next] = now - made_ns;
    clock->next = (clock->next + 1) % OUTPUT_PACE_CALLBACKS;
    clock->count += clock->count < OUTPUT_PACE_CALLBACKS ? 1 : 0;
    int64_t latest = clock->pace[0];
    for (int i = 1; i < clock->count; i++) {
        latest = clock->pace[i] > latest ? clock->pace[i] : latest;
    }
    // Earlier is the oldest callbacks leaving the window; later is a stall.
    bool held = !first && latest - clock->zero_ns <= OUTPUT_STEADY_NS;
    clock->steady = held ? clock->steady + 1 : 0;
    clock->settled = clock->settled || clock->steady >= OUTPUT_SETTLE_CALLBACKS;
    clock->zero_ns = latest;
}

bool output_clock_settled(const output_clock& clock) {
    return clock.settled;
}

tone_place chime_place(const chime_schedule& schedule, const tone_change& change, int64_t zero_ns,
                       int64_t latency_ns, int64_t first, int rate, bool settled) {
    if (change.hz == 0) {
        if (schedule.leaving_out) {
            return {true, first};
        }
        if (!schedule.sounding || schedule.last_sample < 0 || change.at_ns <= schedule.last_at_ns) {
            return {false, first};
        }
        // Whole: as long after its start as it was asked, however late the start.
        int64_t place = schedule.last_sample + ns_samples(change.at_ns - schedule.last_at_ns, rate);
        return {false, place > first ? place : first};
    }
    int64_t wanted = ns_samples(change.due_ns + latency_ns - zero_ns, rate);
    if (schedule.sounding) {
        return {false, wanted > first ? wanted : first};
    }
    if (first < wanted) {
        return {false, wanted};
    }
    bool late = samples_ns(first - wanted, rate) > TONE_START_WITHIN_NS;
    return {late || !settled, first};
}

void chime_made(chime_schedule* schedule, const tone_change& change, const tone_place& place) {
    if (place.left_out) {
        schedule->leaving_out = change.hz != 0;
        return;
    }
    schedule->leaving_out = false;
    schedule->sounding = change.hz != 0;
    schedule->last_sample = place.sample;
    schedule->last_at_ns = change.at_ns;
}

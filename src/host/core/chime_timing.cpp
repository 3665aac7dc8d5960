#include "host/core/chime_timing.h"

#include <ctime>

#include "host/common/host_time.h"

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

tone_output tone_output_open(int rate, int64_t latency_ns, bool trust_first) {
    tone_output output;
    output.rate = rate;
    output.latency_ns = latency_ns;
    output.trust_first = trust_first;
    return output;
}

int64_t tone_samples_ns(const tone_output& output, int64_t samples) {
    const int64_t second = 1000000000LL;
    return samples / output.rate * second + samples % output.rate * second / output.rate;
}

void tone_output_take(tone_output* output, const tone_change* changes, int count) {
    for (int i = 0; i < count; i++) {
        if (output->due_count == TONE_MAX_DUE) {
            output->due[0] = output->due[output->due_count - 1];  // flooded: only the latest wish counts
            output->due_count = 1;
        }
        output->due[output->due_count++] = changes[i];
    }
}

namespace {

void apply(tone_output* output, const tone_change& change) {
    output->sounding = change.hz != 0;
    if (output->sounding) {
        output->phase_step = (double)change.hz / output->rate;
    }
}

}  // namespace

// Each change lands where chime_place puts it: a start at the sample that plays latency_ns after
// its second, or not at all when the output cannot have it there (it started late, or stalled);
// a stop as far after its start as it was asked.
void tone_output_fill(tone_output* o, int64_t moment, int16_t* out, int samples, bool silenced) {
    output_clock_callback(&o->pace, moment, tone_samples_ns(*o, o->made));
    int64_t zero = o->pace.zero_ns;
    bool settled = o->trust_first || output_clock_settled(o->pace);
    double ramp_step = 1.0 / (o->rate * TONE_RAMP_MS / 1000);
    int next = 0;
    bool placed = false;
    tone_place place{};  // of due[next], once worked out
    for (int i = 0; i < samples; i++) {
        while (next < o->due_count) {
            const tone_change& change = o->due[next];
            if (!placed) {
                place = chime_place(o->schedule, change, zero, o->latency_ns, o->made + i, o->rate, settled);
                placed = true;
            }
            if (!place.left_out && o->made + i < place.sample) {
                break;
            }
            if (!place.left_out) {
                // Reached: whether it sounds is decided here, at its sample.
                place = chime_place(o->schedule, change, zero, o->latency_ns, o->made + i, o->rate, settled);
            }
            if (!place.left_out) {
                apply(o, change);
            }
            chime_made(&o->schedule, change, place);
            next++;
            placed = false;
        }
        o->gain += o->sounding && !silenced ? ramp_step : -ramp_step;
        o->gain = o->gain < 0 ? 0 : (o->gain > 1 ? 1 : o->gain);
        out[i] = (int16_t)(o->gain * TONE_LEVEL * (o->phase < 0.5 ? 1 : -1));
        o->phase += o->phase_step;
        if (o->phase >= 1) {
            o->phase -= 1;
        }
    }
    for (int i = next; i < o->due_count; i++) {
        o->due[i - next] = o->due[i];
    }
    o->due_count -= next;
    o->made += samples;
}

tone_change tone_change_asked(int64_t at_ns, int64_t wall_us, uint16_t hz, bool clock_held) {
    int64_t due = at_ns;
    if (hz != 0) {
        due = clock_held ? at_ns - 1000000000LL : tone_due_ns(at_ns, wall_us);
    }
    return tone_change{at_ns, due, hz};
}

bool chime_is_quiet(const host_options& options, int64_t seconds) {
    if (options.quiet_from < 0) {
        return false;
    }
    std::tm local;
    bool held = host_local_time(seconds, &local);  // at the clock's last moment no hour follows
    if (!held && local.tm_min == 59 && local.tm_sec >= 50) {
        host_local_time(seconds + 60 - local.tm_sec, &local);
    }
    int chime_hour = local.tm_hour;
    int from = options.quiet_from, to = options.quiet_to;
    if (from < to) {
        return chime_hour >= from && chime_hour < to;
    }
    return chime_hour >= from || chime_hour < to;
}

int chime_warm_seconds(const host_options& options, bool muted, int64_t wall_seconds) {
    if (!options.chimes || muted) {
        return 0;
    }
    std::tm local;
    host_local_time(wall_seconds, &local);
    if (local.tm_min != 59 || local.tm_sec < CHIME_FIRST_PIP_SECOND - CHIME_WARM_LEAD_S ||
        local.tm_sec >= CHIME_FIRST_PIP_SECOND) {
        return 0;
    }
    if (chime_is_quiet(options, wall_seconds + CHIME_FIRST_PIP_SECOND - local.tm_sec)) {
        return 0;
    }
    return CHIME_FIRST_PIP_SECOND - local.tm_sec + CHIME_TONES_S;
}

// Drift: a clock left on a screen for hours would burn its picture in, so with --drift the whole
// picture moves every DRIFT_PERIOD_SECONDS by DRIFT_STEP device pixels within the black around it,
// along a closed walk over a DRIFT_SIDE x DRIFT_SIDE grid of places round the centre, each place
// once a round. The place is a function of the wall clock alone, so that it is the same in every
// window of the machine and can be foretold.
#pragma once
#include <cstdint>

constexpr int DRIFT_PERIOD_SECONDS = 120;
constexpr int DRIFT_STEP = 2;   // device pixels, between neighbouring places
constexpr int DRIFT_SIDE = 6;   // places a side: offsets -5, -3, ... 5
constexpr int DRIFT_PLACES = DRIFT_SIDE * DRIFT_SIDE;

struct drift_offset {
    int dx, dy;  // device pixels from the centred place
};

// The offset at a moment, in seconds since 1970 (UTC).
drift_offset drift_at(int64_t unix_seconds);

// Milliseconds from a wall-clock moment (microseconds since 1970) to the next step, at least 1.
int drift_ms_to_next(int64_t wall_us);

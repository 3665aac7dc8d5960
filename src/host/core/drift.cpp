// The walk: along the top row, then back and forth over the other rows leaving out the first
// column, then up the first column to the start, so every step goes to a neighbouring place and
// the last place neighbours the first.
#include "host/core/drift.h"

#include "platform/civil_date.h"

namespace {

void place(int index, int* column, int* row) {
    constexpr int LAST = DRIFT_SIDE - 1;
    if (index < DRIFT_SIDE) {
        *column = index;
        *row = 0;
        return;
    }
    index -= DRIFT_SIDE;
    if (index < LAST * LAST) {
        *row = 1 + index / LAST;
        int along = index % LAST;
        *column = *row % 2 == 1 ? LAST - along : 1 + along;
        return;
    }
    index -= LAST * LAST;
    *column = 0;
    *row = LAST - index;
}

}  // namespace

drift_offset drift_at(int64_t unix_seconds) {
    int64_t step = civil_floor_div(unix_seconds, DRIFT_PERIOD_SECONDS);
    int index = (int)(step - civil_floor_div(step, DRIFT_PLACES) * DRIFT_PLACES);
    int column = 0, row = 0;
    place(index, &column, &row);
    constexpr int FIRST = -(DRIFT_SIDE - 1) * DRIFT_STEP / 2;
    return drift_offset{FIRST + column * DRIFT_STEP, FIRST + row * DRIFT_STEP};
}

int drift_ms_to_next(int64_t wall_us) {
    constexpr int64_t PERIOD_US = (int64_t)DRIFT_PERIOD_SECONDS * 1000000;
    int64_t next = (civil_floor_div(wall_us, PERIOD_US) + 1) * PERIOD_US;
    int64_t ms = (next - wall_us + 999) / 1000;
    return ms < 1 ? 1 : (int)ms;
}

// The shortest script found that still fails the same way: the shortest suffix first, then delta
// debugging over the steps, then the long waits cut. Each candidate is replayed in this process.
#pragma once
#include <chrono>

#include "monkey_references.h"
#include "monkey_watcher.h"

namespace monkey {

struct candidate {
    host_clock_reading start;
    std::vector<step> steps;
    int64_t end;  // script time of the failure, once seen
};

// The same steps at the same wall-clock times, started two seconds before the first of them.
candidate starting_late(const host_clock_reading& start, std::vector<step> steps, int64_t failed_at);

struct shrinker {
    references& refs;
    failure_kind kind;
    std::chrono::steady_clock::time_point deadline;
    int runs = 0;

    bool out_of_time() const;

    // The first candidate that still fails the same way; its end becomes the time it failed. -1
    // when none does.
    int first_failing(std::vector<candidate>& candidates);

    // Shortest suffix first (the start moved up to it), then delta debugging over the steps.
    std::string shrink(const host_clock_reading& start, std::vector<step> steps, int64_t failed_at);

    // The wait before step gap (the one before the failure when gap is the step count; every one
    // when gap is -1) cut to two seconds, the rest moved up with it.
    static candidate capped(const candidate& c, int gap);
};

}  // namespace monkey

#include "monkey_shrinker.h"

#include <algorithm>

#include "host/headless/script.h"

namespace monkey {

candidate starting_late(const host_clock_reading& start, std::vector<step> steps, int64_t failed_at) {
    // With the first step at 10 s and the failure at 30 s, lead is 8 s: the clock starts 8 s
    // later, the step comes at 2 s and the failure is expected at 22 s.
    int64_t lead = (steps.empty() ? failed_at : steps.front().at) - 2 * SECOND;
    if (lead <= 0) return {start, steps, failed_at};
    for (step& s : steps) s.at -= lead;
    return {reading_at(local_ms(start) + lead), steps, failed_at - lead};
}

bool shrinker::out_of_time() const {
     return std::chrono::steady_clock::now() > deadline;
}

int shrinker::first_failing(std::vector<candidate>& candidates) {
    for (size_t i = 0; i < candidates.size() && !out_of_time(); i++) {
        // Two seconds past the expected failure leave room for it to come a little late.
        std::string script = script_of(candidates[i].start, candidates[i].steps, candidates[i].end + 2 * SECOND);
        script_parse_result parsed = parse_script(script.data(), script.size());
        watcher replayed;
        replayed.timeline = &parsed.timeline;
        if (parsed.ok) {
            watch_run(replayed);
        }
        runs++;
        finding f = refs.first_failure(replayed);
        if (f.kind == kind) {
            candidates[i].end = f.at;
            return (int)i;
        }
    }
    return -1;
}

std::string shrinker::shrink(const host_clock_reading& start, std::vector<step> steps, int64_t failed_at) {
    std::vector<step> before;
    for (const step& s : steps) {
        if (s.at <= failed_at) before.push_back(s);
    }
    candidate best = {start, before, failed_at};
    std::vector<candidate> suffixes;
    // Lengths double and stay below the full count: ten steps try the last 0, 1, 2, 4 and 8.
    for (size_t n = 0; n < before.size(); n = n ? n * 2 : 1) {
        suffixes.push_back(starting_late(start, std::vector<step>(before.end() - (long)n, before.end()), failed_at));
    }
    int found = first_failing(suffixes);
    if (found >= 0) best = suffixes[found];
    size_t parts = 2;
    while (best.steps.size() > 0 && !out_of_time()) {
        std::vector<candidate> candidates;
        // Rounded up so that the chunks cover all steps: 10 steps in 4 parts give chunks of 3, 3,
        // 3 and 1.
        size_t size = best.steps.size(), chunk = (size + parts - 1) / parts;
        for (size_t i = 0; i < size; i += chunk) {
            std::vector<step> without(best.steps.begin(), best.steps.begin() + (long)i);
            without.insert(without.end(), best.steps.begin() + (long)std::min(size, i + chunk), best.steps.end());
            // Started late the run is shorter, but the failure may need what the clock did before.
            candidates.push_back(starting_late(best.start, without, best.end));
            if (candidates.back().end != best.end) {
                candidates.push_back({best.start, without, best.end});
            }
        }
        found = first_failing(candidates);
        if (found >= 0) {
            best = candidates[found];
            std::vector<step> kept;
            // The replay may have failed sooner, and steps after that moment cannot have caused
            // it.
            for (const step& s : best.steps) {
                if (s.at <= best.end) kept.push_back(s);
            }
            best.steps = kept;
            parts = std::max<size_t>(parts - 1, 2);
        } else if (chunk <= 1) {
            break;
        } else {
            parts = std::min(size, parts * 2);
        }
    }
    // Then the long waits: all cut to two seconds at once, or else one at a time.
    bool shorter = true;
    while (shorter && !out_of_time()) {
        std::vector<candidate> candidates = {capped(best, -1)};
        for (size_t i = 0; i <= best.steps.size(); i++) {
            candidates.push_back(capped(best, (int)i));
        }
        for (size_t i = 0; i < candidates.size(); i++) {
            // A candidate with nothing cut would fail again and be taken over and over. After
            // erasing, i steps back to stay on the next element; at 0 it wraps, and the loop's ++
            // brings it back to 0.
            if (candidates[i].end == best.end) candidates.erase(candidates.begin() + (long)i--);
        }
        found = candidates.empty() ? -1 : first_failing(candidates);
        shorter = found >= 0;
        if (shorter) best = candidates[found];
    }
    return script_of(best.start, best.steps, best.end + 2 * SECOND);
}

// Gaps are measured on the old times. With steps at 1 s and 10 s, the end at 15 s and gap -1,
// first 7 s and then 3 s are cut, giving 1 s, 3 s and 5 s.
candidate shrinker::capped(const candidate& c, int gap) {
    candidate out = c;
    int64_t cut = 0, previous = 0;
    for (size_t i = 0; i <= c.steps.size(); i++) {
        int64_t at = i < c.steps.size() ? c.steps[i].at : c.end;
        if ((gap < 0 || gap == (int)i) && at - previous > 2 * SECOND) cut += at - previous - 2 * SECOND;
        previous = at;
        if (i < c.steps.size()) out.steps[i].at = at - cut;
    }
    out.end = c.end - cut;
    return out;
}

}  // namespace monkey

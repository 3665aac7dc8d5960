// The monkey that plays: after a random pause, a random key, click, pointer move or burst fitting
// the view it is in, appended to the timeline as the run goes and kept as script lines.
#pragma once
#include <random>

#include "monkey_watcher.h"

namespace monkey {

struct player {
    script_timeline* timeline = nullptr;
    const watcher* seen = nullptr;  // where the run is: view and pointer
    std::mt19937_64 rng;
    int64_t span = 0;         // script time the monkey stays within
    std::vector<step> steps;  // what it played, as script lines

    int64_t uniform(int64_t lo, int64_t hi);
    bool chance(double p);
    template <size_t N>
    const char* pick(const char* const (&names)[N]) {
        return names[uniform(0, N - 1)];
    }

    std::string point(bool on_exit_allowed);
    std::string menu_point(int item);
    std::string about_point(int where);  // 0 face, 1 frame, 2 shadow, 3 outside
    int64_t pause();
    int64_t until_local(int64_t minute_of_hour, int64_t ms_in_minute);  // next such moment, from now

    // Appends one step of lines (each offset from the step's time) after a pause; a full hour
    // passed in the clock view gets a pointer move that stays put at hh:00:00.50, to look then.
    void append(int64_t wait, const std::vector<std::pair<int64_t, std::string>>& lines);
    void add_line(int64_t at, const std::string& line);
    std::vector<std::pair<int64_t, std::string>> click(const std::string& where, int64_t hold, const char* button = "left");
    std::vector<std::pair<int64_t, std::string>> keys(std::vector<const char*> names);

    void choose_next();
};

// A start anywhere from year 1 to 9990, half of them in the lunar table's years.
host_clock_reading random_start(std::mt19937_64& rng);

}  // namespace monkey

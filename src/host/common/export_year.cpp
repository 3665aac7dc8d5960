// The year page export: a timeline built here instead of read from a script.
#include "host/common/export_year.h"

#include <string>

#include "app/main_loop.h"
#include "host/headless/headless_host.h"
#include "host/common/shot_png.h"

namespace {

// A moment of the year far from every full hour and from the status line's ten-second steps: the
// page is shot before anything else can be drawn on it.
constexpr host_clock_reading MOMENT = {2000, 6, 15, 12, 0, 1, 0};
constexpr int64_t ENTER_AT_MS = 100;
// The key is read at the poll after it arrives and the page is drawn before the next poll.
constexpr int64_t SHOT_AT_MS = ENTER_AT_MS + 5;

struct export_shot {
    const char* path;
    int scale;
    FILE* errors;
};

void shoot_when_drawn(void* context, headless_host& host) {
    if (host.elapsed_ms() < SHOT_AT_MS) {
        return;
    }
    const export_shot* shot = static_cast<const export_shot*>(context);
    std::string why;
    if (!write_screen_shot(shot->path, shot->scale, &why, shot_dash::standard_output)) {
        std::fprintf(shot->errors, "cannot write the year page to '%s': %s\n", shot->path, why.c_str());
        throw host_stop{1};
    }
    throw host_stop{0};
}

}  // namespace

int export_year_page(int year, int scale, const char* path, FILE* errors) {
    if (year < EXPORT_FIRST_YEAR || year > EXPORT_LAST_YEAR) {
        std::fprintf(errors, "year %d is out of range (%d to %d)\n", year, EXPORT_FIRST_YEAR, EXPORT_LAST_YEAR);
        return 2;
    }
    if (scale < 1 || scale > SHOT_MAX_SCALE) {
        std::fprintf(errors, "scale %d is out of range (1 to %d)\n", scale, SHOT_MAX_SCALE);
        return 2;
    }
    script_timeline timeline;
    timeline.start = MOMENT;
    timeline.start.year = year;
    script_action enter;
    enter.at_ms = ENTER_AT_MS;
    enter.kind = script_action_kind::key;
    enter.ascii = 13;
    enter.scan = 0x1C;
    timeline.actions.push_back(enter);
    timeline.end_ms = SHOT_AT_MS + 1;  // only reached if the shot was never taken
    export_shot shot = {path, scale, errors};
    headless_observer observer;
    observer.context = &shot;
    observer.at_poll = shoot_when_drawn;
    headless_host host(timeline, nullptr, errors, &observer);
    int status = host.run(orvantilex_main);
    if (status == 0 && host.elapsed_ms() < SHOT_AT_MS) {
        std::fprintf(errors, "the program ended before the year page was drawn\n");
        return 1;
    }
    return status;
}

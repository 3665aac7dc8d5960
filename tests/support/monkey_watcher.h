// The monkey run's pieces: seeded random input over days of virtual time (the player), what must
// always hold checked at every poll and action (the watcher), fresh drawings to compare with (the
// references) and the search for the shortest script that still fails (the shrinker). Every run
// is a run of the whole program in this process.
#pragma once
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/headless/headless_host.h"
#include "screen_areas.h"
#include "script_harness.h"

namespace monkey {

constexpr int64_t SECOND = 1000, MINUTE = 60 * SECOND, HOUR = 60 * MINUTE, DAY = 24 * HOUR;
constexpr shot_rect STATUS_LINE = STATUS_LINE_AREA;
constexpr shot_rect MENU_BAR = MENU_BAR_AREA;
constexpr shot_rect ABOUT_AREA = {200, 150, 445, 306};

int64_t local_ms(const host_clock_reading& r);
std::string format_reading(const host_clock_reading& r);
host_clock_reading reading_at(int64_t ms);

// FNV-1a over the screen; on a calendar page the status line and the menu bar count as 0.
uint64_t screen_hash(const uint8_t* slots, bool page);
// The menu bar's slots, and the item under a pointer (-1 for none).
uint64_t menu_hash(const uint8_t* slots);
int item_under(int x, int y);

// One scripted step, and the script text of a list of them.
struct step {
    int64_t at;        // script time
    std::string line;  // one script command
};
std::string script_of(const host_clock_reading& start, const std::vector<step>& steps, int64_t end);

enum failure_kind { NO_FAILURE, CURSOR, YEAR_RANGE, ABOUT_RESTORE, PROGRAM_ENDED, PAGE, FACE, MENU };
const char* const KIND_NAMES[] = {"none", "cursor counter", "calendar_year", "about box restore",
                                  "program ended", "calendar page", "clock face", "menu bar"};

struct finding {
    failure_kind kind = NO_FAILURE;
    int64_t at = 0;  // script time
    std::string what;
};

struct player;

// Watches one run: the cursor counter and the year at every poll, the screen under the about box
// when it closes, and hashes of every settled page, menu bar and full-hour face to be compared
// with fresh drawings afterwards.
struct watcher {
    script_timeline* timeline = nullptr;
    headless_host* host = nullptr;  // the run's, while it runs
    // When set, asked for more at every quiet poll once the timeline is used up; otherwise a
    // fixed script is replayed.
    player* play = nullptr;
    bool keep_images = false;

    size_t applied = 0;
    uint16_t buttons = 0;
    int16_t x = 0, y = 0;
    bool quiet_before = false;
    bool page_check_due = false;
    bool menu_check_due = false;
    int quiet_polls = 0;
    int16_t view = -1;
    int64_t clock_since = 0;  // local ms when the clock view was last entered
    std::vector<uint8_t> under_about;
    bool under_about_saved = false;

    finding failed;
    std::map<std::pair<int, uint64_t>, int64_t> pages;          // (year, hash): first seen
    std::map<std::pair<std::string, uint64_t>, int64_t> faces;  // ("date hour", hash): first seen
    std::map<std::pair<int, uint64_t>, int64_t> menus;          // (item under the pointer, hash): first seen
    std::map<std::pair<std::string, uint64_t>, std::vector<uint8_t>> images;
    std::map<int16_t, int64_t> actions_in_view, ms_in_view;
    int64_t last_poll = 0;
    int64_t ran_ms = 0;  // virtual time the run lasted
    int about_checks = 0, page_checks = 0, face_checks = 0, menu_checks = 0;

    void fail(failure_kind kind, const std::string& what);
    void keep(const std::string& key, uint64_t hash);
    void save_under_about();
    void check_about_restored();
    void poll();
    void action(const script_action& a);
};

// Runs the program once in this process under the watcher; a run that ends the program is a
// finding of its own.
void watch_run(watcher& w);

}  // namespace monkey

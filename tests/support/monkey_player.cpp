#include "monkey_player.h"

#include <stdexcept>

#include "app/program_inspect.h"
#include "host/headless/script.h"
#include "platform/civil_date.h"

namespace monkey {

int64_t player::uniform(int64_t lo, int64_t hi) {
    return std::uniform_int_distribution<int64_t>(lo, hi)(rng);
}

bool player::chance(double p) {
    return std::uniform_real_distribution<double>(0, 1)(rng) < p;
}

// Draws again while the point falls in the corner x 600 to 639, y 0 to 16, unless that is allowed:
// (620, 10) is rejected, (620, 17) kept.
std::string player::point(bool on_exit_allowed) {
    int px, py;
    do {
        px = (int)uniform(0, 639);
        py = (int)uniform(0, 479);
    } while (!on_exit_allowed && px >= 600 && py <= 16);
    return std::to_string(px) + " " + std::to_string(py);
}

// Items are 36 pixels wide from x 424, the same grid item_under uses: item 2 gives x 496 to 531.
std::string player::menu_point(int item) {
    return std::to_string(424 + 36 * item + uniform(0, 35)) + " " + std::to_string(uniform(0, 14));
}

// Mostly short waits with a long tail: half are at most 300 ms, one in fifty lasts 30 minutes to 3
// hours, which puts the mean near three and a half minutes.
int64_t player::pause() {
    double r = std::uniform_real_distribution<double>(0, 1)(rng);
    if (r < 0.50) return uniform(1, 300);
    if (r < 0.75) return uniform(300, 3 * SECOND);
    if (r < 0.90) return uniform(3 * SECOND, 2 * MINUTE);
    if (r < 0.98) return uniform(2 * MINUTE, 30 * MINUTE);
    return uniform(30 * MINUTE, 3 * HOUR);
}

void player::append(int64_t wait, const std::vector<std::pair<int64_t, std::string>>& lines) {
    int64_t now = seen->host->elapsed_ms(), at = now + wait;
    if (at + lines.back().first >= span) {
        return;
    }
    if (seen->view == VIEW_CLOCK) {
        for (int64_t t = now + until_local(0, 500); t < at; t += HOUR) {
            add_line(t, "mouse " + std::to_string(seen->x) + " " + std::to_string(seen->y));
        }
    }
    for (const auto& l : lines) {
        add_line(at + l.first, l.second);
    }
    seen->host->timeline_grew();
}

// The line goes through the script parser, so what is played now is what a replay of the recorded
// text would play.
void player::add_line(int64_t at, const std::string& line) {
    script_parse_result parsed = parse_script(line.data(), line.size());
    if (!parsed.ok) {
        throw std::runtime_error("monkey made a bad line '" + line + "': " + parsed.error);
    }
    for (script_action a : parsed.timeline.actions) {
        a.at_ms += at;
        timeline->actions.push_back(a);
    }
    steps.push_back({at, line});
}

// Move and press share one time and depend on their order; the release follows hold ms later.
std::vector<std::pair<int64_t, std::string>> player::click(const std::string& where, int64_t hold, const char* button) {
    return {{0, std::string("mouse ") + where}, {0, std::string("press ") + button},
            {hold, std::string("release ") + button}};
}

// Gaps of 0 to 30 ms add up, so a burst of 24 keys spans at most 690 ms.
std::vector<std::pair<int64_t, std::string>> player::keys(std::vector<const char*> names) {
    std::vector<std::pair<int64_t, std::string>> lines;
    int64_t t = 0;
    for (const char* name : names) {
        lines.push_back({t, std::string("key ") + name});
        t += uniform(0, 30);
    }
    return lines;
}

// One draw r picks the kind of input. The bounds are cumulative: in the clock view r < 0.80 after
// r < 0.35 means 45% single keys.
void player::choose_next() {
    static const char* const CLOCK_KEYS[] = {"F1", "F2", "F3", "F10", "Left", "Right", "Up", "Down", "Home",
                                             "End", "PageUp", "PageDown", "Tab", "Backspace", "a", "7", "+", "-"};
    static const char* const STEP_KEYS[] = {"Home", "Up", "PageUp", "Left", "Right", "End", "Down", "PageDown"};
    static const char* const OTHER_KEYS[] = {"F3", "F5", "F10", "Tab", "Backspace", "x", "0", "9", "+", "#"};
    static const char* const DIALOG_EDIT[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "Backspace",
                                              "Left", "+", "-"};
    static const char* const DIALOG_OTHER[] = {"Right", "Home", "F1", "F2", "Space", "Tab", "q", "End"};
    int64_t wait = pause();
    double r = std::uniform_real_distribution<double>(0, 1)(rng);
    switch (seen->view) {
    case VIEW_CLOCK:
        if (chance(0.08)) wait = until_local(0, uniform(1, 3 * SECOND));         // across a full hour
        else if (chance(0.05)) wait = until_local(59, uniform(54 * SECOND, 59 * SECOND));  // into the pips
        if (r < 0.35) append(wait, {{0, "mouse " + point(true)}});
        else if (r < 0.80) append(wait, keys({pick(CLOCK_KEYS)}));
        else if (r < 0.88) append(wait, keys({chance(0.5) ? "Enter" : "Space"}));
        else append(wait, click(point(false), chance(0.7) ? uniform(10, 120) : uniform(120, 5 * SECOND)));
        break;
    case VIEW_CALENDAR:
        if (r < 0.22) {
            // About 70% are single keys, 24% two to nine and 6% sixteen to 24.
            std::vector<const char*> burst;
            // Now and then more than the 15 keys the type-ahead buffer holds.
            for (int64_t n = chance(0.7) ? 1 : chance(0.8) ? uniform(2, 9) : uniform(16, 24); n > 0; n--) {
                burst.push_back(pick(STEP_KEYS));
            }
            append(wait, keys(burst));
        } else if (r < 0.32) append(wait, click(menu_point((int)uniform(0, 1)), chance(0.8) ? 50 : uniform(200, 3000)));
        else if (r < 0.40) append(wait, chance(0.5) ? keys({"F1"}) : click(menu_point(4), uniform(10, 800)));
        else if (r < 0.48) append(wait, chance(0.5) ? keys({"F2"}) : click(menu_point(2), uniform(10, 800)));
        else if (r < 0.58) append(wait, chance(0.5) ? keys({chance(0.5) ? "Enter" : "Space"})
                                                 : click(menu_point(3), chance(0.5) ? 50 : uniform(500, 4000)));
        else if (r < 0.76) append(wait, {{0, "mouse " + (chance(0.5) ? menu_point((int)uniform(0, 5)) : point(true))}});
        else if (r < 0.86) append(wait, click(point(false), uniform(10, 400)));
        else append(wait, keys({pick(OTHER_KEYS)}));
        break;
    case VIEW_ABOUT_BOX:
        if (r < 0.12) append(wait, keys({chance(0.4) ? "Enter" : chance(0.5) ? "Space" : "Esc"}));
        else if (r < 0.24) append(wait, click(about_point((int)uniform(0, 1)), uniform(10, 600)));
        else if (r < 0.40) append(wait, keys({chance(0.3) ? "F1" : pick(OTHER_KEYS)}));
        else if (r < 0.60) append(wait, click(about_point((int)uniform(2, 3)), uniform(10, 600)));
        else if (r < 0.72) append(wait, click(chance(0.5) ? menu_point(5) : about_point((int)uniform(0, 3)), uniform(10, 900), "right"));
        else append(wait, {{0, "mouse " + about_point((int)uniform(0, 3))}});
        break;
    case VIEW_YEAR_DIALOG:
        if (r < 0.10) {
            // Four Backspaces come first so that a year of up to four digits is cleared before the
            // new one is typed.
            std::vector<const char*> typed = {"Backspace", "Backspace", "Backspace", "Backspace"};
            static const char* const DIGITS[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
            static const char* const BOUNDS[][4] = {{"1", "", "", ""}, {"2", "", "", ""}, {"9", "9", "9", "8"},
                                                    {"9", "9", "9", "9"}};
            if (chance(0.3)) {  // the ends of the range, where the steps stop
                for (const char* digit : BOUNDS[uniform(0, 3)]) {
                    if (*digit) typed.push_back(digit);
                }
            } else {
                for (int64_t n = uniform(1, 4); n > 0; n--) typed.push_back(pick(DIGITS));
            }
            typed.push_back("Enter");
            append(wait, keys(typed));
        } else if (r < 0.16) append(wait, keys({"Enter"}));
        else if (r < 0.22) append(wait, keys({"Esc"}));
        else if (r < 0.60) append(wait, keys({pick(DIALOG_EDIT)}));
        else if (r < 0.75) append(wait, keys({pick(DIALOG_OTHER)}));
        else if (r < 0.90) append(wait, click(chance(0.3) ? menu_point(5) : point(true), uniform(10, 900), chance(0.5) ? "left" : "right"));
        else append(wait, {{0, "mouse " + point(true)}});
        break;
    default:
        break;
    }
}

// Cases 0 to 2 stay within x 200 to 445 and y 150 to 306, the watcher's ABOUT_AREA. Frame and
// shadow are each drawn from an upright or a level strip, with even odds.
std::string player::about_point(int where) {
    switch (where) {
    case 0: return std::to_string(uniform(201, 438)) + " " + std::to_string(uniform(151, 299));
    case 1: return chance(0.5) ? std::to_string(chance(0.5) ? 200 : 439) + " " + std::to_string(uniform(150, 300))
                               : std::to_string(uniform(200, 439)) + " " + std::to_string(chance(0.5) ? 150 : 300);
    case 2: return chance(0.5) ? std::to_string(uniform(440, 445)) + " " + std::to_string(uniform(156, 306))
                               : std::to_string(uniform(206, 445)) + " " + std::to_string(uniform(301, 306));
    default: return point(true);
    }
}

int64_t player::until_local(int64_t minute_of_hour, int64_t ms_in_minute) {
    host_clock_reading r;
    seen->host->local_time(&r);
    int64_t now = local_ms(r), target = now - now % HOUR + minute_of_hour * MINUTE + ms_in_minute;
    return target > now ? target - now : target + HOUR - now;
}

host_clock_reading random_start(std::mt19937_64& rng) {
    std::uniform_int_distribution<int> coin(0, 1);
    int year = coin(rng) ? std::uniform_int_distribution<int>(1901, 2049)(rng)
                         : std::uniform_int_distribution<int>(1, 9990)(rng);
    int month = std::uniform_int_distribution<int>(1, 12)(rng);
    // Day 28 exists in every month, so no date needs checking.
    int day = std::uniform_int_distribution<int>(1, 28)(rng);
    int64_t ms = std::uniform_int_distribution<int64_t>(0, DAY - 1)(rng);
    // Rounded down to hundredths, the finest a reading holds.
    return reading_at(civil_day_number(year, month, day) * DAY + ms / 10 * 10);
}

}  // namespace monkey

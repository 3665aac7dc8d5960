// A monkey run of the whole program on the headless host: seeded random keys, clicks, pointer
// moves and waits over days of virtual time, in both views and both windows, with what must always
// hold checked after every action and at every poll. A failure prints the seed and the shortest
// script found that still shows it.
//
// ORV_MONKEY_SEED repeats a run; ORV_MONKEY_HOURS sets the virtual span (72 when unset);
// ORV_MONKEY_SHRINK_SECONDS bounds the time spent shrinking a failing script (90 when unset).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "host/headless_host.h"
#include "platform/civil_date.h"
#include "platform/device_inputs.h"
#include "platform/host_interface.h"
#include "host/script.h"
#include "platform/vga_inspect.h"
#include "script_harness.h"

namespace {

constexpr int64_t SECOND = 1000, MINUTE = 60 * SECOND, HOUR = 60 * MINUTE, DAY = 24 * HOUR;
const shot_rect STATUS_LINE = {10, 0, 220, 11};
const shot_rect MENU_BAR = {424, 0, 639, 14};
const shot_rect ABOUT_AREA = {200, 150, 445, 306};

long env_number(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

int64_t local_ms(const host_clock_reading& r) {
    return civil_day_number(r.year, r.month, r.day) * DAY + ((r.hour * 60 + r.minute) * 60 + r.second) * SECOND +
           r.hundredths * 10;
}

std::string format_reading(const host_clock_reading& r) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u.%02u", (int)r.year, r.month, r.day, r.hour,
                  r.minute, r.second, r.hundredths);
    return text;
}

host_clock_reading reading_at(int64_t ms) {
    int64_t day = ms / DAY, rest = ms % DAY;
    if (rest < 0) {
        rest += DAY;
        day--;
    }
    host_clock_reading r{};
    civil_date_of(day, &r.year, &r.month, &r.day);
    r.hour = (uint8_t)(rest / HOUR);
    r.minute = (uint8_t)(rest / MINUTE % 60);
    r.second = (uint8_t)(rest / SECOND % 60);
    r.hundredths = (uint8_t)(rest / 10 % 100);
    return r;
}

// FNV-1a over the screen, with the pixels of the left-out rectangles taken as 0.
uint64_t screen_hash(const uint8_t* slots, bool page) {
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            uint8_t v = slots[y * SCREEN_WIDTH + x];
            if (page && y <= MENU_BAR.bottom &&
                ((x >= STATUS_LINE.left && x <= STATUS_LINE.right && y <= STATUS_LINE.bottom) || x >= MENU_BAR.left)) {
                v = 0;
            }
            h = (h ^ v) * 1099511628211ull;
        }
    }
    return h;
}

// The menu bar's slots, and the item under a pointer (-1 for none).
uint64_t menu_hash(const uint8_t* slots) {
    uint64_t h = 1469598103934665603ull;
    for (int y = MENU_BAR.top; y <= MENU_BAR.bottom; y++) {
        for (int x = MENU_BAR.left; x <= MENU_BAR.right; x++) {
            h = (h ^ slots[y * SCREEN_WIDTH + x]) * 1099511628211ull;
        }
    }
    return h;
}

int item_under(int x, int y) {
    return x >= 424 && y <= 14 ? (x - 424) / 36 : -1;
}

// ---- One scripted step, and the script text of a list of them ---------------------------------

struct step {
    int64_t at;        // script time
    std::string line;  // one script command
};

std::string script_of(const host_clock_reading& start, const std::vector<step>& steps, int64_t end) {
    std::string text = "clock " + format_reading(start) + "\n";
    int64_t t = 0;
    for (const step& s : steps) {
        if (s.at > t) {
            text += "wait " + std::to_string((s.at - t) / 1000) + "." + std::to_string(1000 + (s.at - t) % 1000).substr(1) + "\n";
            t = s.at;
        }
        text += s.line + "\n";
    }
    if (end > t) {
        text += "wait " + std::to_string((end - t) / 1000) + "." + std::to_string(1000 + (end - t) % 1000).substr(1) + "\n";
    }
    return text;
}

// ---- The watcher: invariants at every poll and action, and the monkey that plays --------------

enum failure_kind { NO_FAILURE, CURSOR, YEAR_RANGE, ABOUT_RESTORE, PROGRAM_ENDED, PAGE, FACE, MENU };
const char* const KIND_NAMES[] = {"none", "cursor counter", "calendar_year", "about box restore",
                                  "program ended", "calendar page", "clock face", "menu bar"};

struct finding {
    failure_kind kind = NO_FAILURE;
    int64_t at = 0;  // script time
    std::string what;
};

struct watcher {
    script_timeline* timeline = nullptr;
    bool play = false;  // the monkey appends steps; otherwise a fixed script is replayed
    std::mt19937_64 rng;
    int64_t span = 0;
    std::vector<step> steps;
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
    int about_checks = 0, page_checks = 0, face_checks = 0, menu_checks = 0;

    void fail(failure_kind kind, const std::string& what) {
        failed = {kind, headless_elapsed_ms(), what};
        throw host_stop{3};
    }
    void keep(const std::string& key, uint64_t hash) {
        if (keep_images && images.size() < 64 && !images.count({key, hash})) {
            images[{key, hash}].assign(vga_slots(), vga_slots() + SCREEN_WIDTH * SCREEN_HEIGHT);
        }
    }
    void save_under_about() {
        const uint8_t* s = vga_slots();
        under_about.clear();
        for (int row = ABOUT_AREA.top; row <= ABOUT_AREA.bottom; row++) {
            under_about.insert(under_about.end(), s + row * SCREEN_WIDTH + ABOUT_AREA.left,
                               s + row * SCREEN_WIDTH + ABOUT_AREA.right + 1);
        }
        under_about_saved = true;
    }
    void check_about_restored() {
        about_checks++;
        const uint8_t* s = vga_slots();
        int width = ABOUT_AREA.right - ABOUT_AREA.left + 1, differ = 0;
        for (int row = ABOUT_AREA.top; row <= ABOUT_AREA.bottom; row++) {
            for (int col = 0; col < width; col++) {
                differ += s[row * SCREEN_WIDTH + ABOUT_AREA.left + col] !=
                          under_about[(size_t)(row - ABOUT_AREA.top) * width + col];
            }
        }
        if (differ) {
            fail(ABOUT_RESTORE, std::to_string(differ) + " pixels of the area differ after the box closed");
        }
    }
    void poll() {
        if (mouse_cursor_counter() != 0) {
            fail(CURSOR, "mouse cursor counter " + std::to_string(mouse_cursor_counter()) + " at a poll");
        }
        if (calendar_year < 1 || calendar_year > 9999) {
            fail(YEAR_RANGE, "calendar_year " + std::to_string(calendar_year));
        }
        int16_t now = main_loop_view();
        ms_in_view[now] += headless_elapsed_ms() - last_poll;
        last_poll = headless_elapsed_ms();
        bool pending = keyboard_waiting() > 0 || buttons != 0;
        bool quiet = !pending && quiet_before;  // an extended key's second read polls with the buffer empty
        quiet_before = !pending;
        quiet_polls = quiet ? quiet_polls + 1 : 0;
        if (now == VIEW_CLOCK && view != VIEW_CLOCK) {
            host_clock_reading r;
            headless_local_time(&r);
            clock_since = local_ms(r);
        }
        if (view == VIEW_ABOUT_BOX && now != VIEW_ABOUT_BOX && under_about_saved) {
            check_about_restored();
        }
        // Only input opens the box, and nothing draws under it between the last such poll and then.
        if (now == VIEW_CALENDAR && !quiet) {
            save_under_about();
        }
        view = now;
        if (quiet && now == VIEW_CALENDAR && page_check_due) {
            page_check_due = false;
            page_checks++;
            uint64_t h = screen_hash(vga_slots(), true);
            pages.emplace(std::make_pair((int)calendar_year, h), headless_elapsed_ms());
            keep("year " + std::to_string(calendar_year), h);
        }
        // The hover follows the pointer on passes without input; a pass takes four polls or so.
        if (quiet_polls >= 12 && now == VIEW_CALENDAR && menu_check_due) {
            menu_check_due = false;
            menu_checks++;
            menus.emplace(std::make_pair(item_under(x, y), menu_hash(vga_slots())), headless_elapsed_ms());
        }
        if (play && quiet && applied == timeline->actions.size()) {
            choose_next();
        }
    }
    void action(const script_action& a) {
        applied++;
        actions_in_view[main_loop_view()]++;
        menu_check_due = true;
        quiet_polls = 0;
        switch (a.kind) {
        case script_action_kind::button_down:
            buttons |= a.button;
            page_check_due = true;
            break;
        case script_action_kind::button_up:
            buttons &= (uint16_t)~a.button;
            page_check_due = true;
            break;
        case script_action_kind::key:
            page_check_due = true;
            break;
        case script_action_kind::mouse_move: {
            x = a.x;
            y = a.y;
            // At hh:00:00.50 the full-hour tone is sounding: the face must be as a fresh start shows it.
            host_clock_reading r;
            headless_local_time(&r);
            int64_t hour_start = local_ms(r) - 500;
            if (r.minute == 0 && r.second == 0 && r.hundredths == 50 && main_loop_view() == VIEW_CLOCK &&
                clock_since < hour_start - SECOND) {
                face_checks++;
                uint64_t h = screen_hash(vga_slots(), false);
                std::string key = format_reading(reading_at(hour_start)).substr(0, 13);
                faces.emplace(std::make_pair(key, h), headless_elapsed_ms());
                keep(key, h);
            }
            break;
        }
        default:
            break;
        }
    }

    // ---- the monkey ----
    int64_t uniform(int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }
    template <size_t N>
    const char* pick(const char* const (&names)[N]) { return names[uniform(0, N - 1)]; }

    std::string point(bool on_exit_allowed) {
        int px, py;
        do {
            px = (int)uniform(0, 639);
            py = (int)uniform(0, 479);
        } while (!on_exit_allowed && px >= 600 && py <= 16);
        return std::to_string(px) + " " + std::to_string(py);
    }
    std::string menu_point(int item) {
        return std::to_string(424 + 36 * item + uniform(0, 35)) + " " + std::to_string(uniform(0, 14));
    }
    std::string about_point(int where) {  // 0 face, 1 frame, 2 shadow, 3 outside
        switch (where) {
        case 0: return std::to_string(uniform(201, 438)) + " " + std::to_string(uniform(151, 299));
        case 1: return chance(0.5) ? std::to_string(chance(0.5) ? 200 : 439) + " " + std::to_string(uniform(150, 300))
                                   : std::to_string(uniform(200, 439)) + " " + std::to_string(chance(0.5) ? 150 : 300);
        case 2: return chance(0.5) ? std::to_string(uniform(440, 445)) + " " + std::to_string(uniform(156, 306))
                                   : std::to_string(uniform(206, 445)) + " " + std::to_string(uniform(301, 306));
        default: return point(true);
        }
    }
    int64_t pause() {
        double r = std::uniform_real_distribution<double>(0, 1)(rng);
        if (r < 0.50) return uniform(1, 300);
        if (r < 0.75) return uniform(300, 3 * SECOND);
        if (r < 0.90) return uniform(3 * SECOND, 2 * MINUTE);
        if (r < 0.98) return uniform(2 * MINUTE, 30 * MINUTE);
        return uniform(30 * MINUTE, 3 * HOUR);
    }
    int64_t until_local(int64_t minute_of_hour, int64_t ms_in_minute) {  // next such moment, from now
        host_clock_reading r;
        headless_local_time(&r);
        int64_t now = local_ms(r), target = now - now % HOUR + minute_of_hour * MINUTE + ms_in_minute;
        return target > now ? target - now : target + HOUR - now;
    }

    // Appends one step of lines (each offset from the step's time) after a pause; a full hour
    // passed in the clock view gets a pointer move that stays put at hh:00:00.50, to look then.
    void append(int64_t wait, const std::vector<std::pair<int64_t, std::string>>& lines) {
        int64_t now = headless_elapsed_ms(), at = now + wait;
        if (at + lines.back().first >= span) {
            return;
        }
        if (view == VIEW_CLOCK) {
            for (int64_t t = now + until_local(0, 500); t < at; t += HOUR) {
                add_line(t, "mouse " + std::to_string(x) + " " + std::to_string(y));
            }
        }
        for (const auto& l : lines) {
            add_line(at + l.first, l.second);
        }
        headless_timeline_grew();
    }
    void add_line(int64_t at, const std::string& line) {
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
    std::vector<std::pair<int64_t, std::string>> click(const std::string& where, int64_t hold, const char* button = "left") {
        return {{0, std::string("mouse ") + where}, {0, std::string("press ") + button},
                {hold, std::string("release ") + button}};
    }
    std::vector<std::pair<int64_t, std::string>> keys(std::vector<const char*> names) {
        std::vector<std::pair<int64_t, std::string>> lines;
        int64_t t = 0;
        for (const char* name : names) {
            lines.push_back({t, std::string("key ") + name});
            t += uniform(0, 30);
        }
        return lines;
    }

    void choose_next() {
        static const char* const CLOCK_KEYS[] = {"F1", "F2", "F3", "F10", "Left", "Right", "Up", "Down", "Home",
                                                 "End", "PageUp", "PageDown", "Tab", "Backspace", "a", "7", "+", "-"};
        static const char* const STEP_KEYS[] = {"Home", "Up", "PageUp", "Left", "Right", "End", "Down", "PageDown"};
        static const char* const OTHER_KEYS[] = {"F3", "F5", "F10", "Tab", "Backspace", "x", "0", "9", "+", "#"};
        static const char* const DIALOG_EDIT[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "Backspace",
                                                  "Left", "+", "-"};
        static const char* const DIALOG_OTHER[] = {"Right", "Home", "F1", "F2", "Space", "Tab", "q", "End"};
        int64_t wait = pause();
        double r = std::uniform_real_distribution<double>(0, 1)(rng);
        switch (view) {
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
};

void on_action(void* context, const script_action& a) {
    static_cast<watcher*>(context)->action(a);
}
void on_poll(void* context) {
    static_cast<watcher*>(context)->poll();
}

// Runs the program once under the watcher; a run that ends the program is a finding of its own.
void watch_run(watcher& w) {
    headless_observer observer;
    observer.context = &w;
    observer.after_action = on_action;
    observer.at_poll = on_poll;
    FILE* sink = std::fopen("/dev/null", "w");
    headless_run(*w.timeline, orvantilex_main, sink, sink, &observer);
    std::fclose(sink);
    if (w.failed.kind == NO_FAILURE && main_loop_view() == VIEW_ENDED) {
        w.failed = {PROGRAM_ENDED, headless_elapsed_ms(), "the program ended"};
    }
}

std::string report_of(const watcher& w) {
    std::ostringstream out;
    out << (int)w.failed.kind << " " << w.failed.at << " " << w.failed.what << "\n";
    for (const auto& p : w.pages) out << "page " << p.first.first << " " << p.first.second << " " << p.second << "\n";
    for (const auto& f : w.faces) out << "face " << f.first.first << " " << f.first.second << " " << f.second << "\n";
    for (const auto& m : w.menus) out << "menu " << m.first.first << " " << m.first.second << " " << m.second << "\n";
    return out.str();
}

void read_report(const std::string& text, watcher* w) {
    std::istringstream in(text);
    int kind;
    in >> kind >> w->failed.at;
    std::getline(in, w->failed.what);
    w->failed.kind = (failure_kind)kind;
    std::string tag;
    while (in >> tag) {
        uint64_t hash;
        int64_t at;
        if (tag == "page") {
            int year;
            in >> year >> hash >> at;
            w->pages[{year, hash}] = at;
        } else if (tag == "menu") {
            int item;
            in >> item >> hash >> at;
            w->menus[{item, hash}] = at;
        } else {
            std::string date, hour;
            in >> date >> hour >> hash >> at;
            w->faces[{date + " " + hour, hash}] = at;
        }
    }
}

// ---- Replays in fresh processes ----------------------------------------------------------------

// Forked before the program first runs in this process, it forks a fresh copy for every replay, so
// each replay starts from the program's first state.
struct replay_server {
    pid_t pid = -1;
    int requests = -1, answers = -1;
    std::string dir;
    int next_id = 0;

    void start() {
        char name[] = "/tmp/orv-monkey-XXXXXX";
        dir = mkdtemp(name) ? name : "/tmp";
        int to_server[2], from_server[2];
        if (pipe(to_server) != 0 || pipe(from_server) != 0) return;
        std::fflush(nullptr);
        pid = fork();
        if (pid == 0) {
            close(to_server[1]);
            close(from_server[0]);
            signal(SIGCHLD, SIG_IGN);
            FILE* in = fdopen(to_server[0], "r");
            int id;
            while (std::fscanf(in, "%d", &id) == 1) {
                if (fork() == 0) {
                    replay(id);
                    dprintf(from_server[1], "%d\n", id);
                    _exit(0);
                }
            }
            _exit(0);
        }
        close(to_server[0]);
        close(from_server[1]);
        requests = to_server[1];
        answers = from_server[0];
    }
    void stop() {
        if (pid > 0) {
            close(requests);
            close(answers);
            waitpid(pid, nullptr, 0);
            pid = -1;
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    }
    std::string path(int id, const char* suffix) const { return dir + "/" + std::to_string(id) + suffix; }
    void replay(int id) const {
        std::ifstream in(path(id, ".script"));
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        script_parse_result parsed = parse_script(text.data(), text.size());
        watcher w;
        w.timeline = &parsed.timeline;
        if (parsed.ok) watch_run(w);
        std::ofstream(path(id, ".report")) << report_of(w);
    }
    // Runs the scripts at once, in parallel; returns each one's watcher findings.
    std::vector<watcher> run(const std::vector<std::string>& scripts) {
        std::vector<watcher> results(scripts.size());
        int first = next_id;
        for (const std::string& s : scripts) {
            std::ofstream(path(next_id, ".script")) << s;
            dprintf(requests, "%d\n", next_id++);
        }
        char buffer[64];
        size_t done = 0;
        std::string pending;
        while (done < scripts.size()) {
            ssize_t n = read(answers, buffer, sizeof buffer);
            if (n <= 0) break;
            pending.append(buffer, (size_t)n);
            size_t eol;
            while ((eol = pending.find('\n')) != std::string::npos) {
                int id = std::atoi(pending.substr(0, eol).c_str());
                pending.erase(0, eol + 1);
                std::ifstream in(path(id, ".report"));
                std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                read_report(text, &results[id - first]);
                done++;
            }
        }
        return results;
    }
};

// ---- References: fresh drawings from orvantilex-script -----------------------------------------

struct references {
    std::map<int, uint64_t> pages;          // year: hash of its fresh full page
    std::map<std::string, uint64_t> faces;  // "date hour": hash of a fresh start at hh:00:00, at .50
    std::map<int, uint64_t> menus;          // item under the pointer (-1 none): hash of the menu bar
    std::map<int, shot_image> page_shots;
    std::map<std::string, shot_image> face_shots;

    // Every year through the year dialog in one run.
    void fetch_pages(const std::set<int>& years) {
        std::string script = "clock 2024-06-15 12:00:05\nwait 0.1\nkey Enter\nwait 0.2\n";
        std::vector<int> wanted;
        for (int y : years) {
            if (!pages.count(y)) {
                wanted.push_back(y);
                script += "key F2\nwait 0.05\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\ntype " +
                          std::to_string(y) + "\nkey Enter\nwait 0.2\nshot " + std::to_string(y) + ".png\n";
            }
        }
        if (wanted.empty()) return;
        script_run_result run = run_script(script + "wait 0.01\n", 300);
        ASSERT_EQ(run.status, 0) << run.err;
        for (int y : wanted) {
            ASSERT_TRUE(read_shot(run.dir + "/" + std::to_string(y) + ".png", &page_shots[y])) << y;
            pages[y] = screen_hash(page_shots[y].slots.data(), true);
        }
    }
    // The menu bar with the pointer off it and on each item, and off it on another year's page.
    void fetch_menus() {
        if (!menus.empty()) return;
        std::string script = "clock 2024-06-15 12:00:05\nwait 0.1\nkey Enter\nwait 0.3\nshot none.png\n";
        for (int item = 0; item < 6; item++) {
            // Each from off the bar, so a fault in going from label to label cannot creep in.
            script += "mouse " + std::to_string(424 + 36 * item + 17) + " 7\nwait 0.2\nshot " + std::to_string(item) +
                      ".png\nmouse 100 300\nwait 0.2\n";
        }
        script += "key Right\nwait 0.3\nshot off.png\nwait 0.01\n";
        script_run_result run = run_script(script, 60);
        ASSERT_EQ(run.status, 0) << run.err;
        for (int item = -1; item < 6; item++) {
            shot_image image;
            ASSERT_TRUE(read_shot(run.dir + "/" + (item < 0 ? std::string("none") : std::to_string(item)) + ".png", &image));
            menus[item] = menu_hash(image.slots.data());
        }
        shot_image off;
        ASSERT_TRUE(read_shot(run.dir + "/off.png", &off));
        ASSERT_EQ(menu_hash(off.slots.data()), menus[-1]) << "the menu bar is not the same on every page";
    }
    void fetch_face(const std::string& key) {
        if (faces.count(key)) return;
        script_run_result run = run_script("clock " + key + ":00:00\nwait 0.5\nshot face.png\nwait 0.01\n", 60);
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_TRUE(read_shot(run.dir + "/face.png", &face_shots[key])) << key;
        faces[key] = screen_hash(face_shots[key].slots.data(), false);
    }
    // The earliest failure of the findings: one of their own or a screen unlike its reference.
    finding first_failure(const watcher& w) {
        finding first = w.failed;
        std::set<int> years;
        for (const auto& p : w.pages) years.insert(p.first.first);
        fetch_pages(years);
        for (const auto& p : w.pages) {
            if (pages[p.first.first] != p.first.second && (first.kind == NO_FAILURE || p.second < first.at)) {
                first = {PAGE, p.second, "the page of year " + std::to_string(p.first.first) + " differs from a fresh drawing"};
            }
        }
        if (!w.menus.empty()) fetch_menus();
        for (const auto& m : w.menus) {
            if (menus[m.first.first] != m.first.second && (first.kind == NO_FAILURE || m.second < first.at)) {
                first = {MENU, m.second, "the menu bar with the pointer on item " + std::to_string(m.first.first) +
                                             " differs from a fresh drawing"};
            }
        }
        for (const auto& f : w.faces) {
            fetch_face(f.first.first);
            if (faces[f.first.first] != f.first.second && (first.kind == NO_FAILURE || f.second < first.at)) {
                first = {FACE, f.second, "the clock at " + f.first.first + ":00:00.50 differs from a fresh start"};
            }
        }
        return first;
    }
};

// ---- Shrinking -----------------------------------------------------------------------------------

struct candidate {
    host_clock_reading start;
    std::vector<step> steps;
    int64_t end;  // script time of the failure, once seen
};

// The same steps at the same wall-clock times, started two seconds before the first of them.
candidate starting_late(const host_clock_reading& start, std::vector<step> steps, int64_t failed_at) {
    int64_t lead = (steps.empty() ? failed_at : steps.front().at) - 2 * SECOND;
    if (lead <= 0) return {start, steps, failed_at};
    for (step& s : steps) s.at -= lead;
    return {reading_at(local_ms(start) + lead), steps, failed_at - lead};
}

struct shrinker {
    replay_server& server;
    references& refs;
    failure_kind kind;
    std::chrono::steady_clock::time_point deadline;
    int runs = 0;

    bool out_of_time() const { return std::chrono::steady_clock::now() > deadline; }

    // The first candidate that still fails the same way, run a dozen at a time; its end becomes the
    // time it failed. -1 when none does.
    int first_failing(std::vector<candidate>& candidates) {
        const size_t BATCH = 12;
        for (size_t from = 0; from < candidates.size() && !out_of_time(); from += BATCH) {
            std::vector<std::string> scripts;
            for (size_t i = from; i < std::min(candidates.size(), from + BATCH); i++) {
                scripts.push_back(script_of(candidates[i].start, candidates[i].steps, candidates[i].end + 2 * SECOND));
            }
            std::vector<watcher> found = server.run(scripts);
            runs += (int)scripts.size();
            for (size_t i = 0; i < found.size(); i++) {
                finding f = refs.first_failure(found[i]);
                if (f.kind == kind) {
                    candidates[from + i].end = f.at;
                    return (int)(from + i);
                }
            }
        }
        return -1;
    }

    // Shortest suffix first (the start moved up to it), then delta debugging over the steps.
    std::string shrink(const host_clock_reading& start, std::vector<step> steps, int64_t failed_at) {
        std::vector<step> before;
        for (const step& s : steps) {
            if (s.at <= failed_at) before.push_back(s);
        }
        candidate best = {start, before, failed_at};
        std::vector<candidate> suffixes;
        for (size_t n = 0; n < before.size(); n = n ? n * 2 : 1) {
            suffixes.push_back(starting_late(start, std::vector<step>(before.end() - (long)n, before.end()), failed_at));
        }
        int found = first_failing(suffixes);
        if (found >= 0) best = suffixes[found];
        size_t parts = 2;
        while (best.steps.size() > 0 && !out_of_time()) {
            std::vector<candidate> candidates;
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
                if (candidates[i].end == best.end) candidates.erase(candidates.begin() + (long)i--);
            }
            found = candidates.empty() ? -1 : first_failing(candidates);
            shorter = found >= 0;
            if (shorter) best = candidates[found];
        }
        return script_of(best.start, best.steps, best.end + 2 * SECOND);
    }

    // The wait before step gap (the one before the failure when gap is the step count; every one
    // when gap is -1) cut to two seconds, the rest moved up with it.
    static candidate capped(const candidate& c, int gap) {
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
};

host_clock_reading random_start(std::mt19937_64& rng) {
    std::uniform_int_distribution<int> coin(0, 1);
    int year = coin(rng) ? std::uniform_int_distribution<int>(1901, 2049)(rng)
                         : std::uniform_int_distribution<int>(1, 9990)(rng);
    int month = std::uniform_int_distribution<int>(1, 12)(rng);
    int day = std::uniform_int_distribution<int>(1, 28)(rng);
    int64_t ms = std::uniform_int_distribution<int64_t>(0, DAY - 1)(rng);
    return reading_at(civil_day_number(year, month, day) * DAY + ms / 10 * 10);
}

TEST(monkey, days_of_random_input_keep_every_invariant) {
    uint64_t seed = std::getenv("ORV_MONKEY_SEED") && *std::getenv("ORV_MONKEY_SEED")
                        ? std::strtoull(std::getenv("ORV_MONKEY_SEED"), nullptr, 10)
                        : (uint64_t)std::chrono::system_clock::now().time_since_epoch().count() % 1000000007ull;
    int64_t hours = env_number("ORV_MONKEY_HOURS", 72);
    std::printf("monkey seed %llu, %lld virtual hours (ORV_MONKEY_SEED=%llu repeats it)\n",
                (unsigned long long)seed, (long long)hours, (unsigned long long)seed);
    std::fflush(stdout);

    replay_server server;
    server.start();
    ASSERT_GT(server.pid, 0);

    script_timeline timeline;
    watcher w;
    w.rng.seed(seed);
    timeline.start = random_start(w.rng);
    timeline.end_ms = hours * HOUR;
    timeline.actions.reserve(1 << 20);
    w.timeline = &timeline;
    w.play = true;
    w.span = timeline.end_ms;
    w.keep_images = true;
    auto began = std::chrono::steady_clock::now();
    watch_run(w);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    // The log is a script that orvantilex-script runs action for action as the monkey played it.
    std::string log = script_of(timeline.start, w.steps, timeline.end_ms);
    script_parse_result logged = parse_script(log.data(), log.size());
    ASSERT_TRUE(logged.ok) << logged.error;
    EXPECT_EQ(logged.timeline.end_ms, timeline.end_ms);
    ASSERT_EQ(logged.timeline.actions.size(), timeline.actions.size());
    for (size_t i = 0; i < timeline.actions.size(); i++) {
        const script_action &a = logged.timeline.actions[i], &b = timeline.actions[i];
        ASSERT_TRUE(a.at_ms == b.at_ms && a.kind == b.kind && a.ascii == b.ascii && a.scan == b.scan && a.x == b.x &&
                    a.y == b.y && a.button == b.button)
            << "action " << i << " of the log differs from the one played";
    }

    references refs;
    finding first = refs.first_failure(w);
    std::printf("monkey: start %s, %zu steps, %.1f s real for %.1f virtual hours\n",
                format_reading(timeline.start).c_str(), w.steps.size(), seconds, headless_elapsed_ms() / (double)HOUR);
    const char* const VIEW_NAMES[] = {"clock view", "calendar view", "about box", "year dialog"};
    for (int16_t v = VIEW_CLOCK; v <= VIEW_YEAR_DIALOG; v++) {
        std::printf("  %-13s %5lld actions, %5.1f virtual hours\n", VIEW_NAMES[v], (long long)w.actions_in_view[v],
                    w.ms_in_view[v] / (double)HOUR);
    }
    std::printf("  checked: %d pages (%zu distinct), %d menu bars, %d full hours, %d about boxes closed\n",
                w.page_checks, w.pages.size(), w.menu_checks, w.face_checks, w.about_checks);

    if (first.kind != NO_FAILURE) {
        // How far the screens kept for the failing year or hour are from their references.
        std::string detail;
        for (const auto& image : w.images) {
            bool page = image.first.first.rfind("year ", 0) == 0;
            const shot_image* ref = nullptr;
            if (first.kind == PAGE && page && first.what.find(image.first.first.substr(5) + " ") != std::string::npos) {
                ref = &refs.page_shots[std::atoi(image.first.first.c_str() + 5)];
            } else if (first.kind == FACE && !page && first.what.find(image.first.first + ":") != std::string::npos) {
                ref = &refs.face_shots[image.first.first];
            }
            if (ref) {
                shot_image seen;
                seen.width = SCREEN_WIDTH;
                seen.height = SCREEN_HEIGHT;
                seen.slots = image.second;
                int n = page ? count_differences(seen, *ref, {STATUS_LINE, MENU_BAR}) : count_differences(seen, *ref);
                if (n != 0) {
                    detail += "  " + image.first.first + ": " + std::to_string(n) + " pixels differ from the reference\n";
                }
            }
        }
        shrinker s{server, refs, first.kind,
                   std::chrono::steady_clock::now() + std::chrono::seconds(env_number("ORV_MONKEY_SHRINK_SECONDS", 90))};
        std::string shortest = s.shrink(timeline.start, w.steps, first.at);
        char when[32];
        std::snprintf(when, sizeof when, "%.3f", first.at / 1000.0);
        ADD_FAILURE() << "monkey seed " << seed << ": " << KIND_NAMES[first.kind] << " at script time " << when
                      << " s: " << first.what << "\n"
                      << detail << "shortest script found (" << s.runs << " replays; orvantilex-script runs it):\n"
                      << shortest;
        server.stop();
        return;
    }
    server.stop();
    // The monkey went everywhere it should, or its checks could not have failed.
    EXPECT_GE(headless_elapsed_ms(), hours * HOUR - 1);
    EXPECT_GT(w.actions_in_view[VIEW_ABOUT_BOX], 0);
    EXPECT_GT(w.actions_in_view[VIEW_YEAR_DIALOG], 0);
    EXPECT_GT(w.about_checks, 0);
    EXPECT_GT(w.pages.size(), 0u);
    if (hours >= 24) {
        EXPECT_GT(w.faces.size(), 0u);
    }
}

}  // namespace

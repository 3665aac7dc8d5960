#include "monkey_watcher.h"

#include <cstdio>

#include "app/main_loop.h"
#include "app/program_inspect.h"
#include "clock/clock_tick.h"
#include "monkey_player.h"
#include "platform/civil_date.h"
#include "platform/device_inputs.h"
#include "platform/host_interface.h"
#include "platform/machine_inspect.h"
#include "platform/vga_inspect.h"

namespace monkey {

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

// Inverse of local_ms, down to hundredths. Division truncates toward zero, so a negative time
// needs the correction: -1000 gives day 0 and rest -1000, which becomes day -1 at 23:59:59.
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
            // The left-out areas still feed 0 into the hash, so the other pixels keep their
            // positions. The menu bar is compared through menu_hash instead.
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

// An x of 513 gives 89 / 36, item 2; the screen's last column, 639, gives 5.
int item_under(int x, int y) {
    return x >= 424 && y <= 14 ? (x - 424) / 36 : -1;
}

// The steps must be in time order; those with equal times follow one another without a wait.
std::string script_of(const host_clock_reading& start, const std::vector<step>& steps, int64_t end) {
    std::string text = "clock " + format_reading(start) + "\n";
    int64_t t = 0;
    for (const step& s : steps) {
        if (s.at > t) {
            // Adding 1000 and dropping the first digit pads to three places: 2050 ms becomes
            // 2.050, where the bare remainder would read 2.50.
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

void watcher::fail(failure_kind kind, const std::string& what) {
    failed = {kind, host->elapsed_ms(), what};
    throw host_stop{3};
}

void watcher::keep(const std::string& key, uint64_t hash) {
    // At most 64 images, one per key and hash, so memory stays bounded over a long run.
    if (keep_images && images.size() < 64 && !images.count({key, hash})) {
        images[{key, hash}].assign(vga_slots(), vga_slots() + SCREEN_WIDTH * SCREEN_HEIGHT);
    }
}

void watcher::save_under_about() {
    const uint8_t* s = vga_slots();
    under_about.clear();
    // Copies 157 rows of 246 slots; right is inclusive, hence the + 1. check_about_restored
    // indexes the copy in the same row order.
    for (int row = ABOUT_AREA.top; row <= ABOUT_AREA.bottom; row++) {
        under_about.insert(under_about.end(), s + row * SCREEN_WIDTH + ABOUT_AREA.left,
                           s + row * SCREEN_WIDTH + ABOUT_AREA.right + 1);
    }
    under_about_saved = true;
}

void watcher::check_about_restored() {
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

void watcher::poll() {
    if (mouse_cursor_counter() != 0) {
        fail(CURSOR, "mouse cursor counter " + std::to_string(mouse_cursor_counter()) + " at a poll");
    }
    if (calendar_year < 1 || calendar_year > 9999) {
        fail(YEAR_RANGE, "calendar_year " + std::to_string(calendar_year));
    }
    int16_t now = main_loop_view();
    ms_in_view[now] += host->elapsed_ms() - last_poll;
    last_poll = host->elapsed_ms();
    bool pending = keyboard_waiting() > 0 || buttons != 0;
    bool quiet = !pending && quiet_before;  // an extended key's second read polls with the buffer empty
    quiet_before = !pending;
    quiet_polls = quiet ? quiet_polls + 1 : 0;
    if (now == VIEW_CLOCK && view != VIEW_CLOCK) {
        host_clock_reading r;
        host->local_time(&r);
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
        pages.emplace(std::make_pair((int)calendar_year, h), host->elapsed_ms());
        keep("year " + std::to_string(calendar_year), h);
    }
    // The hover follows the pointer on passes without input; a pass takes four polls or so.
    if (quiet_polls >= 12 && now == VIEW_CALENDAR && menu_check_due) {
        menu_check_due = false;
        menu_checks++;
        menus.emplace(std::make_pair(item_under(x, y), menu_hash(vga_slots())), host->elapsed_ms());
    }
    if (play && quiet && applied == timeline->actions.size()) {
        play->choose_next();
    }
}

void watcher::action(const script_action& a) {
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
        host->local_time(&r);
        int64_t hour_start = local_ms(r) - 500;
        if (r.minute == 0 && r.second == 0 && r.hundredths == 50 && main_loop_view() == VIEW_CLOCK &&
            clock_since < hour_start - SECOND) {
            face_checks++;
            uint64_t h = screen_hash(vga_slots(), false);
            std::string key = format_reading(reading_at(hour_start)).substr(0, 13);
            faces.emplace(std::make_pair(key, h), host->elapsed_ms());
            keep(key, h);
        }
        break;
    }
    default:
        break;
    }
}

namespace {

void on_action(void* context, headless_host&, const script_action& a) {
    static_cast<watcher*>(context)->action(a);
}
void on_poll(void* context, headless_host&) {
    static_cast<watcher*>(context)->poll();
}

}  // namespace

void watch_run(watcher& w) {
    headless_observer observer;
    observer.context = &w;
    observer.after_action = on_action;
    observer.at_poll = on_poll;
    FILE* sink = std::fopen("/dev/null", "w");
    headless_host host(*w.timeline, sink, sink, &observer);
    w.host = &host;
    host.run(orvantilex_main);
    std::fclose(sink);
    w.ran_ms = host.elapsed_ms();
    if (w.failed.kind == NO_FAILURE && main_loop_view() == VIEW_ENDED) {
        w.failed = {PROGRAM_ENDED, host.elapsed_ms(), "the program ended"};
    }
    w.host = nullptr;
}

}  // namespace monkey

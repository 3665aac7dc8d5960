/*
 * Runs short fixed scripts, hashes the resulting shots and compares what a watcher collected with
 * them. first_failure asks for just the references a run needs; the maps keep them, so one object
 * used for many runs need not draw the same thing again. The hashes come from the same functions
 * the watcher calls, or they could not match.
 */
#include "monkey_references.h"

#include <gtest/gtest.h>

#include "program_run.h"

namespace monkey {

// One run draws all the years not yet held: for each, F2, four Backspaces to clear the field, the
// digits and Enter, then a shot named after the year.
void references::fetch_pages(const std::set<int>& years) {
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
    program_run run = run_program(script + "wait 0.01\n");
    ASSERT_EQ(run.status, 0) << run.err;
    for (int y : wanted) {
        ASSERT_TRUE(shot_of(run, std::to_string(y) + ".png", &page_shots[y])) << y;
        pages[y] = screen_hash(page_shots[y].slots.data(), true);
    }
}

void references::fetch_menus() {
    if (!menus.empty()) return;
    std::string script = "clock 2024-06-15 12:00:05\nwait 0.1\nkey Enter\nwait 0.3\nshot none.png\n";
    // The pointer stops at the middle of each item: item 2 gives 424 + 72 + 17 = 513.
    for (int item = 0; item < 6; item++) {
        // Each from off the bar, so a fault in going from label to label cannot creep in.
        script += "mouse " + std::to_string(424 + 36 * item + 17) + " 7\nwait 0.2\nshot " + std::to_string(item) +
                  ".png\nmouse 100 300\nwait 0.2\n";
    }
    // The bar is compared on a second page because the menu references are keyed by item alone,
    // without the year.
    script += "key Right\nwait 0.3\nshot off.png\nwait 0.01\n";
    program_run run = run_program(script);
    ASSERT_EQ(run.status, 0) << run.err;
    for (int item = -1; item < 6; item++) {
        shot_image image;
        ASSERT_TRUE(shot_of(run, (item < 0 ? std::string("none") : std::to_string(item)) + ".png", &image));
        menus[item] = menu_hash(image.slots.data());
    }
    shot_image off;
    ASSERT_TRUE(shot_of(run, "off.png", &off));
    ASSERT_EQ(menu_hash(off.slots.data()), menus[-1]) << "the menu bar is not the same on every page";
}

// A key such as 2024-06-15 13 starts the clock at 13:00:00, and the half-second wait brings the
// shot to the .50 at which the watcher hashed its face.
void references::fetch_face(const std::string& key) {
    if (faces.count(key)) return;
    program_run run = run_program("clock " + key + ":00:00\nwait 0.5\nshot face.png\nwait 0.01\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(shot_of(run, "face.png", &face_shots[key])) << key;
    faces[key] = screen_hash(face_shots[key].slots.data(), false);
}

finding references::first_failure(const watcher& w) {
    // Replaced only by something strictly earlier, so on a tie the watcher's own finding stands,
    // then page, menu and face in that order.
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

}  // namespace monkey

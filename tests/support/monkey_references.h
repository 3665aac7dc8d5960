// Fresh drawings for the watcher's findings: each year's page, the menu bar with the pointer on
// each item, and the clock started at each full hour the run passed.
#pragma once
#include "monkey_watcher.h"

namespace monkey {

struct references {
    std::map<int, uint64_t> pages;          // year: hash of its fresh full page
    std::map<std::string, uint64_t> faces;  // "date hour": hash of a fresh start at hh:00:00, at .50
    std::map<int, uint64_t> menus;          // item under the pointer (-1 none): hash of the menu bar
    std::map<int, shot_image> page_shots;
    std::map<std::string, shot_image> face_shots;

    // Every year through the year dialog in one run.
    void fetch_pages(const std::set<int>& years);
    // The menu bar with the pointer off it and on each item, and off it on another year's page.
    void fetch_menus();
    void fetch_face(const std::string& key);
    // The earliest failure of the findings: one of their own or a screen unlike its reference.
    finding first_failure(const watcher& w);
};

}  // namespace monkey

// A monkey run of the whole program on the headless host: seeded random keys, clicks, pointer
// moves and waits over days of virtual time, in both views and both windows, with what must always
// hold checked after every action and at every poll. A failure prints the seed and the shortest
// script found that still shows it.
//
// ORV_MONKEY_SEED repeats a run; ORV_MONKEY_HOURS sets the virtual span (72 when unset);
// ORV_MONKEY_SHRINK_SECONDS bounds the time spent shrinking a failing script (90 when unset).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/program_inspect.h"
#include "host/headless/script.h"
#include "monkey_player.h"
#include "monkey_references.h"
#include "monkey_shrinker.h"
#include "monkey_watcher.h"
#include "platform/vga_inspect.h"

namespace {

using namespace monkey;

long env_number(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

TEST(Monkey, DaysOfRandomInputKeepEveryInvariant) {
    uint64_t seed = std::getenv("ORV_MONKEY_SEED") && *std::getenv("ORV_MONKEY_SEED")
                        ? std::strtoull(std::getenv("ORV_MONKEY_SEED"), nullptr, 10)
                        : (uint64_t)std::chrono::system_clock::now().time_since_epoch().count() % 1000000007ull;
    int64_t hours = env_number("ORV_MONKEY_HOURS", 72);
    std::printf("monkey seed %llu, %lld virtual hours (ORV_MONKEY_SEED=%llu repeats it)\n",
                (unsigned long long)seed, (long long)hours, (unsigned long long)seed);
    std::fflush(stdout);

    script_timeline timeline;
    watcher w;
    player monkey_player;
    monkey_player.rng.seed(seed);
    timeline.start = random_start(monkey_player.rng);
    timeline.end_ms = hours * HOUR;
    timeline.actions.reserve(1 << 20);
    w.timeline = &timeline;
    monkey_player.timeline = &timeline;
    monkey_player.seen = &w;
    monkey_player.span = timeline.end_ms;
    w.play = &monkey_player;
    w.keep_images = true;
    auto began = std::chrono::steady_clock::now();
    watch_run(w);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    // The log is a script that orvantilex-script runs action for action as the monkey played it.
    std::string log = script_of(timeline.start, monkey_player.steps, timeline.end_ms);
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
                format_reading(timeline.start).c_str(), monkey_player.steps.size(), seconds, w.ran_ms / (double)HOUR);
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
        shrinker s{refs, first.kind,
                   std::chrono::steady_clock::now() + std::chrono::seconds(env_number("ORV_MONKEY_SHRINK_SECONDS", 90))};
        std::string shortest = s.shrink(timeline.start, monkey_player.steps, first.at);
        char when[32];
        std::snprintf(when, sizeof when, "%.3f", first.at / 1000.0);
        ADD_FAILURE() << "monkey seed " << seed << ": " << KIND_NAMES[first.kind] << " at script time " << when
                      << " s: " << first.what << "\n"
                      << detail << "shortest script found (" << s.runs << " replays; orvantilex-script runs it):\n"
                      << shortest;
        return;
    }
    // The monkey went everywhere it should, or its checks could not have failed.
    EXPECT_GE(w.ran_ms, hours * HOUR - 1);
    EXPECT_GT(w.actions_in_view[VIEW_ABOUT_BOX], 0);
    EXPECT_GT(w.actions_in_view[VIEW_YEAR_DIALOG], 0);
    EXPECT_GT(w.about_checks, 0);
    EXPECT_GT(w.pages.size(), 0u);
    if (hours >= 24) {
        EXPECT_GT(w.faces.size(), 0u);
    }
}


}  // namespace

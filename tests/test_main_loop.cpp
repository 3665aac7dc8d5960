// The main loop through the whole program, run in this process: what each view does with each key
// and click, the release wait, the view switches and the exit sequence, the mouse counter at every
// poll of a whole run, and a second run in one process that is a first run again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "host/headless/headless_host.h"
#include "platform/bios_keys.h"
#include "platform/civil_date.h"
#include "platform/device_inputs.h"
#include "platform/machine_inspect.h"
#include "platform/host_interface.h"
#include "program_run.h"
#include "screen_areas.h"
#include "script_harness.h"

namespace {

const std::string START = "clock 2024-06-15 10:00:05\n";

struct run_with_shots {
    program_run run;
    std::vector<shot_image> shots;
};

// Runs the script; every "shot N" line names its file N.png.
run_with_shots run_and_read(const std::string& script, int shot_count) {
    run_with_shots r;
    r.run = run_program(script);
    EXPECT_EQ(r.run.status, 0) << r.run.err;
    for (int i = 0; i < shot_count; i++) {
        shot_image image;
        EXPECT_TRUE(shot_of(r.run, std::to_string(i) + ".png", &image)) << "shot " << i;
        r.shots.push_back(image);
    }
    return r;
}

// The clock view has map pixels (slot 8) all over; the calendar view has none but its frames (3).
bool shows_clock(const shot_image& s) {
    return count_slot(s, 8, 0, 19, 639, 455) > 10000;
}
bool shows_calendar(const shot_image& s) {
    return count_slot(s, 8, 0, 0, 639, 479) == 0 && count_slot(s, 3, 0, 19, 639, 479) > 3000;
}

const shot_rect STATUS_LINE = STATUS_LINE_AREA;
const shot_rect MENU_BAR = MENU_BAR_AREA;

TEST(MainLoop, ClockViewIgnoresEveryKeyButEnterSpaceAndEsc) {
    std::string keys;
    for (const char* k : {"F1", "F2", "F10", "Left", "Right", "Up", "Down", "Home", "End", "PageUp",
                          "PageDown", "Tab", "Backspace", "a", "7", "+"}) {
        keys += std::string("key ") + k + "\n";
    }
    run_with_shots plain = run_and_read(START + "wait 1.5\nshot 0.png\n", 1);
    run_with_shots pressed = run_and_read(START + "wait 0.5\n" + keys + "wait 1\nshot 0.png\nkey Enter\nwait 0.3\nshot 1.png\n", 2);
    EXPECT_TRUE(shows_clock(pressed.shots[0]));
    EXPECT_EQ(count_differences(plain.shots[0], pressed.shots[0]), 0);
    // One Enter after all of them switches once: no stray byte of an extended key was taken later.
    EXPECT_TRUE(shows_calendar(pressed.shots[1]));
    EXPECT_FALSE(has_exit_line(pressed.run.out));
}

TEST(MainLoop, EnterSpaceAndLeftClickSwitchViews) {
    struct view_case {
        const char* to_calendar;
        const char* to_clock;
    };
    const view_case cases[] = {
        {"key Enter", "key Enter"},
        {"key Space", "key Space"},
        {"click left 100 300", "key Enter"},
        {"key Enter", "click left 550 5"},  // the clock item
    };
    for (const view_case& c : cases) {
        run_with_shots r = run_and_read(START + "wait 0.5\n" + c.to_calendar + "\nwait 0.5\nshot 0.png\n" + c.to_clock +
                                            "\nwait 0.5\nshot 1.png\n",
                                        2);
        EXPECT_TRUE(shows_calendar(r.shots[0])) << c.to_calendar;
        EXPECT_TRUE(shows_clock(r.shots[1])) << c.to_clock;
    }
}

TEST(MainLoop, EscRightClickAndTheExitItemEndTheProgramFromEitherView) {
    const char* cases[] = {
        "key Esc", "click right 300 300", "key Enter\nwait 0.2\nkey Esc", "key Enter\nwait 0.2\nclick right 5 400",
        "key Enter\nwait 0.2\nclick left 620 7",
    };
    for (const char* c : cases) {
        program_run run = run_program(START + "wait 0.5\n" + c + "\nwait 1\nshot after.png\n");
        EXPECT_EQ(run.status, 0) << c;
        EXPECT_TRUE(has_exit_line(run.out)) << c << "\n" << run.out;
        shot_image ignored;
        EXPECT_FALSE(shot_of(run, "after.png", &ignored)) << "lines after the exit must be ignored: " << c;
    }
}

TEST(MainLoop, ClickOutsideTheMenuBarDoesNothing) {
    run_with_shots r = run_and_read(START + "wait 0.2\nkey Enter\nwait 0.5\nmouse 5 400\nwait 0.2\nshot 0.png\n"
                                            "click left 300 300\nclick left 423 5\nclick left 500 15\nwait 0.2\nshot 1.png\n",
                                    2);
    EXPECT_EQ(count_differences(r.shots[0], r.shots[1]), 0);
    EXPECT_FALSE(has_exit_line(r.run.out));
}

// While the button that opened the calendar is held, nothing is updated: the status line's step at
// second 10 is not seen; after the release the step at second 20 is drawn.
TEST(MainLoop, HeldButtonAfterTheSwitchStopsTheStatusLineUntilRelease) {
    run_with_shots fresh = run_and_read(START + "wait 0.3\nkey Enter\nwait 0.5\nshot 0.png\n", 1);
    run_with_shots held = run_and_read(START + "wait 0.3\npress left\nwait 13\nshot 0.png\nrelease left\nwait 2\nshot 1.png\n", 2);
    EXPECT_TRUE(shows_calendar(held.shots[0]));
    EXPECT_EQ(count_differences(fresh.shots[0], held.shots[0], {MENU_BAR}), 0) << "10:00:19, still as drawn";
    EXPECT_GT(count_differences(held.shots[0], held.shots[1], {MENU_BAR}), 0) << "10:00:20, the notice";
    EXPECT_EQ(count_differences(held.shots[0], held.shots[1], {STATUS_LINE}), 0);
}

// Years are reached by the dialog; at the bounds the step keys and items do nothing.
TEST(MainLoop, StepKeysAndItemsDoNothingAtTheBounds) {
    struct bound_case {
        const char* year;
        std::vector<const char*> steps;
    };
    const bound_case cases[] = {
        {"1", {"key Home", "key Up", "key PageUp", "key Left", "click left 440 5"}},
        {"9999", {"key Right", "key End", "key Down", "key PageDown", "click left 470 5"}},
    };
    for (const bound_case& c : cases) {
        std::string script = START + "wait 0.2\nkey Enter\nwait 0.2\nmouse 5 400\nkey F2\nwait 0.2\n"
                                     "key Backspace\nkey Backspace\nkey Backspace\nkey Backspace\ntype " +
                             std::string(c.year) + "\nkey Enter\nwait 0.3\nshot 0.png\n";
        for (const char* s : c.steps) {
            script += std::string(s) + "\nwait 0.1\n";
        }
        script += "mouse 5 400\nwait 0.3\nshot 1.png\n";
        run_with_shots r = run_and_read(script, 2);
        EXPECT_TRUE(shows_calendar(r.shots[1])) << c.year;
        EXPECT_EQ(count_differences(r.shots[0], r.shots[1], {STATUS_LINE, MENU_BAR}), 0) << c.year;
    }
}

// Holding the button on "下年" steps once; a key held steps once per repeat.
TEST(MainLoop, HeldButtonOnNextYearStepsOnce) {
    run_with_shots held = run_and_read(START + "wait 0.2\nkey Enter\nwait 0.2\nmouse 470 5\npress left\nwait 2\n"
                                               "release left\nmouse 5 400\nwait 0.3\nshot 0.png\n",
                                       1);
    run_with_shots keyed = run_and_read(START + "wait 0.2\nkey Enter\nwait 0.2\nkey Right\nwait 2\nmouse 5 400\nwait 0.3\nshot 0.png\n", 1);
    run_with_shots twice = run_and_read(START + "wait 0.2\nkey Enter\nwait 0.2\nkey Right\nkey Right\nwait 2\nmouse 5 400\nwait 0.3\nshot 0.png\n", 1);
    EXPECT_EQ(count_differences(held.shots[0], keyed.shots[0], {STATUS_LINE, MENU_BAR}), 0);
    EXPECT_GT(count_differences(keyed.shots[0], twice.shots[0], {STATUS_LINE, MENU_BAR}), 0);
}

TEST(MainLoop, BackToTheClockAndAgainShowsTheCurrentYear) {
    run_with_shots r = run_and_read(START + "wait 0.2\nkey Enter\nwait 0.3\nshot 0.png\nkey Right\nkey Right\nkey End\n"
                                            "wait 0.2\nshot 1.png\nkey Enter\nwait 0.5\nkey Enter\nwait 0.3\nshot 2.png\n",
                                    3);
    EXPECT_GT(count_differences(r.shots[0], r.shots[1], {STATUS_LINE, MENU_BAR}), 0);
    EXPECT_EQ(count_differences(r.shots[0], r.shots[2], {STATUS_LINE, MENU_BAR}), 0);
}

// After "时钟" is clicked and the button stays down, the clock runs in the release wait.
TEST(MainLoop, ClockRunsWhileTheButtonThatSwitchedToItIsHeld) {
    const shot_rect DIGITAL_TIME = {295, 360, 342, 371};
    run_with_shots r = run_and_read(START + "wait 0.2\nkey Enter\nwait 0.3\nmouse 550 5\npress left\nwait 1\nshot 0.png\n"
                                            "wait 2\nshot 1.png\nrelease left\n",
                                    2);
    ASSERT_TRUE(shows_clock(r.shots[0]));
    EXPECT_GT(count_slot(r.shots[0], 4, DIGITAL_TIME.left, DIGITAL_TIME.top, DIGITAL_TIME.right, DIGITAL_TIME.bottom) +
                  count_slot(r.shots[0], 12, DIGITAL_TIME.left, DIGITAL_TIME.top, DIGITAL_TIME.right, DIGITAL_TIME.bottom),
              0);
    EXPECT_GT(count_differences(r.shots[0], r.shots[1]), 0);
}

// The label under the pointer is white again at the first idle pass after the dialog's full redraw.
TEST(MainLoop, HoverComesBackAfterTheYearDialog) {
    run_with_shots r = run_and_read(START + "wait 0.2\nkey Enter\nwait 0.2\nclick left 510 5\nwait 0.3\nkey Esc\nwait 0.3\nshot 0.png\n", 1);
    EXPECT_GT(count_slot(r.shots[0], 15, 502, 0, 525, 11), 0);
    EXPECT_EQ(count_slot(r.shots[0], 7, 502, 0, 525, 11), 0);
}

// A whole run in this process: at every poll the cursor counter is back at visible, and after the
// exit sequence it is hidden for good.
int polls_seen = 0;
int polls_hidden = 0;

void count_poll(void*, headless_host&) {
    polls_seen++;
    if (mouse_cursor_counter() != 0) {
        polls_hidden++;
    }
}

TEST(MainLoop, CursorCounterIsVisibleAtEveryPollAndHiddenAfterExit) {
    script_timeline timeline;
    timeline.start = {2024, 6, 15, 23, 59, 50, 0};
    auto key = [&](int64_t at, uint8_t ascii, uint8_t scan) {
        script_action a;
        a.at_ms = at;
        a.kind = script_action_kind::key;
        a.ascii = ascii;
        a.scan = scan;
        timeline.actions.push_back(a);
    };
    key(12000, ASCII_ENTER, SCAN_ENTER);  // calendar, after the chimes
    key(13000, 0, SCAN_F1);               // about box
    key(14000, ASCII_ENTER, SCAN_ENTER);
    key(15000, 0, SCAN_F2);  // year dialog
    key(16000, ASCII_ESC, SCAN_ESC);
    key(17000, ASCII_ESC, SCAN_ESC);  // end
    timeline.end_ms = 20000;
    headless_observer observer;
    observer.at_poll = count_poll;
    FILE* sink = std::tmpfile();
    int status = headless_run(timeline, orvantilex_main, sink, sink, &observer);
    std::fclose(sink);
    EXPECT_EQ(status, 0);
    EXPECT_GT(polls_seen, 1000);
    EXPECT_EQ(polls_hidden, 0);
    EXPECT_LT(mouse_cursor_counter(), 0);
}

}  // namespace

// The second of two runs in one process is a first run: the screens (slots and colours) and the
// tone log of a script equal those of a fresh orvantilex-script process, after a run in this
// process that left every piece of state it could away from its start (the pulse, the status
// line's step, the blink, the year, the about box open, a second view and a set clock).
TEST(MainLoop, ASecondRunInOneProcessIsAFirstRun) {
    const std::string leave_state_behind =
        "clock 2031-02-27 23:59:53\nwait 9\nkey Enter\nwait 11.3\nkey Right\nkey F2\nwait 0.4\ntype 7\nkey Enter\n"
        "wait 0.3\nmouse 470 5\nwait 0.5\nkey Enter\nwait 2\nsetclock 2040-01-01 08:00:00\nwait 1.3\nkey Enter\n"
        "wait 0.4\nkey F1\nwait 0.77\n";
    const std::string script =
        "clock 2024-06-15 10:59:50\nwait 0.35\nshot clock.png\nwait 11.2\nshot hour.png\nkey Enter\nwait 0.3\n"
        "shot page.png\nwait 8.4\nshot status.png\nkey F2\nwait 0.25\nshot dialog.png\nkey Esc\nwait 0.2\nkey F1\n"
        "wait 0.3\nshot about.png\nkey Esc\nwait 0.1\nkey Esc\nwait 0.1\n";
    const char* const names[] = {"clock", "hour", "page", "status", "dialog", "about"};

    script_run_result fresh = run_script(script, 120);
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    ASSERT_TRUE(has_exit_line(fresh.out));
    ASSERT_NE(fresh.out.find("11:00:00.00 tone 1400 Hz 700 ms"), std::string::npos) << fresh.out;

    program_run before = run_program(leave_state_behind);
    ASSERT_EQ(before.status, 0) << before.err;
    ASSERT_FALSE(has_exit_line(before.out)) << "the first run must end with the about box still open";
    for (int run_number = 2; run_number <= 3; run_number++) {
        SCOPED_TRACE("run " + std::to_string(run_number) + " in this process");
        program_run again = run_program(script);
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.out, fresh.out);
        for (const char* name : names) {
            shot_image first;
            ASSERT_TRUE(read_shot(fresh.dir + "/" + name + ".png", &first)) << name;
            ASSERT_EQ(again.shots.count(std::string(name) + ".png"), 1u) << name;
            const shot_image& second = again.shots[std::string(name) + ".png"];
            EXPECT_EQ(count_differences(first, second), 0) << name;
            EXPECT_EQ(std::memcmp(first.rgb, second.rgb, sizeof first.rgb), 0) << name << ": another palette";
        }
    }
}

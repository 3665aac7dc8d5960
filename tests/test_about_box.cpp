// The about box: what it draws, what closes it and what does not, and that the screen under it
// comes back exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/about_box.h"
#include "dialogs/status_line.h"
#include "platform/civil_date.h"
#include "platform/device_inputs.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "platform/host_interface.h"
#include "platform/machine_inspect.h"
#include "platform/vga_inspect.h"
#include "program_run.h"
#include "render/input.h"
#include "render/screen.h"
#include "render/text_font.h"
#include "render/texts.h"
#include "screen_image.h"
#include "script_harness.h"
#include "stepped_host.h"

namespace {

using step = host_step;

struct run_outcome {
    bool stuck;  // still open after the last step
    size_t steps_run;
};

// The steps run from the polls the open box makes, so a step that reads the screen sees it with
// the box still on it.
run_outcome run_about_box(std::vector<step> script) {
    stepped_outcome o = run_stepped(std::move(script), [] { show_about_box(); });
    return {o.stuck, o.steps_run};
}

using screen = std::vector<uint8_t>;

// Neighbours differ and every slot occurs, so a restore that is off by a pixel or a plane shows.
void paint_pattern() {
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            vga_put_pixel(x, y, (uint8_t)((x * 7 + y * 13 + ((x * y) >> 3)) & 15));
        }
    }
}


bool box_open() {
    // One pixel each of the face, the frame and the shadow. paint_pattern leaves 6, 12 and 13 at
    // these places, so the bare pattern cannot be taken for an open box.
    return vga_get_pixel(210, 160) == 7 && vga_get_pixel(200, 150) == 15 && vga_get_pixel(442, 303) == 0;
}

class AboutBox : public SteppedProgram {
protected:
    // The pattern is painted last, because entering graphics in the base set-up clears the screen.
    void SetUp() override {
        SteppedProgram::SetUp();
        stepped_clock = {2024, 6, 15, 12, 0, 1, 0};  // far from a status line step
        paint_pattern();
    }
};

struct close_case {
    const char* name;
    std::vector<step> event;
    bool closes;  // on the event's first step
};

TEST_F(AboutBox, WhatClosesItAndWhatDoesNot) {
    // The frame covers x 200 to 439 and y 150 to 300, both ends included, so the misses at 199,
    // 440, 149 and 301 are the nearest pixels outside it. Button value 1 is left, 2 is right and 3
    // is both. Keys with ascii 0 are told apart by their scan code alone, so a loop that mixed up
    // the two bytes would fail on 32 and 27.
    const std::vector<close_case> cases = {
        {"Enter", {key_step(13, 28)}, true},
        {"Space", {key_step(32, 57)}, true},
        {"Esc", {key_step(27, 1)}, true},
        {"left on the face", {press_step(320, 225, 1), release_step()}, true},
        {"left on the frame's top-left", {press_step(200, 150, 1), release_step()}, true},
        {"left on the frame's bottom-right", {press_step(439, 300, 1), release_step()}, true},
        {"left on the frame's left edge", {press_step(200, 225, 1), release_step()}, true},
        {"left on the frame's right edge", {press_step(439, 225, 1), release_step()}, true},
        {"left on the frame's top edge", {press_step(320, 150, 1), release_step()}, true},
        {"left on the frame's bottom edge", {press_step(320, 300, 1), release_step()}, true},
        {"both buttons on the face", {press_step(320, 225, 3), release_step()}, true},
        {"left on the shadow", {press_step(442, 303, 1), release_step()}, false},
        {"left just right of the frame", {press_step(440, 225, 1), release_step()}, false},
        {"left just below the frame", {press_step(320, 301, 1), release_step()}, false},
        {"left just left of the frame", {press_step(199, 225, 1), release_step()}, false},
        {"left just above the frame", {press_step(320, 149, 1), release_step()}, false},
        {"left on the menu bar", {press_step(585, 7, 1), release_step()}, false},
        {"right on the face", {press_step(320, 225, 2), release_step()}, false},
        {"F1 again", {key_step(0, 59)}, false},
        {"Alt+D, scan code 32 like Space's byte", {key_step(0, 32)}, false},
        {"Alt+], scan code 27 like Esc's byte", {key_step(0, 27)}, false},
        {"Backspace", {key_step(8, 14)}, false},
        {"Tab", {key_step(9, 15)}, false},
        {"a letter", {key_step('a', 30)}, false},
        {"a digit", {key_step('1', 2)}, false},
    };
    for (const close_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture does this only once for a test. Doing it again gives each case a fresh
        // pattern, clock, mouse and keyboard whatever the case before it left.
        SetUp();
        const screen before = screen_slots();
        bool open_before = false, open_after = false;
        // The script looks once before the event and once after it. A closing event ends the run
        // before the second look, so open_after means something only for the cases that must not
        // close.
        std::vector<step> script = {[&] { open_before = box_open(); }};
        script.insert(script.end(), c.event.begin(), c.event.end());
        script.push_back([&] { open_after = box_open(); });
        // Ends a box that rightly stayed open, and shows that it still answers after the input it
        // ignored.
        script.push_back(key_step(27, 1));
        run_outcome outcome = run_about_box(script);
        EXPECT_FALSE(outcome.stuck);
        EXPECT_TRUE(open_before);
        if (c.closes) {
            // The first look and the event's first step make 2. A click therefore has to close the
            // box on the press, before the release step is reached.
            EXPECT_EQ(outcome.steps_run, 2u) << "closed at the wrong moment";
        } else {
            // Here the script must be used up: 4 steps for a key, 5 for a click with its release.
            EXPECT_EQ(outcome.steps_run, script.size());
            EXPECT_TRUE(open_after);
        }
        EXPECT_EQ(slot_differences(screen_slots(), before), 0);
        // start_program leaves the counter at 0 with the cursor shown, so another value would mean
        // a hide and a show that do not match.
        EXPECT_EQ(mouse_cursor_counter(), 0);
    }
}

TEST_F(AboutBox, DrawsFaceShadowFrameSeparatorAndTexts) {
    // Each text as it looks in black on the face, drawn beforehand where the box will put it.
    struct text_look {
        int x, y;
        const char* text;
        screen pixels;
    };
    std::vector<text_look> looks = {{292, 170, STUDIO_TEXT, {}}, {292, 190, TITLE_TEXT, {}},
                                    {292, 219, AUTHOR_TEXT, {}}, {224, 256, EMAIL_TEXT, {}},
                                    {224, 274, PHONE_TEXT, {}}};
    auto text_pixels = [](const text_look& look, const screen& s) {
        screen pixels;
        for (int y = look.y; y <= look.y + 11; y++) {
            for (int x = look.x; x < look.x + 6 * (int)std::strlen(look.text); x++) {
                pixels.push_back(slot_at(s, x, y));
            }
        }
        return pixels;
    };
    for (text_look& look : looks) {
        // The strip is filled with the face's colour first, so that the gaps in and between the
        // letters look as they will on the box. A character cell is 6 wide and 12 high: ten
        // characters at x 292 cover 292 to 351.
        for (int y = look.y; y <= look.y + 11; y++) {
            vga_fill_span(y, look.x, look.x + 6 * (int)std::strlen(look.text) - 1, 7);
        }
        draw_text(look.x, look.y, look.text, 0, 0);
        look.pixels = text_pixels(look, screen_slots());
    }
    // Wipes out the sample texts, so that neither the picture before nor the open box can contain
    // them.
    paint_pattern();
    const screen before = screen_slots();
    screen open;
    run_outcome outcome = run_about_box({[&] { open = screen_slots(); }, key_step(13, 28)});
    ASSERT_FALSE(outcome.stuck);
    // If the box never ran the first step, open is still empty and the pixel reads below would go
    // outside it.
    ASSERT_EQ(open.size(), before.size());

    struct pixel {
        int x, y;
        int colour;  // -1: as it was before the box opened
    };
    // The shadow is the frame moved by 6 both ways, so it shows as columns 440 to 445 from y 156
    // and rows 301 to 306 from x 206. The points marked -1 lie one pixel beyond its ends and
    // beyond the frame's top-left corner, so a shape one pixel too large there is noticed. The
    // last seven pin the separator to row 250, x 220 to 419.
    const pixel pixels[] = {
        {200, 150, 15}, {439, 150, 15}, {200, 300, 15}, {439, 300, 15}, {320, 150, 15}, {200, 225, 15},
        {201, 151, 7}, {438, 299, 7}, {210, 160, 7}, {430, 290, 7},
        {440, 156, 0}, {445, 156, 0}, {445, 306, 0}, {206, 306, 0}, {206, 301, 0}, {442, 303, 0},
        {440, 155, -1}, {445, 155, -1}, {205, 306, -1}, {200, 301, -1}, {446, 306, -1}, {445, 307, -1},
        {199, 150, -1}, {200, 149, -1},
        {220, 250, 0}, {419, 250, 0}, {320, 250, 0}, {219, 250, 7}, {420, 250, 7}, {320, 249, 7}, {320, 251, 7},
    };
    for (const pixel& p : pixels) {
        int want = p.colour < 0 ? slot_at(before, p.x, p.y) : p.colour;
        EXPECT_EQ(slot_at(open, p.x, p.y), want) << p.x << "," << p.y;
    }

    // Inside the frame every black pixel belongs to the emblem, a text or the separator, and each
    // of them has some.
    struct place {
        int left, top, right, bottom;
    };
    auto text_place = [](int x, int y, const char* text) {
        return place{x, y, x + 6 * (int)std::strlen(text) - 1, y + 11};
    };
    // The order gives the number a failure prints: 0 is the emblem, 1 to 5 the texts from top to
    // bottom, 6 the separator. black_in has one counter for each.
    const place places[] = {
        {226, 173, 271, 223},
        text_place(292, 170, STUDIO_TEXT),
        text_place(292, 190, TITLE_TEXT),
        text_place(292, 219, AUTHOR_TEXT),
        text_place(224, 256, EMAIL_TEXT),
        text_place(224, 274, PHONE_TEXT),
        {220, 250, 419, 250},
    };
    int black_in[7] = {};
    int stray = 0;
    // The walk stays inside the white frame, which also keeps the black shadow out of the count.
    for (int y = 151; y <= 299; y++) {
        for (int x = 201; x <= 438; x++) {
            if (slot_at(open, x, y) != 0) {
                continue;
            }
            bool placed = false;
            for (int i = 0; i < 7; i++) {
                const place& pl = places[i];
                if (x >= pl.left && x <= pl.right && y >= pl.top && y <= pl.bottom) {
                    black_in[i]++;
                    placed = true;
                }
            }
            stray += !placed;
        }
    }
    EXPECT_EQ(stray, 0);
    // The stray count would accept wrong letters in the right place, so each text is also compared
    // pixel by pixel with its sample.
    for (const text_look& look : looks) {
        EXPECT_TRUE(text_pixels(look, open) == look.pixels) << look.x << "," << look.y;
    }
    // An element that was not drawn at all leaves no stray pixels, and only this finds it missing.
    for (int i = 0; i < 7; i++) {
        EXPECT_GT(black_in[i], 0) << "place " << i;
    }
    // The walk above stops at x 438 and would miss an overlong text. From x 292, 24 characters end
    // at 435 and still fit, while 25 would end at 441.
    for (const place& pl : places) {
        EXPECT_LE(pl.right, 438) << "ends on or past the frame";
    }
    EXPECT_EQ(slot_differences(screen_slots(), before), 0);
}

TEST_F(AboutBox, HeldOpeningPressNeitherClosesNorLetsTheStatusLineRun) {
    // Opened by a click whose button is still down, over the face.
    mouse_set_position(320, 225);
    mouse_set_buttons(1);
    // Colour 4 marks the status line's area. line_drawn accepts only 0 and 15, so one marked pixel
    // left over shows that the line was not fully redrawn.
    for (int y = 0; y <= 11; y++) {
        vga_fill_span(y, 10, 220, 4);
    }
    const screen before = screen_slots();
    auto line_untouched = [] {
        for (int y = 0; y <= 11; y++) {
            for (int x = 10; x <= 220; x++) {
                if (vga_get_pixel(x, y) != 4) {
                    return false;
                }
            }
        }
        return true;
    };
    auto line_drawn = [] {
        for (int y = 0; y <= 11; y++) {
            for (int x = 10; x <= 220; x++) {
                if (vga_get_pixel(x, y) != 0 && vga_get_pixel(x, y) != 15) {
                    return false;
                }
            }
        }
        return true;
    };
    bool open_held = false, line_held = false, open_released = false, line_moved = false;
    // Each step is followed by 40 polls before the next, which gives the loop time to act on the
    // clock or the button before the result is looked at.
    run_outcome outcome = run_about_box({
        [&] { open_held = box_open(); },
        [&] { stepped_clock.second = 10; },  // a status line step comes while the button is held
        [&] { line_held = line_untouched(); },
        release_step(),
        [&] {
            open_released = box_open();
            line_moved = line_drawn();
        },
        key_step(27, 1),
    });
    EXPECT_FALSE(outcome.stuck);
    // All six must run, Esc being the last. A box that closed on the release would stop the count
    // at 4.
    EXPECT_EQ(outcome.steps_run, 6u);
    EXPECT_TRUE(open_held);
    EXPECT_TRUE(line_held) << "nothing runs while the opening press is held";
    EXPECT_TRUE(open_released);
    EXPECT_TRUE(line_moved) << "the box's loop steps the status line";
    // Closed, everything but the status line is as before.
    const screen after = screen_slots();
    int others = 0;
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            // The status line was redrawn while the box was open and rightly differs from the
            // marked area, so it is left out.
            bool line_area = y <= 11 && x >= 10 && x <= 220;
            others += !line_area && slot_at(after, x, y) != slot_at(before, x, y);
        }
    }
    EXPECT_EQ(others, 0);
}

TEST_F(AboutBox, WithoutItsBufferItLeavesThePageAsItWas) {
    // The button that opened it is still down: it must not wait for the release either.
    mouse_set_position(585, 7);
    mouse_set_buttons(1);
    const screen before = screen_slots();
    // Set after start-up and directly before the opening, so that the failure falls on the box and
    // not on something allocated earlier.
    farmalloc_fail_next(1);
    run_outcome outcome = run_about_box({key_step(27, 1)});
    EXPECT_FALSE(outcome.stuck);
    // No step may run: the call has to return before the 40th poll. The Esc is there only to end a
    // box that opened all the same.
    EXPECT_EQ(outcome.steps_run, 0u);
    EXPECT_EQ(slot_differences(screen_slots(), before), 0);
    EXPECT_EQ(mouse_cursor_counter(), 0);

    // The next opening gets its buffer and works as usual.
    mouse_set_buttons(0);
    bool open = false;
    outcome = run_about_box({[&] { open = box_open(); }, key_step(32, 57)});
    EXPECT_FALSE(outcome.stuck);
    EXPECT_TRUE(open);
    EXPECT_EQ(slot_differences(screen_slots(), before), 0);
}

// ---- The whole program on the headless host ----------------------------------------------

bool shows_box(const shot_image& shot) {
    // The same samples as box_open, taken from a shot, and the frame's bottom-right corner as
    // well, because the calendar page has no known pattern to rule out a chance match.
    return shot_slot(shot, 210, 160) == 7 && shot_slot(shot, 200, 150) == 15 && shot_slot(shot, 439, 300) == 15 &&
           shot_slot(shot, 442, 303) == 0;
}

struct program_case {
    const char* name;
    const char* pointer;  // where the pointer rests before the box opens
    const char* open;     // the lines that open the box, ending with it open
    const char* ignored;  // lines the open box must ignore
    const char* close;    // the line that closes it
};

TEST(AboutBoxProgram, OpensFromTheCalendarAndPutsThePageBack) {
    // Where no lines are to be ignored, the ignored shot only shows that the open box stays as it
    // is with time. The held case takes its shot between press and release, so it can tell opening
    // on the press from opening on the release.
    const program_case cases[] = {
        {"F1, closed by Enter", "100 400", "key F1\n", "", "key Enter\n"},
        {"F1, closed by Space", "100 400", "key F1\n", "key F1\nkey Tab\nkey Left\n", "key Space\n"},
        {"F1, closed by Esc", "100 400", "key F1\n",
         "click right 320 225\nclick left 442 303\nclick left 440 225\nmouse 440 5\n", "key Esc\n"},
        {"menu item held, closed by a click on the face", "585 7",
         "press left\nwait 0.4\nshot held.png\nrelease left\n", "", "click left 320 225\n"},
        {"menu item, closed by a click on the frame's corner", "568 14", "click left\n", "", "click left 439 300\n"},
    };
    for (const program_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each shot comes after a wait, so the program has had time to act on the line before it.
        std::string script = std::string("clock 2024-06-15 12:00:01\nwait 0.3\nkey Enter\nwait 0.5\nmouse ") +
                             c.pointer + "\nwait 0.3\nshot before.png\n" + c.open + "wait 0.3\nshot open.png\n" +
                             c.ignored + "wait 0.3\nshot ignored.png\n" + c.close + "wait 0.3\nshot after.png\n";
        program_run run = run_program(script);
        ASSERT_EQ(run.status, 0) << run.err;
        // The key or click that closes the box must not go on to end the program.
        EXPECT_FALSE(has_exit_line(run.out)) << run.out;
        shot_image before, open, ignored, after;
        ASSERT_TRUE(shot_of(run, "before.png", &before));
        ASSERT_TRUE(shot_of(run, "open.png", &open));
        ASSERT_TRUE(shot_of(run, "ignored.png", &ignored));
        ASSERT_TRUE(shot_of(run, "after.png", &after));
        // The page alone must not pass for the box, or the check on the open shot would prove
        // nothing.
        EXPECT_FALSE(shows_box(before));
        EXPECT_TRUE(shows_box(open));
        // Ignored, and no menu label lights up under the pointer while the box is open.
        EXPECT_EQ(count_differences(open, ignored, {{10, 0, 220, 11}}), 0) << "the open box ignored those";
        // Frame and shadow together cover 246 by 157 pixels. Well over a thousand must change, or
        // finding the area unchanged afterwards would say little about the restore.
        EXPECT_GT(slot_differences_in(before.slots, open.slots, 200, 150, 445, 306), 1000);
        EXPECT_EQ(slot_differences_in(before.slots, after.slots, 200, 150, 445, 306), 0) << "the area under the box";
        // Elsewhere only the menu label under the pointer may have changed its highlight.
        EXPECT_EQ(count_differences(before, after, {{424, 0, 639, 14}}), 0);
        // Only one case takes this shot, and for the others shot_of would return false.
        if (std::string(c.open).find("held.png") != std::string::npos) {
            shot_image held;
            ASSERT_TRUE(shot_of(run, "held.png", &held));
            EXPECT_TRUE(shows_box(held)) << "opened while the button is still down";
        }
    }
}

}  // namespace

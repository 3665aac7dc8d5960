// The year dialog: its keys and what each does to the field, the redraw rule, what it ignores,
// the result, and the cursor blink that carries on from one dialog to the next.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dialogs/status_line.h"
#include "dialogs/year_dialog.h"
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
#include "script_harness.h"
#include "stepped_host.h"

namespace {

using step = host_step;

long clock_hundredths = 0;  // since midnight of the clock's day

// Keeps the copy in clock_hundredths equal to the host's clock. advance adds to that copy, so a
// test that called set_stepped_clock directly would make the next advance start from a stale time.
void set_clock(long hundredths) {
    clock_hundredths = hundredths;
    set_stepped_clock(hundredths);
}

// The hundredths part is 0, so START + n shows n as the hundredths of the second for n below 100.
// The blink test relies on this.
constexpr long START = (12 * 3600L + 1) * 100;  // 12:00:01.00, far from a status line step

// What one scripted dialog came to. steps_run tells at which step the dialog closed, and result
// means something only when stuck is false.
struct run_outcome {
    bool stuck;
    size_t steps_run;
    int16_t result;
};

// Runs ask_year under the script and carries its return value out through the captured local. A
// stuck run reports 0 instead of that value, so callers check stuck as well as the result.
run_outcome run_dialog(int16_t year, std::vector<step> script) {
    int16_t result = 0;
    stepped_outcome o = run_stepped(std::move(script), [&] { result = ask_year(year); });
    return {o.stuck, o.steps_run, o.stuck ? (int16_t)0 : result};
}

// A step that moves the clock on from wherever it stands when the step runs, not when the script
// is built: clock_hundredths is a global, so [=] does not copy it. Two advance(11) steps in one
// script therefore add up to 22.
step advance(long hundredths) {
    return [=] { set_clock(clock_hundredths + hundredths); };
}

// The field's text rows, x 364 to 394, rows 210 to 221.
using field_rows = std::vector<uint8_t>;
// Reads the field off the screen row by row, 12 rows of 31 pixels. Row 222, where the cursor
// blinks, is left out, so the blink cannot upset a comparison of the text.
field_rows field_now() {
    field_rows rows;
    for (int y = 210; y <= 221; y++) {
        for (int x = 364; x <= 394; x++) {
            rows.push_back(vga_get_pixel(x, y));
        }
    }
    return rows;
}
// Makes the expected look of a field by drawing the text on the live screen, over a face of colour
// 7, and reading it back. It overwrites whatever stood there, so call it before the dialog runs
// and not from a step.
field_rows field_showing(const std::string& text) {
    for (int y = 210; y <= 221; y++) {
        vga_fill_span(y, 364, 394, 7);
    }
    draw_text(364, 210, text.c_str(), 0, 0);
    return field_now();
}

// The cursor row of the field: one colour per x from 364 to 394.
std::string cursor_row() {
    // Each pixel becomes one hex digit, so a white cursor pixel reads as f, the face as 7, and a
    // failed comparison prints as a readable row.
    std::string row;
    for (int x = 364; x <= 394; x++) {
        row += "0123456789abcdef"[vga_get_pixel(x, 222)];
    }
    return row;
}
// The row with the cursor of colour (0 or 15) after n digits, on the grey face.
std::string cursor_row_with(int n, int colour) {
    // A digit takes 6 pixels and the cursor is 6 wide, so after 4 digits it fills characters 24 to
    // 29, x 388 to 393, and the last character stays 7. n may be at most 4: with 5 the writes
    // would run past the 31 characters.
    std::string row(31, '7');
    for (int i = 0; i < 6; i++) {
        row[6 * n + i] = colour ? 'f' : '0';
    }
    return row;
}

// Sets the clock after the base class has done its own setup. Tests that go through a table call
// SetUp again for each case, and they expect the first cursor of each case to be white once more.
class YearDialog : public SteppedProgram {
protected:
    void SetUp() override {
        SteppedProgram::SetUp();
        set_clock(START);
    }
};

// One key and what must be seen after it. redrawn is separate from field because a redraw can
// leave the same text: plus at 9999 shows 9999 again but still repaints the field.
struct key_press {
    uint8_t ascii, scan;
    const char* field;  // the field after the key; nullptr: the key closes the dialog
    bool redrawn;
};
// One dialog from opening to closing. The last key of the list has a null field, and result is
// what ask_year must then return.
struct dialog_case {
    const char* name;
    int16_t year;
    std::vector<key_press> keys;
    int16_t result;
};

constexpr uint8_t BS = 8, BS_SCAN = 14;

// Each case becomes a script that, for every key, lets the cursor blink, checks the field, presses
// the key and checks again. The text and the cursor's place are followed along the way, so a
// failure names the key at which the dialog went astray.
TEST_F(YearDialog, KeysEditTheFieldAndEnterOrEscClose) {
    const std::vector<dialog_case> cases = {
        {"four digits refuse a fifth until one is cut", 2024,
         {{'5', 6, "2024", false}, {BS, BS_SCAN, "202", true}, {'5', 6, "2025", true}, {'6', 7, "2025", false},
          {13, 28, nullptr, false}},
         2025},
        {"Backspace and Left on an empty field still redraw", 7,
         {{BS, BS_SCAN, "", true}, {BS, BS_SCAN, "", true}, {0, 75, "", true}, {13, 28, nullptr, false}},
         7},
        {"plus on empty gives 1, minus keeps 1 and stops there", 5,
         {{BS, BS_SCAN, "", true}, {'-', 12, "", true}, {'+', 13, "1", true}, {'-', 12, "1", true},
          {'+', 13, "2", true}, {'+', 13, "3", true}, {'-', 12, "2", true}, {13, 28, nullptr, false}},
         2},
        {"plus stops at 9999, minus and plus cross digit counts", 9999,
         {{'+', 13, "9999", true}, {'-', 12, "9998", true}, {BS, BS_SCAN, "999", true}, {'+', 13, "1000", true},
          {BS, BS_SCAN, "100", true}, {BS, BS_SCAN, "10", true}, {'-', 12, "9", true}, {13, 28, nullptr, false}},
         9},
        {"0 0 7 shows 0, 0, then 7", 1949,
         {{BS, BS_SCAN, "194", true}, {BS, BS_SCAN, "19", true}, {BS, BS_SCAN, "1", true}, {BS, BS_SCAN, "", true},
          {'0', 11, "0", true}, {'0', 11, "0", true}, {'7', 8, "7", true}, {'0', 11, "70", true},
          {13, 28, nullptr, false}},
         70},
        {"Enter on 0 returns the year passed in", 1949,
         {{0, 75, "194", true}, {0, 75, "19", true}, {0, 75, "1", true}, {0, 75, "", true}, {'0', 11, "0", true},
          {13, 28, nullptr, false}},
         1949},
        {"Enter on an empty field returns the year passed in", 1,
         {{BS, BS_SCAN, "", true}, {13, 28, nullptr, false}},
         1},
        {"Esc cancels an edited field", 2024,
         {{BS, BS_SCAN, "202", true}, {'1', 2, "2021", true}, {27, 1, nullptr, false}},
         2024},
        {"Left arrow cuts like Backspace", 1949,
         {{0, 75, "194", true}, {0, 75, "19", true}, {'8', 9, "198", true}, {13, 28, nullptr, false}},
         198},
        {"other keys are ignored without a redraw", 1949,
         {{0, 77, "1949", false},   // Right
          {0, 71, "1949", false},   // Home
          {0, 72, "1949", false},   // Up
          {0, 80, "1949", false},   // Down
          {0, 59, "1949", false},   // F1
          {0, 60, "1949", false},   // F2
          {0, 68, "1949", false},   // F10
          {0, 48, "1949", false},   // Alt+B: scan code 48 is the byte of '0'
          {0, 45, "1949", false},   // Alt+X: scan code 45 is the byte of '-'
          {0, 43, "1949", false},   // Alt+\: scan code 43 is the byte of '+'
          {0, 27, "1949", false},   // Alt+]: scan code 27 is Esc's byte
          {0, 28, "1949", false},   // Alt+Enter: scan code 28, not Enter
          {'a', 30, "1949", false}, {'Z', 44, "1949", false}, {' ', 57, "1949", false}, {9, 15, "1949", false},
          {'=', 13, "1949", false}, {'.', 52, "1949", false}, {'/', 53, "1949", false},
          {BS, BS_SCAN, "194", true}, {13, 28, nullptr, false}},
         194},
    };
    for (const dialog_case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The expected looks are drawn and stored by text before the dialog opens, since drawing
        // them later would spoil its picture. The opening year is added by hand, as no key leads
        // to it.
        std::map<std::string, field_rows> looks;
        looks[std::to_string(c.year)] = field_showing(std::to_string(c.year));
        for (const key_press& k : c.keys) {
            if (k.field) {
                looks[k.field] = field_showing(k.field);
            }
        }
        std::vector<step> script;
        std::string text = std::to_string(c.year);
        int colour = 15;  // the first cursor after start-up is white, then they alternate
        size_t closing_step = 0;
        for (size_t i = 0; i < c.keys.size(); i++) {
            const key_press& k = c.keys[i];
            script.push_back(advance(11));  // more than a tenth: the cursor changes colour
            // text, colour and i are copied because the loop changes them long before any step
            // runs. looks can be held by reference, as it outlives run_dialog and is complete by
            // now.
            script.push_back([&looks, text, colour, i] {
                EXPECT_EQ(cursor_row(), cursor_row_with((int)text.size(), colour)) << "before key " << i;
                EXPECT_TRUE(field_now() == looks[text]) << "before key " << i << ", field " << text;
            });
            script.push_back(key_step(k.ascii, k.scan));
            if (!k.field) {
                // The closing key's own place in the script. In the first case four keys add 4
                // steps each and Enter adds 3, so the dialog must end after exactly 19 steps.
                closing_step = script.size();
                break;
            }
            std::string after = k.field;
            // The cursor row tells whether the field was repainted. A redraw wipes it to the face
            // colour, and with the clock standing still no new cursor follows. An ignored key
            // leaves the old cursor: after a refused fifth digit the row still shows it behind
            // 2024.
            std::string want_row = k.redrawn ? std::string(31, '7') : cursor_row_with((int)text.size(), colour);
            script.push_back([&looks, after, want_row, i] {
                EXPECT_EQ(cursor_row(), want_row) << "after key " << i;
                EXPECT_TRUE(field_now() == looks[after]) << "after key " << i << ", field " << after;
            });
            text = after;
            colour = 15 - colour;
        }
        run_outcome outcome = run_dialog(c.year, script);
        EXPECT_FALSE(outcome.stuck);
        EXPECT_EQ(outcome.steps_run, closing_step) << "closed at the wrong key";
        EXPECT_EQ(outcome.result, c.result);
        // The dialog must leave the mouse cursor's counter as it found it, so each hide needs its
        // matching show on both the Enter and the Esc way out.
        EXPECT_EQ(mouse_cursor_counter(), 0);
    }
}

// The expected prompt and year are drawn first, then the whole screen is painted colour 1.
// Whatever the dialog leaves alone stays 1, which shows where the box and its shadow end.
TEST_F(YearDialog, DrawsShadowFaceFramePromptAndYear) {
    // What the prompt and the field look like on the face, drawn beforehand.
    for (int y = 210; y <= 221; y++) {
        vga_fill_span(y, 250, 394, 7);
    }
    draw_text(250, 210, YEAR_PROMPT_TEXT, 0, 0);
    draw_text(364, 210, "2024", 0, 0);
    std::vector<uint8_t> want;
    for (int y = 210; y <= 221; y++) {
        for (int x = 250; x <= 394; x++) {
            want.push_back(vga_get_pixel(x, y));
        }
    }
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
        vga_fill_span(y, 0, SCREEN_WIDTH - 1, 1);  // the page under the dialog
    }
    std::vector<uint8_t> text_rows;
    std::string cursor;
    struct pixel {
        int x, y, colour;
    };
    // The box spans x 230 to 410 and y 200 to 231, with a frame of 15 and a face of 7. The shadow
    // is the same box moved 12 right and 12 down, so its far corner is (422, 243). The points of
    // colour 1 lie just outside either shape.
    const pixel pixels[] = {
        {230, 200, 15}, {410, 200, 15}, {230, 231, 15}, {410, 231, 15}, {320, 200, 15}, {230, 215, 15},
        {231, 201, 7}, {409, 230, 7}, {240, 205, 7}, {400, 228, 7},
        {411, 212, 0}, {422, 212, 0}, {422, 243, 0}, {242, 243, 0}, {242, 232, 0}, {300, 243, 0},
        {411, 211, 1}, {423, 212, 1}, {241, 243, 1}, {242, 244, 1}, {229, 200, 1}, {230, 199, 1}, {241, 232, 1},
    };
    // Filled while the dialog is open and compared after it has closed. If the looking step never
    // ran, seen stays empty and the size check stops the test before the loop.
    std::vector<int> seen;
    run_outcome outcome = run_dialog(2024, {
        advance(50),
        [&] {
            for (int y = 210; y <= 221; y++) {
                for (int x = 250; x <= 394; x++) {
                    text_rows.push_back(vga_get_pixel(x, y));
                }
            }
            cursor = cursor_row();
            for (const pixel& p : pixels) {
                seen.push_back(vga_get_pixel(p.x, p.y));
            }
        },
        key_step(27, 1),
    });
    EXPECT_FALSE(outcome.stuck);
    EXPECT_EQ(outcome.result, 2024);
    // The rows compared end at 221, so the cursor drawn on row 222 by now does not count as a
    // difference.
    EXPECT_TRUE(text_rows == want);
    EXPECT_EQ(cursor, cursor_row_with(4, 15)) << "the cursor after 2024 is at x = 388";
    ASSERT_EQ(seen.size(), std::size(pixels));
    for (size_t i = 0; i < seen.size(); i++) {
        EXPECT_EQ(seen[i], pixels[i].colour) << pixels[i].x << "," << pixels[i].y;
    }
    EXPECT_EQ(vga_get_pixel(230, 200), 15) << "the box stays on the screen after the dialog returns";
}

// Calls blink_cursor directly, without a dialog. A change needs more than 10 hundredths since the
// last one: after the change at 10, a call at 20 draws nothing and one at 21 draws black.
TEST_F(YearDialog, BlinkChangesOnlyAfterMoreThanATenth) {
    struct blink_call {
        int hundredths;  // of the second the call sees
        int drawn;       // colour drawn, or -1 for nothing
    };
    // From start-up: the last change counts as -1 hundredths.
    const blink_call calls[] = {
        {0, -1}, {9, -1}, {10, 15}, {20, -1}, {21, 0}, {31, -1}, {32, 15}, {94, 0},
        {4, -1},  // rolled over: 104 - 94 = 10
        {5, 15},  // 105 - 94 = 11
        {5, -1}, {16, 0}, {99, 15}, {0, -1}, {10, 0},
    };
    for (const blink_call& call : calls) {
        // The second stays the same throughout, so a rollover is played by setting smaller
        // hundredths: going from 94 to 4 must count as 104 - 94 = 10, not as a negative time.
        set_clock(START + call.hundredths);
        // Painting the row grey before each call makes a call that draws nothing show as all 7.
        // The seventh pixel read lies just past the cursor and proves its width of 6.
        vga_fill_span(100, 50, 60, 7);
        blink_cursor(50, 100);
        std::string row;
        for (int x = 50; x <= 56; x++) {
            row += "0123456789abcdef"[vga_get_pixel(x, 100)];
        }
        const char* want = call.drawn < 0 ? "7777777" : (call.drawn ? "ffffff7" : "0000007");
        EXPECT_EQ(row, want) << "at hundredths " << call.hundredths;
        EXPECT_EQ(vga_get_pixel(50, 99), 0) << "one row only";
    }
    EXPECT_EQ(mouse_cursor_counter(), 0);
}

// No SetUp comes between the two dialogs, so the time and colour of the last blink pass from one
// to the other.
TEST_F(YearDialog, BlinkCarriesOnIntoTheNextDialog) {
    std::vector<std::string> first_rows, second_rows;
    // Builds a step that appends the cursor row to the given list. The list is held by reference,
    // so it must outlive the run.
    auto look = [](std::vector<std::string>& rows) { return [&rows] { rows.push_back(cursor_row()); }; };
    run_outcome first = run_dialog(2024, {
        advance(11), look(first_rows), advance(11), look(first_rows), advance(11), look(first_rows),
        key_step(27, 1),
    });
    ASSERT_FALSE(first.stuck);
    EXPECT_EQ(first_rows, (std::vector<std::string>{cursor_row_with(4, 15), cursor_row_with(4, 0),
                                                    cursor_row_with(4, 15)}));
    // The second dialog opens at the same moment: its cursor waits for the tenth to pass, and is
    // then black, since the first dialog's last cursor was white.
    run_outcome second = run_dialog(123, {
        look(second_rows), advance(5), look(second_rows), advance(6), look(second_rows), advance(11),
        look(second_rows), key_step(13, 28),
    });
    ASSERT_FALSE(second.stuck);
    EXPECT_EQ(second.result, 123);
    const std::string none(31, '7');
    // The second dialog opens with no time passed since the last change. After 5 hundredths there
    // is still nothing, after 11 the cursor is black, and 11 later white. It stands after three
    // digits, at x 382.
    EXPECT_EQ(second_rows, (std::vector<std::string>{none, none, cursor_row_with(3, 0), cursor_row_with(3, 15)}));
}

// Presses left, right and both buttons, inside the box and below it, then moves the clock to see
// that the status line is still served while the dialog waits.
TEST_F(YearDialog, MouseIgnoredStatusLineRuns) {
    // Colour 4 is neither of the two colours accepted below, so one leftover pixel is enough to
    // show that the status line was not drawn over the whole strip.
    for (int y = 0; y <= 11; y++) {
        vga_fill_span(y, 10, 220, 4);
    }
    std::string cursor_after_clicks;
    bool line_drawn = false;
    run_outcome outcome = run_dialog(2024, {
        advance(11),
        [] {
            mouse_set_position(320, 215);
            mouse_set_buttons(1);
        },
        [] { mouse_set_buttons(0); },
        [] { mouse_set_buttons(2); },
        [] { mouse_set_buttons(0); },
        [] {
            mouse_set_position(320, 300);
            mouse_set_buttons(3);
        },
        [&] {
            mouse_set_buttons(0);
            // The clock has stood still since the first advance, so the white cursor must still be
            // there. A redraw caused by a click would have wiped it.
            cursor_after_clicks = cursor_row();
        },
        [] { set_clock((12 * 3600L + 10) * 100 + 50); },  // second 10: a status line step
        [&] {
            // Set to true inside the step, so the flag stays false if the dialog closes before
            // this step is reached.
            line_drawn = true;
            for (int y = 0; y <= 11; y++) {
                for (int x = 10; x <= 220; x++) {
                    line_drawn = line_drawn && (vga_get_pixel(x, y) == 0 || vga_get_pixel(x, y) == 15);
                }
            }
        },
        key_step(BS, BS_SCAN),
        key_step(13, 28),
    });
    EXPECT_FALSE(outcome.stuck);
    // All 11 steps ran, so no click closed the dialog early. The Backspace that turns 2024 into
    // 202 shows that it still took keys afterwards.
    EXPECT_EQ(outcome.steps_run, 11u);
    EXPECT_EQ(cursor_after_clicks, cursor_row_with(4, 15)) << "clicks neither redraw nor close";
    EXPECT_TRUE(line_drawn);
    EXPECT_EQ(outcome.result, 202);
}

// ---- The whole program on the headless host ----------------------------------------------

bool shows_dialog(const shot_image& shot) {
    // Samples one pixel each of the face, the frame and the shadow's far corner. All three must
    // match, so a page that happens to share one of the colours is not taken for the dialog.
    return shot_slot(shot, 231, 201) == 7 && shot_slot(shot, 230, 200) == 15 && shot_slot(shot, 422, 243) == 0;
}

// Two runs differ only in how they reach 1949: one types it over 2024, the other starts with the
// clock in that year. Both use 15 June, so the pages can be compared pixel by pixel.
TEST(YearDialogProgram, TypedYearShowsThatYearsPage) {
    program_run typed = run_program(
        "clock 2024-06-15 12:00:01\nwait 0.3\nkey Enter\nwait 0.5\nkey F2\nwait 0.5\nshot dialog.png\n"
        "key Backspace\nkey Backspace\nkey Backspace\nkey Backspace\ntype 1949\nwait 0.3\nshot field.png\n"
        "key Enter\nwait 0.5\nshot page.png\n");
    ASSERT_EQ(typed.status, 0) << typed.err;
    program_run direct = run_program("clock 1949-06-15 12:00:01\nwait 0.3\nkey Enter\nwait 0.5\nshot page.png\n");
    ASSERT_EQ(direct.status, 0) << direct.err;
    shot_image dialog, field, page, page_1949;
    ASSERT_TRUE(shot_of(typed, "dialog.png", &dialog));
    ASSERT_TRUE(shot_of(typed, "field.png", &field));
    ASSERT_TRUE(shot_of(typed, "page.png", &page));
    ASSERT_TRUE(shot_of(direct, "page.png", &page_1949));
    EXPECT_TRUE(shows_dialog(dialog));
    EXPECT_TRUE(shows_dialog(field));
    // The cursor row is left out of the count, so the difference has to come from the digits and
    // not from a blink.
    EXPECT_GT(count_differences(dialog, field, {{364, 222, 394, 222}}), 0) << "the field changed";
    EXPECT_FALSE(shows_dialog(page));
    EXPECT_EQ(count_differences(page, page_1949), 0) << "the typed year's page is the page of 1949";
}

// A click at (502, 5) opens the dialog the first time and F2 the second. Before Esc the pointer
// moves to the corner, away from the label at (440, 5), so that after.png can be compared with the
// page taken at the start.
TEST(YearDialogProgram, EscAndClicksInTheDialogDoNotEndTheProgram) {
    program_run run = run_program(
        "clock 2024-06-15 12:00:01\nwait 0.3\nkey Enter\nwait 0.5\nshot page.png\nclick left 502 5\n"
        "wait 0.5\nshot dialog.png\nclick right 320 215\nclick left 320 215\nclick right 600 5\n"
        "mouse 440 5\nwait 0.5\nshot clicked.png\nmouse 0 0\nkey Esc\nwait 0.5\nshot after.png\nkey F2\nwait 0.3\n"
        "key Esc\nwait 0.5\nshot again.png\n");
    ASSERT_EQ(run.status, 0) << run.err;
    // Esc must close the dialog and go no further. Had the main program seen the same key as its
    // own, the run could have ended before the later shots.
    EXPECT_FALSE(has_exit_line(run.out)) << run.out;
    shot_image page, dialog, clicked, after, again;
    ASSERT_TRUE(shot_of(run, "page.png", &page));
    ASSERT_TRUE(shot_of(run, "dialog.png", &dialog));
    ASSERT_TRUE(shot_of(run, "clicked.png", &clicked));
    ASSERT_TRUE(shot_of(run, "after.png", &after));
    ASSERT_TRUE(shot_of(run, "again.png", &again));
    EXPECT_TRUE(shows_dialog(dialog));
    // The clicks changed nothing but, perhaps, the cursor's colour, and the label under the
    // pointer did not light up.
    EXPECT_EQ(count_differences(dialog, clicked, {{364, 222, 369 + 24, 222}}), 0);
    EXPECT_FALSE(shows_dialog(after));
    EXPECT_EQ(count_differences(page, after), 0) << "cancelled: the same year's page, fully redrawn";
    EXPECT_EQ(count_differences(page, again), 0);
}

}  // namespace

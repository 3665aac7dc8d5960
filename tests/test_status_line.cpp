// The status line: which seconds draw a step, what each step draws, and where it clears.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dialogs/status_line.h"
#include "platform/civil_date.h"
#include "platform/device_inputs.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "platform/host_interface.h"
#include "platform/vga_inspect.h"
#include "program_run.h"
#include "render/input.h"
#include "render/screen.h"
#include "render/text_font.h"
#include "render/texts.h"
#include "script_harness.h"
#include "stepped_host.h"

namespace {


// The top rows, where the line, the year number and the menu bar live.
constexpr int TOP_ROWS = 14;
constexpr uint8_t MARK = 4;  // a colour the status line never draws

using rows_image = std::vector<uint8_t>;

rows_image top_rows() {
    const uint8_t* slots = vga_slots();
    return rows_image(slots, slots + SCREEN_WIDTH * TOP_ROWS);
}

void mark_top_rows() {
    for (int y = 0; y < TOP_ROWS; y++) {
        vga_fill_span(y, 0, SCREEN_WIDTH - 1, MARK);
    }
}

int differences(const rows_image& a, const rows_image& b) {
    int count = 0;
    for (size_t i = 0; i < a.size(); i++) {
        count += a[i] != b[i];
    }
    return count;
}

enum step_content { NOTHING, STUDIO_AND_TITLE, AUTHOR_AND_RIGHTS, NOTICE };

// What each content looks like on the marked rows: the line's rectangle black, the texts white.
rows_image expected_rows(step_content content) {
    mark_top_rows();
    if (content != NOTHING) {
        for (int y = 0; y <= 11; y++) {
            vga_fill_span(y, 10, 220, 0);
        }
    }
    if (content == STUDIO_AND_TITLE) {
        draw_text(10, 0, STUDIO_TEXT, 15, 0);
        draw_text(112, 0, TITLE_TEXT, 15, 0);
    } else if (content == AUTHOR_AND_RIGHTS) {
        draw_text(10, 0, AUTHOR_TEXT, 15, 0);
        draw_text(130, 0, RIGHTS_TEXT, 15, 0);
    } else if (content == NOTICE) {
        draw_text(10, 0, NOTICE_TEXT, 15, 0);
    }
    rows_image rows = top_rows();
    mark_top_rows();
    return rows;
}

class StatusLine : public SteppedProgram {
protected:
    void SetUp() override {
        SteppedProgram::SetUp();
        stepped_clock = {2024, 6, 15, 12, 0, 0, 0};
    }
};

struct status_call {
    uint8_t minute, second, hundredths;
    step_content drawn;
};

// Each call finds the top rows marked; a call that draws nothing must leave the mark everywhere.
void run_calls(const std::vector<status_call>& calls) {
    for (const status_call& call : calls) {
        rows_image want = expected_rows(call.drawn);
        stepped_clock.minute = call.minute;
        stepped_clock.second = call.second;
        stepped_clock.hundredths = call.hundredths;
        rotate_status_line();
        EXPECT_EQ(differences(top_rows(), want), 0) << "call at 12:" << int(call.minute) << ":" << int(call.second) << "."
                                        << int(call.hundredths) << " expected content " << call.drawn;
        mark_top_rows();
    }
}

TEST_F(StatusLine, StepsFollowTheSecondsFromStartUp) {
    run_calls({
        {0, 0, 0, NOTHING},  // second 0 equals the starting last step: nothing drawn
        {0, 0, 50, NOTHING},
        {0, 5, 0, NOTHING},
        {0, 9, 99, NOTHING},
        {0, 10, 0, AUTHOR_AND_RIGHTS},
        {0, 10, 1, NOTHING},  // many calls in one second draw once
        {0, 10, 99, NOTHING},
        {0, 11, 0, NOTHING},
        {0, 20, 30, NOTICE},
        {0, 35, 0, NOTHING},  // 30 was never seen: skipped, and 35 draws nothing
        {0, 40, 0, AUTHOR_AND_RIGHTS},
        {0, 50, 0, NOTICE},
        {0, 59, 99, NOTHING},
        {1, 0, 0, STUDIO_AND_TITLE},  // second 0 after another step does draw
        {1, 0, 10, NOTHING},
        {1, 30, 0, STUDIO_AND_TITLE},
        {5, 30, 0, NOTHING},  // same second as the last step, minutes later: still the same step
        {5, 40, 0, AUTHOR_AND_RIGHTS},
    });
}

TEST_F(StatusLine, EnteringAtSecondTwentyFive) {
    run_calls({
        {0, 25, 0, NOTHING},
        {0, 29, 99, NOTHING},
        {0, 30, 0, STUDIO_AND_TITLE},
        {0, 31, 0, NOTHING},
        {0, 40, 0, AUTHOR_AND_RIGHTS},
    });
}

TEST_F(StatusLine, ClearLeavesEverythingOutsideItsRectangle) {
    stepped_clock.second = 20;
    mark_top_rows();
    rotate_status_line();
    const uint8_t* slots = vga_slots();
    for (int y = 0; y < TOP_ROWS; y++) {
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            uint8_t slot = slots[y * SCREEN_WIDTH + x];
            bool inside = x >= 10 && x <= 220 && y <= 11;
            if (inside) {
                EXPECT_TRUE(slot == 0 || slot == 15) << x << "," << y;
            } else {
                EXPECT_EQ(slot, MARK) << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(mouse_cursor_shown());
}

TEST_F(StatusLine, TextsStayInsideTheLine) {
    // The author line must end before the rights notice at x = 130, and everything before x = 221.
    struct text_place {
        const char* text;
        int16_t x;
        int16_t end;
    };
    const text_place places[] = {
        {STUDIO_TEXT, 10, 111}, {TITLE_TEXT, 112, 220}, {AUTHOR_TEXT, 10, 129},
        {RIGHTS_TEXT, 130, 220}, {NOTICE_TEXT, 10, 220},
    };
    for (const text_place& place : places) {
        EXPECT_LE(place.x + 6 * (int)std::strlen(place.text) - 1, place.end) << place.x;
    }
}

// ---- The whole program on the headless host ----------------------------------------------

TEST(StatusLineProgram, CalendarEnteredAtSecondTwentyFive) {
    program_run run = run_program(
        "clock 2024-06-15 12:00:20\nwait 5\nkey Enter\nwait 4\nshot s29.png\nwait 2\nshot s31.png\n"
        "wait 4\nshot s35.png\nwait 6\nshot s41.png\nwait 10\nshot s51.png\nwait 10\nshot s61.png\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const char* names[] = {"s29", "s31", "s35", "s41", "s51", "s61"};
    shot_image shots[6];
    for (int i = 0; i < 6; i++) {
        ASSERT_TRUE(shot_of(run, std::string(names[i]) + ".png", &shots[i])) << names[i];
    }
    const shot_rect outside_line = {0, 0, 9, 11};
    auto line_changes = [&](const shot_image& a, const shot_image& b) {
        return count_differences(a, b, {{0, 12, 639, 479}, outside_line, {221, 0, 639, 11}});
    };
    // Studio and title from the full redraw, the same again after the step at 30, then author and
    // rights at 40, the notice at 50 and studio and title at 0.
    EXPECT_EQ(line_changes(shots[0], shots[1]), 0);
    EXPECT_EQ(line_changes(shots[1], shots[2]), 0);
    EXPECT_GT(line_changes(shots[2], shots[3]), 0);
    EXPECT_GT(line_changes(shots[3], shots[4]), 0);
    EXPECT_EQ(line_changes(shots[0], shots[5]), 0);
    // Nothing else on the page moves: the year number, the menu bar and the months stay.
    for (int i = 1; i < 6; i++) {
        EXPECT_EQ(count_differences(shots[0], shots[i], {{10, 0, 220, 11}}), 0) << names[i];
    }
    // The step at 40 shows white text, and black between it.
    EXPECT_GT(count_slot(shots[3], 15, 10, 0, 220, 11), 0);
    EXPECT_EQ(count_slot(shots[3], 15, 10, 0, 220, 11) + count_slot(shots[3], 0, 10, 0, 220, 11), 211 * 12);
}

}  // namespace

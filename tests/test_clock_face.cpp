// The dial's mark centres and the whole face picture, checked pixel by pixel against the map,
// emblem and texts drawn alone plus the marks' own patterns.
#include <gtest/gtest.h>

#include <vector>

#include "clock/clock_face.h"
#include "platform/civil_date.h"
#include "platform/device_inputs.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "platform/host_interface.h"
#include "platform/machine_inspect.h"
#include "platform/vga_inspect.h"
#include "render/emblem.h"
#include "render/input.h"
#include "render/screen.h"
#include "render/text_font.h"
#include "render/texts.h"
#include "render/world_map.h"
#include "screen_image.h"
#include "stepped_host.h"

namespace {

struct mark_case {
    int16_t angle;
    int16_t x, y;
};

// Truncated single-precision centres with pi as 3.14159: 150..300 degrees sit a pixel left of or
// above where full precision would put them.
const mark_case HOUR_MARKS[] = {
    {0, 521, 239},   {30, 493, 138},  {60, 420, 64},   {90, 319, 37},
    {120, 218, 64},  {150, 144, 137}, {180, 117, 238}, {210, 144, 339},
    {240, 217, 413}, {270, 318, 441}, {300, 419, 413}, {330, 493, 340},
};

TEST(MarkCentre, HourMarksAndTheSixDegreeMark) {
    for (const mark_case& c : HOUR_MARKS) {
        int16_t x = -1, y = -1;
        mark_centre(c.angle, &x, &y);
        EXPECT_EQ(x, c.x) << "angle " << c.angle;
        EXPECT_EQ(y, c.y) << "angle " << c.angle;
    }
    int16_t x = -1, y = -1;
    mark_centre(6, &x, &y);
    EXPECT_EQ(x, 519);
    EXPECT_EQ(y, 217);
}

TEST(MarkCentre, AllSixtyLieOnTheDialAndAreDistinct) {
    std::vector<std::pair<int, int>> seen;
    for (int16_t angle = 0; angle < 360; angle += 6) {
        int16_t x, y;
        mark_centre(angle, &x, &y);
        double dx = x - 319.0, dy = y - 239.0;
        double r2 = dx * dx + dy * dy;
        EXPECT_GT(r2, 200.0 * 200.0) << "angle " << angle;
        EXPECT_LT(r2, 203.5 * 203.5) << "angle " << angle;
        for (const auto& p : seen) {
            EXPECT_FALSE(p.first == x && p.second == y) << "angle " << angle;
        }
        seen.push_back({x, y});
    }
}

using picture = std::vector<uint8_t>;

void put(picture& p, int x, int y, uint8_t colour) {
    p[y * SCREEN_WIDTH + x] = colour;
}

// The 11 x 11 raised square: core 2, white top and left, black bottom and right; the top-right
// corner belongs to the black right edge, the bottom-left to the white left edge.
void expect_hour_mark(picture& p, int x, int y) {
    for (int dy = -5; dy <= 5; ++dy) {
        for (int dx = -5; dx <= 5; ++dx) {
            uint8_t c = 2;
            if (dx == 5 || dy == 5) c = 0;
            if (dx == -5 || (dy == -5 && dx < 5)) c = 15;
            put(p, x + dx, y + dy, c);
        }
    }
}

// The 3 x 3 dot: blue upper-left corner, grey anti-diagonal, white lower-right corner.
void expect_minute_mark(picture& p, int x, int y) {
    static const uint8_t DOT[3][3] = {{1, 1, 8}, {1, 8, 15}, {8, 15, 15}};
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            put(p, x + dx, y + dy, DOT[dy + 1][dx + 1]);
        }
    }
}

class ClockFace : public ::testing::Test {
protected:
    void SetUp() override { start_program(nullptr); }

    void clear_black() {
        setfillstyle(SOLID_FILL, 0);
        bar(0, 0, 639, 479);
    }
};

TEST_F(ClockFace, PictureIsMapThenEmblemAndTextsThenMarks) {
    // What the face is made of, each drawn alone on black.
    clear_black();
    mouse_hide();
    draw_world_map();
    mouse_show();
    picture expected = screen_slots();

    clear_black();
    mouse_hide();
    draw_emblem(289, 80, 349, 148, 15);
    mouse_show();
    draw_text(271, 150, STUDIO_TEXT, 15, 0);
    draw_text(265, 168, AUTHOR_TEXT, 15, 0);
    picture overlay = screen_slots();
    for (size_t i = 0; i < expected.size(); ++i) {
        if (overlay[i] == 15) expected[i] = 15;
    }
    for (int16_t angle = 0; angle < 360; angle += 6) {
        int16_t x, y;
        mark_centre(angle, &x, &y);
        if (angle % 30 == 0) {
            expect_hour_mark(expected, x, y);
        } else {
            expect_minute_mark(expected, x, y);
        }
    }

    // Start from a screen full of another colour: the face clears it first.
    setfillstyle(SOLID_FILL, 5);
    bar(0, 0, 639, 479);
    draw_clock_face();
    picture face = screen_slots();

    int wrong = 0;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            size_t i = (size_t)y * SCREEN_WIDTH + x;
            if (face[i] != expected[i] && wrong++ < 10) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << (int)face[i] << ", expected "
                              << (int)expected[i];
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(ClockFace, HourMarkAtThreeOClockPixelByPixel) {
    draw_clock_face();
    // Centre (521, 239): core from 517 to 525, frame at 516 and 526.
    const struct {
        int x, y;
        uint8_t colour;
    } pixels[] = {
        {521, 239, 2}, {517, 235, 2}, {525, 243, 2},  // core corners and centre
        {516, 234, 15}, {525, 234, 15}, {516, 244, 15},  // top edge, left edge to the bottom
        {526, 234, 0}, {526, 244, 0}, {517, 244, 0},     // right edge from the top, bottom edge
    };
    for (const auto& p : pixels) {
        EXPECT_EQ(vga_get_pixel(p.x, p.y), p.colour) << "(" << p.x << ", " << p.y << ")";
    }
}

TEST_F(ClockFace, DrawingTwiceGivesTheSamePicture) {
    draw_clock_face();
    picture once = screen_slots();
    draw_clock_face();
    EXPECT_EQ(screen_slots(), once);
}

TEST_F(ClockFace, LeavesTheCursorAsItFoundIt) {
    int shown = mouse_cursor_counter();
    draw_clock_face();
    EXPECT_EQ(mouse_cursor_counter(), shown);
    mouse_hide();
    int hidden = mouse_cursor_counter();
    draw_clock_face();
    EXPECT_EQ(mouse_cursor_counter(), hidden);
}

}  // namespace

// The view palette tables, set_palette_rgb's slot-to-DAC path and the colour pulse, driven by a
// clock whose hundredths the tests choose.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "clock/palette.h"
#include "platform/civil_date.h"
#include "platform/device_inputs.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "platform/host_interface.h"
#include "platform/vga_inspect.h"
#include "render/screen.h"
#include "stepped_host.h"

namespace {

struct rgb {
    int red, green, blue;
    bool operator==(const rgb& o) const { return red == o.red && green == o.green && blue == o.blue; }
};

rgb slot_colour(int slot) {
    uint8_t colours[16][3];
    vga_slot_colours(colours);
    return {colours[slot][0], colours[slot][1], colours[slot][2]};
}

std::vector<rgb> all_slot_colours() {
    std::vector<rgb> result;
    for (int slot = 0; slot < 16; ++slot) {
        result.push_back(slot_colour(slot));
    }
    return result;
}

class Palette : public SteppedProgram {
protected:
    void SetUp() override {
        SteppedProgram::SetUp();
        set_stepped_clock(0);
    }

    // One pulse call with the clock's hundredths at h; true when slot 2 changed.
    bool pulse_at(int h) {
        stepped_clock.hundredths = (uint8_t)h;
        rgb before = slot_colour(2);
        pulse_colour();
        return !(slot_colour(2) == before);
    }
};

struct slot_expectation {
    int slot;
    rgb colour;
};

// The standard EGA colours of the 16 slots, as the adapter powers on.
const rgb EGA_STANDARD[16] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

TEST_F(Palette, ViewColoursSetSevenSlotsAndLeaveTheRest) {
    const slot_expectation changed[] = {
        {4, {63, 63, 63}}, {12, {63, 63, 63}}, {11, {63, 63, 63}}, {3, {0, 63, 63}},
        {5, {0, 63, 53}},  {8, {20, 20, 20}},  {7, {49, 49, 49}},
    };
    set_view_palette(1);
    std::vector<rgb> expected(EGA_STANDARD, EGA_STANDARD + 16);
    for (const slot_expectation& e : changed) {
        expected[e.slot] = e.colour;
    }
    EXPECT_EQ(all_slot_colours(), expected);
    // What XOR with colour 4 makes of black, the map's grey and white all looks alike.
    EXPECT_EQ(slot_colour(0 ^ 4), slot_colour(8 ^ 4));
    EXPECT_EQ(slot_colour(8 ^ 4), slot_colour(15 ^ 4));
}

TEST_F(Palette, StandardColoursPutBackSixSlotsOnly) {
    set_view_palette(1);
    set_palette_rgb(2, 0, 40, 0);
    set_view_palette(0);
    std::vector<rgb> expected(EGA_STANDARD, EGA_STANDARD + 16);
    expected[7] = {49, 49, 49};  // the light grey is not in the standard table
    expected[2] = {0, 40, 0};    // nor is the year page's green
    EXPECT_EQ(all_slot_colours(), expected);
}

TEST_F(Palette, OtherModesChangeNothing) {
    set_view_palette(1);
    std::vector<rgb> before = all_slot_colours();
    for (int16_t mode : {2, -1, 256, 0x7FFF}) {
        set_view_palette(mode);
        EXPECT_EQ(all_slot_colours(), before) << "mode " << mode;
    }
}

TEST_F(Palette, SetPaletteRgbWritesTheDacEntryTheSlotShows) {
    // Slot 2 shown through DAC entry 40: the colour must land there, not in DAC entry 2.
    vga_set_palette_register(2, 40);
    uint8_t r2, g2, b2;
    vga_get_dac(2, &r2, &g2, &b2);
    set_palette_rgb(2, 5, 40, 7);
    uint8_t r, g, b;
    vga_get_dac(40, &r, &g, &b);
    EXPECT_EQ((int)r, 5);
    EXPECT_EQ((int)g, 40);
    EXPECT_EQ((int)b, 7);
    EXPECT_EQ(slot_colour(2), (rgb{5, 40, 7}));
    uint8_t r2_after, g2_after, b2_after;
    vga_get_dac(2, &r2_after, &g2_after, &b2_after);
    EXPECT_EQ((int)r2_after, r2);
    EXPECT_EQ((int)g2_after, g2);
    EXPECT_EQ((int)b2_after, b2);
}

TEST_F(Palette, SetPaletteRgbTouchesOnlyItsSlot) {
    for (int16_t slot : {0, 2, 9, 15}) {
        vga_reset();
        set_palette_rgb(slot, 1, 2, 3);
        std::vector<rgb> expected(EGA_STANDARD, EGA_STANDARD + 16);
        expected[slot] = {1, 2, 3};
        EXPECT_EQ(all_slot_colours(), expected) << "slot " << slot;
    }
}

// Each row: the hundredths reading of one call, in order from the starting state, and whether
// that call steps the pulse.
struct pulse_call {
    int hundredths;
    bool steps;
};

TEST_F(Palette, PulseStepsOnlyAfterMoreThanTenHundredths) {
    const pulse_call calls[] = {
        {0, false},   // 0 - (-1) = 1
        {5, false},   // 6
        {9, false},   // 10: not more than 10
        {10, true},   // 11: the first step, last reading 10
        {20, false},  // 10
        {21, true},   // 11
        {95, true},   // 74
        {3, false},   // 103 - 95 = 8
        {8, true},    // 108 - 95 = 13, last reading 8
        {8, false},   // a whole second later reads the same: 0
        {7, true},    // 107 - 8 = 99
        {18, true},   // 11
        {28, false},  // 10
    };
    for (const pulse_call& c : calls) {
        EXPECT_EQ(pulse_at(c.hundredths), c.steps) << "at hundredths " << c.hundredths;
    }
}

TEST_F(Palette, FirstStepGivesGreen41) {
    pulse_at(3);
    EXPECT_EQ(slot_colour(2), EGA_STANDARD[2]);
    pulse_at(12);
    EXPECT_EQ(slot_colour(2), (rgb{0, 41, 0}));
}

TEST_F(Palette, PulseRecoloursSlotTwoOnly) {
    set_view_palette(1);
    std::vector<rgb> before = all_slot_colours();
    pulse_at(50);
    std::vector<rgb> after = all_slot_colours();
    before[2] = {0, 41, 0};
    EXPECT_EQ(after, before);
}

TEST_F(Palette, LevelClimbsTo53FallsTo0AndClimbsAgain) {
    // Levels 31..53, then 52..0, then 1..53, 52..; slot 2 shows green = level + 10.
    std::vector<int> expected;
    for (int level = 31; level <= 53; ++level) expected.push_back(level + 10);
    for (int level = 52; level >= 0; --level) expected.push_back(level + 10);
    for (int level = 1; level <= 53; ++level) expected.push_back(level + 10);
    for (int level = 52; level >= 40; --level) expected.push_back(level + 10);

    std::vector<int> seen;
    int h = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        h = (h + 20) % 100;  // every call 20 hundredths after the last: each one steps
        ASSERT_TRUE(pulse_at(h)) << "call " << i;
        seen.push_back(slot_colour(2).green);
        EXPECT_EQ(slot_colour(2).red, 0);
        EXPECT_EQ(slot_colour(2).blue, 0);
    }
    EXPECT_EQ(seen, expected);
}

}  // namespace

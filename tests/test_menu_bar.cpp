// The menu bar: the hot-spot table, the hit test, where and how a label is drawn, and which labels
// the hover step redraws.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "calendar/menu_bar.h"
#include "gb2312_text.h"
#include "platform/civil_date.h"
#include "platform/device_inputs.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "platform/host_interface.h"
#include "platform/vga_inspect.h"
#include "render/input.h"
#include "render/screen.h"
#include "render/texts.h"
#include "stepped_host.h"

namespace {

void start_screen() {
    start_program(nullptr);
    fill_menu_hotspots();
}

TEST(MenuBar, LabelsAndHotSpots) {
    const char* const labels[MENU_ITEMS] = {"上年", "下年", "某年", "时钟", "关于", "退出"};
    fill_menu_hotspots();
    for (int i = 0; i < MENU_ITEMS; i++) {
        EXPECT_EQ(std::string(MENU_LABELS + 5 * i, 5), gb2312(labels[i]) + '\0') << "item " << i;
        EXPECT_EQ(menu_hotspots[i][0], 424 + 36 * i) << "item " << i;
        EXPECT_EQ(menu_hotspots[i][1], 459 + 36 * i) << "item " << i;
    }
}

struct hit_case {
    int16_t x, y, item;
};

const hit_case HITS[] = {
    {423, 0, -1}, {424, 0, 0},  {639, 14, 5},  {500, 15, -1},  // the edges of the bar
    {429, 5, 0},  {454, 5, 0},  {459, 14, 0},  {460, 0, 1},    // before, after and below a label
    {495, 7, 1},  {496, 7, 2},  {531, 12, 2},  {532, 12, 3},   // where the cells touch
    {567, 13, 3}, {568, 13, 4}, {603, 0, 4},   {604, 0, 5},
    {0, 0, -1},   {300, 5, -1}, {639, 15, -1}, {424, 479, -1},
};

TEST(MenuBar, HitTest) {
    devices_power_on();
    fill_menu_hotspots();
    for (const hit_case& c : HITS) {
        mouse_set_position(c.x, c.y);
        mouse_x = mouse_y = -7;
        EXPECT_EQ(menu_item_at(), c.item) << "(" << c.x << ", " << c.y << ")";
        // The pointer is read into the globals on every call.
        EXPECT_EQ(mouse_x, c.x);
        EXPECT_EQ(mouse_y, c.y);
    }
}

// A label is its two characters at left + 6 on the top row, 24 by 12 pixels, in the colour given,
// and touches nothing around it.
TEST(MenuBar, DrawsALabelInItsCell) {
    for (int16_t item = 0; item < MENU_ITEMS; item++) {
        start_screen();
        draw_menu_label(item, 15);
        int left = 430 + 36 * item, inside = 0, outside = 0;
        const uint8_t* slots = vga_slots();
        for (int y = 0; y < SCREEN_HEIGHT; y++) {
            for (int x = 0; x < SCREEN_WIDTH; x++) {
                uint8_t s = slots[y * SCREEN_WIDTH + x];
                if (s == 0) continue;
                EXPECT_EQ(s, 15) << "(" << x << ", " << y << ")";
                bool in = x >= left && x < left + 24 && y < 12;
                (in ? inside : outside)++;
            }
        }
        EXPECT_GT(inside, 20) << "item " << item;
        EXPECT_EQ(outside, 0) << "item " << item;
    }
}

constexpr uint8_t UNTOUCHED = 9;

struct hover_case {
    int16_t hovered_before;
    int16_t x, y;
    int16_t hovered_after;
    uint8_t colours[MENU_ITEMS];  // of each label afterwards; UNTOUCHED when it was not redrawn
};

const hover_case HOVERS[] = {
    {-1, 470, 5, 1, {9, 15, 9, 9, 9, 9}},   // onto "下年"
    {1, 470, 5, 1, {9, 9, 9, 9, 9, 9}},     // still on it: nothing drawn
    {1, 510, 5, 2, {9, 7, 15, 9, 9, 9}},    // straight on to "某年"
    {2, 300, 300, -1, {9, 9, 7, 9, 9, 9}},  // off the bar
    {-1, 300, 300, -1, {9, 9, 9, 9, 9, 9}}, // still off it
    {5, 424, 14, 0, {15, 9, 9, 9, 9, 7}},   // from the last item to the first
    {3, 567, 0, 3, {9, 9, 9, 9, 9, 9}},
};

// Every label is first painted in a colour the bar never uses, so a label still in it afterwards
// was not redrawn.
TEST(MenuBar, HoverRedrawsOnlyTheLabelsThatChange) {
    for (const hover_case& c : HOVERS) {
        start_screen();
        for (int16_t i = 0; i < MENU_ITEMS; i++) {
            draw_menu_label(i, UNTOUCHED);
        }
        hovered_item = c.hovered_before;
        mouse_set_position(c.x, c.y);
        update_menu_hover();
        EXPECT_EQ(hovered_item, c.hovered_after) << "from " << c.hovered_before << " to (" << c.x << ", " << c.y << ")";
        const uint8_t* slots = vga_slots();
        for (int i = 0; i < MENU_ITEMS; i++) {
            int left = 430 + 36 * i, counts[16] = {};
            for (int y = 0; y < 12; y++) {
                for (int x = left; x < left + 24; x++) {
                    counts[slots[y * SCREEN_WIDTH + x]]++;
                }
            }
            int inked = 24 * 12 - counts[0];
            ASSERT_GT(inked, 0) << "label " << i;
            EXPECT_EQ(counts[c.colours[i]], inked)
                << "label " << i << " from " << c.hovered_before << " to (" << c.x << ", " << c.y << ")";
        }
    }
}

}  // namespace

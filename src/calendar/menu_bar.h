// The calendar view's menu bar: six labels at the top right, the hit test and the hover highlight.
#pragma once
#include <cstdint>

// Every table indexed by item is in this order and says so with "ORDER MENU": grep for it when
// an item is added or moved.
// ORDER MENU
enum menu_item : int16_t {
    MENU_PREVIOUS_YEAR,
    MENU_NEXT_YEAR,
    MENU_ASK_YEAR,
    MENU_CLOCK,
    MENU_ABOUT,
    MENU_EXIT,
    MENU_ITEMS
};
constexpr int16_t MENU_LEFT = 424;
constexpr int16_t MENU_CELL_WIDTH = 36;
constexpr int16_t MENU_BOTTOM = 14;  // the cells reach below the 12 rows of the labels
constexpr int16_t MENU_RIGHT = MENU_LEFT + MENU_CELL_WIDTH * MENU_ITEMS - 1;
constexpr int16_t MENU_COLOUR_NORMAL = 7;
constexpr int16_t MENU_COLOUR_HOVER = 15;

// The labels are MENU_LABELS of render/texts.h (tools/fonts/texts.txt), also ORDER MENU.
extern int16_t menu_hotspots[MENU_ITEMS][2];  // ORDER MENU
extern int16_t hovered_item;

void fill_menu_hotspots();
void draw_menu_label(int16_t item, int16_t colour);
int16_t menu_item_at();
void update_menu_hover();

// No hot spots yet and no label highlighted, as the program starts.
void menu_bar_power_on();

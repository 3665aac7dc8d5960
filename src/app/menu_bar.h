// The calendar view's menu bar: six labels at the top right, the hit test and the hover highlight.
#pragma once
#include <cstdint>

constexpr int16_t MENU_ITEMS = 6;
constexpr int16_t MENU_COLOUR_NORMAL = 7;
constexpr int16_t MENU_COLOUR_HOVER = 15;

extern int16_t menu_hotspots[MENU_ITEMS][2];
extern int16_t hovered_item;

void fill_menu_hotspots();
void draw_menu_label(int16_t item, int16_t colour);
int16_t menu_item_at();
void update_menu_hover();

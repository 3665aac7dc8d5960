// The calendar view's menu bar: six labels in touching 36-pixel cells at the top right.
#include "calendar/menu_bar.h"

#include "render/input.h"
#include "render/screen.h"
#include "render/text_font.h"
#include "render/texts.h"

int16_t menu_hotspots[MENU_ITEMS][2];  // ORDER MENU: {left x, right x}, filled at start-up
int16_t hovered_item = -1;

namespace {

constexpr int16_t MENU_LABEL_INSET = 6;

}  // namespace

void fill_menu_hotspots() {
    for (int16_t i = 0; i < MENU_ITEMS; i++) {
        menu_hotspots[i][0] = (int16_t)(MENU_LEFT + MENU_CELL_WIDTH * i);
        menu_hotspots[i][1] = (int16_t)(menu_hotspots[i][0] + MENU_CELL_WIDTH - 1);
    }
}

void draw_menu_label(int16_t item, int16_t colour) {
    draw_text((int16_t)(menu_hotspots[item][0] + MENU_LABEL_INSET), 0, MENU_LABELS + 5 * item, colour, 0);
}

int16_t menu_item_at() {
    mouse_position(&mouse_x, &mouse_y);
    for (int16_t i = 0; i < MENU_ITEMS; i++) {
        if (menu_hotspots[i][0] <= mouse_x && mouse_x <= menu_hotspots[i][1] && 0 <= mouse_y &&
            mouse_y <= MENU_BOTTOM) {
            return i;
        }
    }
    return -1;
}

// At most two labels are redrawn, the old one first; nothing while the pointer stays put.
void update_menu_hover() {
    int16_t item = menu_item_at();
    if (item == hovered_item) {
        return;
    }
    if (item == -1) {
        draw_menu_label(hovered_item, MENU_COLOUR_NORMAL);
        hovered_item = -1;
        return;
    }
    if (hovered_item != -1) {
        draw_menu_label(hovered_item, MENU_COLOUR_NORMAL);
    }
    hovered_item = item;
    draw_menu_label(item, MENU_COLOUR_HOVER);
}

void menu_bar_power_on() {
    for (int16_t i = 0; i < MENU_ITEMS; i++) {
        menu_hotspots[i][0] = menu_hotspots[i][1] = 0;
    }
    hovered_item = -1;
}

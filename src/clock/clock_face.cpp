// The clock view's static picture: map, dial of 60 marks, emblem and the two lines under it. The
// moving parts are XORed over it later, so it is painted once per entry into the view.
#include "clock/clock_face.h"

#include <cmath>

#include "platform/graphics.h"
#include "render/emblem.h"
#include "render/screen.h"
#include "render/text_font.h"
#include "render/texts.h"
#include "render/world_map.h"

namespace {

constexpr int16_t DIAL_X = 319;
constexpr int16_t DIAL_Y = 239;
constexpr float DIAL_RADIUS = 202.0f;
constexpr double DIAL_PI = 3.14159;  // the dial's own pi: some marks sit a pixel off for it
constexpr int16_t MARK_STEP = 6;
constexpr int16_t HOUR_MARK_STEP = 30;

void draw_hour_mark(int16_t x, int16_t y) {
    setfillstyle(SOLID_FILL, 2);
    bar((int16_t)(x - 4), (int16_t)(y - 4), (int16_t)(x + 4), (int16_t)(y + 4));
    setcolor(15);
    line((int16_t)(x - 5), (int16_t)(y - 5), (int16_t)(x + 4), (int16_t)(y - 5));
    line((int16_t)(x - 5), (int16_t)(y - 5), (int16_t)(x - 5), (int16_t)(y + 5));
    setcolor(0);
    line((int16_t)(x + 5), (int16_t)(y + 5), (int16_t)(x - 4), (int16_t)(y + 5));
    line((int16_t)(x + 5), (int16_t)(y + 5), (int16_t)(x + 5), (int16_t)(y - 5));
}

void draw_minute_mark(int16_t x, int16_t y) {
    setcolor(1);
    line((int16_t)(x - 1), (int16_t)(y - 1), x, (int16_t)(y - 1));
    line((int16_t)(x - 1), (int16_t)(y - 1), (int16_t)(x - 1), y);
    setcolor(8);
    line((int16_t)(x + 1), (int16_t)(y - 1), (int16_t)(x - 1), (int16_t)(y + 1));
    setcolor(15);
    line((int16_t)(x + 1), (int16_t)(y + 1), (int16_t)(x + 1), y);
    line((int16_t)(x + 1), (int16_t)(y + 1), x, (int16_t)(y + 1));
}

}  // namespace

// The centre is kept as a float and truncated, never rounded: the dial's slight asymmetry is part
// of its picture.
void mark_centre(int16_t angle, int16_t* x, int16_t* y) {
    double a = angle / 180.0f * DIAL_PI;
    float fx = (float)(DIAL_X + DIAL_RADIUS * std::cos(a));
    float fy = (float)(DIAL_Y - DIAL_RADIUS * std::sin(a));
    *x = (int16_t)fx;
    *y = (int16_t)fy;
}

void draw_clock_face() {
    fill_box(0, 0, 639, 479, 0);
    mouse_hide();
    draw_world_map();
    setlinestyle(SOLID_LINE, 1, NORM_WIDTH);  // the map leaves its last user pattern behind
    for (int16_t angle = 0; angle < 360; angle = (int16_t)(angle + MARK_STEP)) {
        int16_t x, y;
        mark_centre(angle, &x, &y);
        if (angle % HOUR_MARK_STEP == 0) {
            draw_hour_mark(x, y);
        } else {
            draw_minute_mark(x, y);
        }
    }
    draw_emblem(289, 80, 349, 148, 15);
    draw_text(271, 150, STUDIO_TEXT, 15, 0);
    draw_text(265, 168, AUTHOR_TEXT, 15, 0);
    mouse_show();
}

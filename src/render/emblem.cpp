// The studio emblem: two mirrored panels with a ring and dot each, built from lines and arcs.
#include "render/emblem.h"

#include "platform/graphics.h"

// The ring row's factor is kept in single precision, as the figure was first laid out with it.
static const float RING_ROW_FACTOR = 0.382f;

void measure_emblem(int16_t x1, int16_t y1, int16_t x2, int16_t y2, emblem_measures* m) {
    m->w = (int16_t)(x2 - x1 + 1);
    m->h = (int16_t)(y2 - y1 + 1);
    m->u = (int16_t)(m->w / 8);
    m->q = (int16_t)(m->w / 4);
    m->mx = (int16_t)(x1 + m->w / 2);
    m->side_length = (int16_t)(m->h - 2 * m->u);
    // Truncated, never rounded.
    m->ring_radius = (int16_t)(m->q * 0.7);
    m->dot_radius = (int16_t)(m->q * 0.2);
    m->cy = (int16_t)(y1 + m->h * (double)RING_ROW_FACTOR);
}

void draw_emblem(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    emblem_measures m;
    measure_emblem(x1, y1, x2, y2, &m);
    const int16_t u = m.u;
    const int16_t mx = m.mx;

    setlinestyle(SOLID_LINE, 1, NORM_WIDTH);
    setfillstyle(SOLID_FILL, colour);
    setcolor(colour);

    line(x1, y1, x1, (int16_t)(y1 + m.side_length));
    line(x2, y1, x2, (int16_t)(y1 + m.side_length));
    line(mx, (int16_t)(y2 - m.side_length), mx, y2);

    circle((int16_t)(x1 + m.q), m.cy, m.ring_radius);
    circle((int16_t)(x2 - m.q), m.cy, m.ring_radius);
    fillellipse((int16_t)(x1 + m.q), m.cy, m.dot_radius, m.dot_radius);
    fillellipse((int16_t)(x2 - m.q), m.cy, m.dot_radius, m.dot_radius);

    // Top edge, then the same profile again for the bottom edge, 2u above y2.
    const int16_t tops[2] = {y1, (int16_t)(y2 - 2 * u)};
    for (int16_t top : tops) {
        arc((int16_t)(x1 + u), top, 180, 270, u);
        arc((int16_t)(mx - u), (int16_t)(top + 2 * u), 0, 90, u);
        line((int16_t)(x1 + u), (int16_t)(top + u), (int16_t)(mx - u), (int16_t)(top + u));
        arc((int16_t)(x2 - u), top, 270, 0, u);
        arc((int16_t)(mx + u), (int16_t)(top + 2 * u), 90, 180, u);
        line((int16_t)(mx + u), (int16_t)(top + u), (int16_t)(x2 - u), (int16_t)(top + u));
    }
}

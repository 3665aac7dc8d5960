// The studio emblem, scaled into a rectangle.
#pragma once
#include <cstdint>

void draw_emblem(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);

// The figure's measures for a rectangle, as draw_emblem derives them.
struct emblem_measures {
    int16_t w, h;         // width and height
    int16_t u;            // radius of the eight quarter circles
    int16_t q;            // distance of the ring centres from the sides
    int16_t mx;           // column of the middle line
    int16_t side_length;  // length of the side lines
    int16_t ring_radius;
    int16_t dot_radius;
    int16_t cy;           // row of the ring centres
};
void measure_emblem(int16_t x1, int16_t y1, int16_t x2, int16_t y2, emblem_measures* m);

// The graphics kernel: the drawing operations the program uses, on the emulated VGA. Every
// coordinate is inclusive; every figure is clipped at the screen edge.
#pragma once
#include <cstdint>

constexpr int16_t DETECT = 0;
constexpr int16_t VGA_DRIVER = 9;
constexpr int16_t VGAHI_MODE = 2;

constexpr int16_t SOLID_LINE = 0;
constexpr int16_t USERBIT_LINE = 4;
constexpr int16_t NORM_WIDTH = 1;
constexpr int16_t EMPTY_FILL = 0;  // fills with colour 0; every other pattern fills solid
constexpr int16_t SOLID_FILL = 1;
constexpr int16_t COPY_PUT = 0;
constexpr int16_t XOR_PUT = 1;
// putimage only; line drawing knows COPY_PUT and XOR_PUT.
constexpr int16_t OR_PUT = 2;
constexpr int16_t AND_PUT = 3;
constexpr int16_t NOT_PUT = 4;

// The EGA/VGA driver, linked in so that no driver file is read.
constexpr int16_t EGAVGA_DRIVER = VGA_DRIVER;
int16_t registerbgidriver(int16_t driver);
// Enters 640 x 480 x 16: resets the adapter and the drawing state; detection picks VGA_DRIVER and
// VGAHI_MODE.
void initgraph(int16_t* driver, int16_t* mode, const char* path);
void closegraph();
// The kernel as the machine starts: not in graphics mode, colours 15, solid lines, COPY_PUT, no
// XOR figure drawn yet. Leaves the adapter alone (vga_power_on).
void graphics_power_on();

void setcolor(int16_t colour);
void setfillstyle(int16_t pattern, int16_t colour);
// style SOLID_LINE or USERBIT_LINE with its 16-bit pattern, thickness 1 (other thicknesses draw
// as 1, other styles are ignored). A line's pattern runs from its left end, or its top end when
// it is vertical, whichever end it is drawn from: bit 15 at the first pixel, a 0 bit leaves the
// pixel alone. Lines are the same pixels whichever end they are drawn from.
void setlinestyle(int16_t style, uint16_t pattern, int16_t thickness);
// COPY_PUT or XOR_PUT (other values are ignored). In XOR mode line, rectangle and drawpoly toggle
// each pixel of the figure once, shared corners and crossings included.
void setwritemode(int16_t mode);
int16_t getcolor();

void bar(int16_t left, int16_t top, int16_t right, int16_t bottom);
void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void rectangle(int16_t left, int16_t top, int16_t right, int16_t bottom);
// points: x, y pairs, count of them given by num_points.
void drawpoly(int16_t num_points, const int16_t* points);
void circle(int16_t x, int16_t y, int16_t radius);
// Counter-clockwise from start to end, in degrees, 0 at three o'clock.
void arc(int16_t x, int16_t y, int16_t start_angle, int16_t end_angle, int16_t radius);
void fillellipse(int16_t x, int16_t y, int16_t x_radius, int16_t y_radius);

struct palette_record {
    uint8_t size;
    int8_t colors[16];
};
void getpalette(palette_record* palette);
// colour is a DAC index as getpalette reports it; components 0-63.
void setrgbpalette(int16_t colour, int16_t red, int16_t green, int16_t blue);

// Screen areas: imagesize gives the bytes getimage stores for the rectangle (a 4-byte header, then
// the pixels); putimage puts such a block back with its top-left corner at (left, top).
uint32_t imagesize(int16_t left, int16_t top, int16_t right, int16_t bottom);
void getimage(int16_t left, int16_t top, int16_t right, int16_t bottom, void* buffer);
void putimage(int16_t left, int16_t top, const void* buffer, int16_t op);

// The graphics kernel on the emulated screen: lines and their patterns, XOR figures, fills,
// circles, arcs, ellipses, clipping, the palette calls and screen areas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "platform/graphics.h"
#include "platform/machine_inspect.h"
#include "platform/vga_inspect.h"

namespace {

using pixel = std::pair<int, int>;
using pixel_set = std::set<pixel>;
using screen = std::vector<uint8_t>;

// Puts the screen and the drawing settings back to their defaults by entering graphics mode again.
// Tests call this between cases instead of undoing colour, fill, line style or write mode, so
// whatever a case needs must be set after it.
void start() {
    int16_t driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
}

// Copies one byte per pixel, row by row, so pixel (x, y) sits at y * SCREEN_WIDTH + x. Being a
// copy, it keeps its picture while later drawing changes the screen.
screen snapshot() {
    return screen(vga_slots(), vga_slots() + SCREEN_WIDTH * SCREEN_HEIGHT);
}

// Collects the pixels whose slot is not 0. Drawing in colour 0 cannot be seen this way, and on a
// painted background the set would hold the background too, so callers use it after drawing on a
// blank screen.
pixel_set lit() {
    pixel_set s;
    const uint8_t* slots = vga_slots();
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            if (slots[y * SCREEN_WIDTH + x]) {
                s.insert({x, y});
            }
        }
    }
    return s;
}

// The pixels a drawing sets on a blank screen in colour 15, copy mode.
pixel_set drawn(const std::function<void()>& draw) {
    // Restarting wipes the screen and the settings. A test that needs a figure's shape as well as
    // its own scene therefore calls drawn() first and sets up the scene afterwards.
    start();
    draw();
    return lit();
}

// The same seed gives the same picture each time, which lets a test draw one figure on two equal
// backgrounds and compare the results. The pixels are put directly, without going through the
// kernel's own fills.
void noisy_background(unsigned seed) {
    std::mt19937 random(seed);
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            vga_put_pixel(x, y, (uint8_t)(random() & 15));
        }
    }
}

// Nothing lands in the display memory below the shown screen.
bool memory_below_screen_clear() {
    // Each plane holds eight pixels in a byte, so the shown screen takes 640 * 480 / 8 = 38400
    // bytes, offsets 0 to 38399. Graphics register 4 chooses the plane that reads come from, so
    // the scan is repeated for each of the four planes.
    for (uint8_t plane = 0; plane < 4; plane++) {
        outportb(VGA_GRAPHICS_INDEX, 4);
        outportb(VGA_GRAPHICS_DATA, plane);
        for (uint32_t offset = 38400; offset < 65536; offset++) {
            if (vga_read((uint16_t)offset)) {
                return false;
            }
        }
    }
    // The index port still selects register 4 here, so this single write sets the read plane back
    // to 0. The index itself stays at 4, which matters to a caller that looks at it.
    outportb(VGA_GRAPHICS_DATA, 0);
    return true;
}

TEST(GraphicsState, InitgraphDetectsAndStartsFromTheDefaults) {
    EXPECT_GE(registerbgidriver(EGAVGA_DRIVER), 0);
    // Each setting is moved away from its default before initgraph is called, so the checks below
    // can pass only if the call itself restores them. A pattern of 0x0000, for one, would leave
    // the later line invisible.
    setcolor(3);
    setfillstyle(SOLID_FILL, 5);
    setlinestyle(USERBIT_LINE, 0x0000, 1);
    setwritemode(XOR_PUT);
    vga_put_pixel(1, 1, 7);
    int16_t driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(driver, VGA_DRIVER);
    EXPECT_EQ(mode, VGAHI_MODE);
    EXPECT_TRUE(graphics_active());
    EXPECT_EQ(getcolor(), 15);
    EXPECT_EQ(vga_get_pixel(1, 1), 0) << "the adapter is reset";
    // Drawing the line twice tells copy from XOR: in XOR mode the second pass would turn 15 back
    // into 0, and the loop below would find an empty row.
    line(10, 10, 20, 10);
    line(10, 10, 20, 10);  // copy mode: the second line changes nothing
    bar(10, 20, 12, 22);
    for (int x = 10; x <= 20; x++) {
        EXPECT_EQ(vga_get_pixel(x, 10), 15) << "solid line in colour 15, x " << x;
    }
    EXPECT_EQ(vga_get_pixel(11, 21), 15) << "solid fill in colour 15";
    closegraph();
    EXPECT_FALSE(graphics_active());
}

// graphics_power_on returns the kernel to how the machine starts: out of graphics mode, and
// initgraph after it draws as on a fresh start, XOR figures included.
TEST(GraphicsState, PowerOnLeavesTheKernelAsTheMachineStarts) {
    int16_t driver = DETECT, mode = 0;
    // The scene begins with XOR figures that share pixels: the diagonal ends on two corners of the
    // rectangle, so (10, 10) and (40, 30) are toggled twice and end dark. It then draws a
    // patterned line in copy mode, so a wrong write mode or line style changes the result.
    auto draw_scene = [&] {
        initgraph(&driver, &mode, "");
        setwritemode(XOR_PUT);
        rectangle(10, 10, 40, 30);
        line(10, 10, 40, 30);
        setwritemode(COPY_PUT);
        setlinestyle(USERBIT_LINE, 0xF0F0, 1);
        line(0, 50, 100, 50);
        return std::vector<uint8_t>(vga_slots(), vga_slots() + SCREEN_WIDTH * SCREEN_HEIGHT);
    };
    graphics_power_on();
    std::vector<uint8_t> first = draw_scene();
    // Colour, fill and write mode are disturbed and a circle is drawn in between. There is no
    // closegraph before the next graphics_power_on, so that call alone has to leave graphics mode
    // and bring back colour 15.
    setcolor(3);
    setfillstyle(EMPTY_FILL, 5);
    setwritemode(XOR_PUT);
    circle(100, 100, 20);
    graphics_power_on();
    EXPECT_FALSE(graphics_active());
    EXPECT_EQ(getcolor(), 15);
    EXPECT_EQ(draw_scene(), first);
    closegraph();
}

struct segment_case {
    int x1, y1, x2, y2;
};

// The cases cover a single point, both axes, both diagonals, and shallow and steep slopes. Some
// pass exactly halfway between two pixels: {5, 5, 11, 8} has the ideal y 5.5 at x 6, where
// rounding could differ between the two directions of drawing.
const segment_case LINES[] = {
    {10, 10, 10, 10}, {10, 10, 60, 10},  {10, 10, 10, 60},  {10, 10, 60, 60},  {60, 10, 10, 60},
    {0, 0, 4, 1},     {0, 0, 1, 4},      {5, 5, 11, 8},     {100, 50, 37, 71}, {319, 239, 319, 52},
    {319, 239, 506, 239}, {319, 239, 449, 316}, {309, 238, 319, 87}, {0, 479, 639, 0}, {3, 7, 200, 9},
};

TEST(GraphicsLines, SamePixelsFromEitherEndAndWithinHalfAPixel) {
    for (const segment_case& c : LINES) {
        pixel_set forward = drawn([&] { line(c.x1, c.y1, c.x2, c.y2); });
        pixel_set backward = drawn([&] { line(c.x2, c.y2, c.x1, c.y1); });
        EXPECT_EQ(forward, backward) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        EXPECT_TRUE(forward.count({c.x1, c.y1}) && forward.count({c.x2, c.y2})) << "both ends included";
        int dx = std::abs(c.x2 - c.x1), dy = std::abs(c.y2 - c.y1);
        bool x_major = dx >= dy;
        // Both ends count, so there is one pixel more than the longer distance: {0, 0, 4, 1} gives
        // 4 + 1 = 5 pixels, and a single point gives 1.
        EXPECT_EQ((int)forward.size(), (x_major ? dx : dy) + 1) << "one pixel per step";
        std::set<int> majors;
        for (const pixel& p : forward) {
            majors.insert(x_major ? p.first : p.second);
            // The ideal coordinate across the line is computed from the one along it. For {5, 5,
            // 11, 8} at x 8 it is 5 + 3 * 3 / 6 = 6.5, so y 6 and y 7 both pass. A single point
            // counts as x-major with dx 0, hence the guard against dividing by zero; the other
            // branch has dy above dx, so it needs none.
            double ideal = x_major ? (dx ? c.y1 + (double)(p.first - c.x1) * (c.y2 - c.y1) / (c.x2 - c.x1) : c.y1)
                                   : c.x1 + (double)(p.second - c.y1) * (c.x2 - c.x1) / (c.y2 - c.y1);
            EXPECT_LE(std::fabs((x_major ? p.second : p.first) - ideal), 0.5)
                << "pixel " << p.first << "," << p.second << " of " << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        }
        EXPECT_EQ(majors.size(), forward.size()) << "no two pixels share a step";
    }
}

// Drawn partly off the screen, a figure shows exactly the pixels it has when drawn whole and moved.
void expect_clipped_like_shifted(const std::function<void(int, int)>& figure, int ox, int oy, int sx, int sy,
                                 const char* what) {
    // The figure is drawn once at the edge and once moved by (sx, sy) to where it fits whole.
    // Moving the second set back and dropping what falls outside the screen gives the expected
    // pixels, so clipping must not bend a line or shift its pattern.
    pixel_set clipped = drawn([&] { figure(ox, oy); });
    pixel_set whole = drawn([&] { figure(ox + sx, oy + sy); });
    pixel_set expected;
    for (const pixel& p : whole) {
        int x = p.first - sx, y = p.second - sy;
        if (x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT) {
            expected.insert({x, y});
        }
    }
    // These two checks keep a case from passing without testing anything: some of the figure must
    // be on the screen and some of it must be cut off.
    EXPECT_FALSE(expected.empty()) << what;
    EXPECT_LT(expected.size(), whole.size()) << what << ": the case must reach past the edge";
    EXPECT_EQ(clipped, expected) << what << " at " << ox << "," << oy;
    EXPECT_TRUE(memory_below_screen_clear()) << what;
}

TEST(GraphicsClipping, EveryFigureAtEveryEdgeShowsItsOnScreenPart) {
    const struct {
        const char* what;
        std::function<void(int, int)> figure;
    } figures[] = {
        {"shallow line", [](int x, int y) { line(x - 70, y - 20, x + 50, y + 25); }},
        {"steep line", [](int x, int y) { line(x + 30, y - 60, x - 15, y + 55); }},
        {"patterned line", [](int x, int y) { setlinestyle(USERBIT_LINE, 0xF0C3, 1); line(x + 40, y + 30, x - 45, y - 29); }},
        {"rectangle", [](int x, int y) { rectangle(x - 30, y - 20, x + 30, y + 20); }},
        {"polygon", [](int x, int y) {
             // Five points describe four corners, because the last repeats the first to close the
             // outline.
             const int16_t p[] = {(int16_t)(x - 9), (int16_t)(y - 1), (int16_t)(x + 40), (int16_t)(y - 50),
                                  (int16_t)(x + 9), (int16_t)y, (int16_t)(x - 40), (int16_t)(y + 34),
                                  (int16_t)(x - 9), (int16_t)(y - 1)};
             drawpoly(5, p);
         }},
        {"bar", [](int x, int y) { bar(x + 25, y + 25, x - 25, y - 25); }},
        {"circle", [](int x, int y) { circle(x, y, 40); }},
        {"arc", [](int x, int y) { arc(x, y, 30, 300, 40); }},
        {"ellipse", [](int x, int y) { setcolor(12); fillellipse(x, y, 45, 20); }},
    };
    // Each entry is an origin near an edge and the shift that brings the figure fully onto the
    // screen. At (-20, 200) the circle of radius 40 spans x -60 to 20; shifted by 150 it spans 90
    // to 170. The last entry cuts figures at two edges at once, in the top left corner.
    const struct {
        int x, y, sx, sy;
    } edges[] = {{-20, 200, 150, 0}, {630, 200, -300, 0}, {300, -15, 0, 200}, {300, 470, 0, -200}, {0, 0, 200, 200}};
    for (const auto& f : figures) {
        for (const auto& e : edges) {
            expect_clipped_like_shifted(f.figure, e.x, e.y, e.sx, e.sy, f.what);
        }
    }
}

// Coordinates go to the ends of the 16-bit range, where a difference such as 32767 - (-32768) =
// 65535 no longer fits a signed 16-bit value. The counts follow from the screen size: the diagonal
// runs where x equals y, so it shows one pixel in each of 480 rows, and the rectangle from -1 to
// 640 lies just outside.
TEST(GraphicsClipping, FarOffCoordinatesDrawOnlyWhatCrossesTheScreen) {
    const struct {
        const char* what;
        std::function<void()> draw;
        int expected_pixels;  // -1: only checked for staying on the screen
    } cases[] = {
        {"diagonal through the corner", [] { line(-30000, -30000, 30000, 30000); }, 480},
        {"row across", [] { line(32767, 100, -32768, 100); }, 640},
        {"column down", [] { line(320, -32768, 320, 32767); }, 480},
        {"wholly left", [] { line(-32768, -5, -1, 470); }, 0},
        {"wholly below", [] { line(0, 480, 639, 32767); }, 0},
        {"steep and far", [] { line(-1000, -30000, 1500, 30000); }, -1},
        {"rectangle round the screen", [] { rectangle(-1, -1, 640, 480); }, 0},
        {"rectangle far off", [] { rectangle(-32768, -32768, 32767, 32767); }, 0},
        {"huge polygon", [] { const int16_t p[] = {-32768, 0, 32767, 479, 0, -32768, -32768, 0}; drawpoly(4, p); }, -1},
        {"bar over everything", [] { bar(-32768, -32768, 32767, 32767); }, 640 * 480},
        {"circle round the screen", [] { circle(320, 240, 30000); }, 0},
        {"circle far off", [] { circle(-32768, 32767, 32767); }, 0},
        {"arc far off", [] { arc(32767, 32767, 0, 360, 100); }, 0},
        {"ellipse over everything", [] { fillellipse(320, 240, 32767, 32767); }, 640 * 480},
        {"ellipse far off", [] { fillellipse(-32768, -32768, 30000, 100); }, 0},
    };
    for (const auto& c : cases) {
        start();
        c.draw();
        if (c.expected_pixels >= 0) {
            EXPECT_EQ((int)lit().size(), c.expected_pixels) << c.what;
        }
        EXPECT_TRUE(memory_below_screen_clear()) << c.what;
    }
    // The steep far line keeps to its ideal course, one pixel in each row it crosses.
    pixel_set steep = drawn([] { line(-1000, -30000, 1500, 30000); });
    std::set<int> rows;
    for (const pixel& p : steep) {
        rows.insert(p.second);
        // The line moves 2500 columns in 60000 rows, one column in 24 rows. At row 0 the ideal x
        // is -1000 + 30000 / 24 = 250 and at row 479 it is just under 270, so it is on the screen
        // in every row.
        double ideal = -1000 + (p.second + 30000.0) * 2500.0 / 60000.0;
        EXPECT_LE(std::fabs(p.first - ideal), 0.5) << p.first << "," << p.second;
    }
    // Equal counts of rows and pixels, both 480, mean that each row holds exactly one pixel and
    // none is skipped.
    EXPECT_EQ(rows.size(), 480u);
    EXPECT_EQ(steep.size(), 480u);
}

TEST(GraphicsLinePatterns, SetExactlyTheOneBitsFromTheLeftOrTopEnd) {
    const struct {
        uint16_t pattern;
        int x1, y1, x2, y2;
    } cases[] = {
        {0x0000, 240, 30, 255, 30}, {0xFFFF, 255, 30, 240, 30}, {0x0FFF, 255, 31, 240, 31},
        {0x0FFF, 240, 31, 255, 31}, {0x8001, 16, 32, 31, 32},   {0xA5C3, 100, 33, 139, 33},
        {0xA5C3, 139, 34, 100, 34}, {0xF000, 50, 90, 50, 60},   {0xCCCC, 70, 60, 70, 90},
        {0x9249, 300, 200, 340, 190}, {0x9249, 340, 190, 300, 200}, {0xF0F0, 5, 400, 25, 440},
    };
    const uint8_t BACKGROUND = 3, COLOUR = 8;
    for (const auto& c : cases) {
        // The solid line gives the set of pixels the pattern chooses from. It is taken before the
        // scene is painted, because drawn() restarts the screen.
        pixel_set solid = drawn([&] { line(c.x1, c.y1, c.x2, c.y2); });
        start();
        bar(0, 0, 639, 479);
        setfillstyle(SOLID_FILL, BACKGROUND);
        bar(0, 0, 639, 479);
        setcolor(COLOUR);
        setlinestyle(USERBIT_LINE, c.pattern, NORM_WIDTH);
        line(c.x1, c.y1, c.x2, c.y2);
        // Step i of the line counts from its left end, or its top end when it is vertical.
        bool from_first = c.x1 < c.x2 || (c.x1 == c.x2 && c.y1 < c.y2);
        int sx = from_first ? c.x1 : c.x2, sy = from_first ? c.y1 : c.y2;
        bool x_major = std::abs(c.x2 - c.x1) >= std::abs(c.y2 - c.y1);
        for (int y = 0; y < SCREEN_HEIGHT; y++) {
            for (int x = 0; x < SCREEN_WIDTH; x++) {
                uint8_t want = BACKGROUND;
                if (solid.count({x, y})) {
                    int i = x_major ? x - sx : std::abs(y - sy);
                    // Bit 15 belongs to step 0 and the pattern repeats after 16 steps. With 0x0FFF
                    // on x 240 to 255, steps 0 to 3 are off and 244 to 255 are drawn, whichever
                    // end is given first. On the 40-pixel line from 100, x 116 is step 16 and uses
                    // bit 15 again.
                    if (c.pattern & (0x8000 >> (i % 16))) {
                        want = COLOUR;
                    }
                }
                // A zero bit must leave the background colour 3 in place. A line that painted its
                // gaps in colour 0 would fail here.
                ASSERT_EQ(vga_get_pixel(x, y), want)
                    << "pattern " << std::hex << c.pattern << std::dec << " line " << c.x1 << "," << c.y1 << " "
                    << c.x2 << "," << c.y2 << " at " << x << "," << y;
            }
        }
    }
}

TEST(GraphicsXor, FiguresToggleEachPixelOnceAndVanishWhenDrawnTwice) {
    // These outlines meet their own pixels again: at the shared first and last point, at the
    // crossing (150, 150), or along the whole way back in BACKTRACK. If each leg were XORed
    // separately, pixels met twice would be toggled back and vanish from the figure.
    static const int16_t HAND[] = {309, 238, 319, 87, 329, 239, 318, 273, 309, 238};
    static const int16_t CROSSING[] = {100, 100, 200, 200, 200, 100, 100, 200, 100, 100};
    static const int16_t BACKTRACK[] = {50, 50, 90, 70, 50, 50};
    // Far more pixels than one figure usually has (over 7000), crossing itself on every leg.
    static const int16_t ZIGZAG[] = {0, 0, 80, 479, 160, 0, 240, 479, 320, 0, 400, 479, 480, 0, 560, 479, 639, 0,
                                     0, 479, 639, 240, 0, 0};
    const struct {
        const char* what;
        std::function<void()> draw;
        std::vector<pixel> vertices;
    } figures[] = {
        {"line", [] { line(12, 300, 501, 233); }, {{12, 300}, {501, 233}}},
        {"rectangle", [] { rectangle(40, 30, 140, 90); }, {{40, 30}, {140, 30}, {40, 90}, {140, 90}}},
        {"rectangle, corners swapped", [] { rectangle(140, 90, 40, 30); }, {{40, 30}, {140, 90}}},
        {"flat rectangle", [] { rectangle(200, 50, 260, 50); }, {{200, 50}, {260, 50}}},
        {"one-pixel rectangle", [] { rectangle(7, 7, 7, 7); }, {{7, 7}}},
        {"hand outline", [] { drawpoly(5, HAND); }, {{309, 238}, {319, 87}, {329, 239}, {318, 273}}},
        {"crossing outline", [] { drawpoly(5, CROSSING); }, {{100, 100}, {200, 200}, {150, 150}}},
        {"there and back", [] { drawpoly(3, BACKTRACK); }, {{50, 50}, {90, 70}}},
        {"screen-wide zigzag", [] { drawpoly(12, ZIGZAG); }, {{0, 0}, {80, 479}, {639, 240}}},
        {"patterned rectangle", [] { setlinestyle(USERBIT_LINE, 0xE4E4, 1); rectangle(300, 300, 331, 340); }, {{300, 300}}},
    };
    const uint8_t COLOUR = 4;
    for (const auto& f : figures) {
        // The shape is recorded in copy mode on a blank screen, where drawing a pixel twice does
        // no harm. It then serves as the list of pixels that the XOR drawing has to toggle.
        pixel_set shape = drawn(f.draw);
        for (const pixel& v : f.vertices) {
            EXPECT_TRUE(shape.count(v)) << f.what << ": vertex " << v.first << "," << v.second << " is drawn";
        }
        start();
        noisy_background(7);
        screen before = snapshot();
        setwritemode(XOR_PUT);
        setcolor(COLOUR);
        f.draw();
        screen once = snapshot();
        int wrong = 0;
        for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; i++) {
            bool in = shape.count({i % SCREEN_WIDTH, i / SCREEN_WIDTH}) > 0;
            // Inside the shape the old slot is combined with colour 4, so 6 becomes 2 and 2
            // becomes 6. Outside it the slot must be unchanged, and the sum counts both kinds of
            // error.
            wrong += once[i] != (in ? (before[i] ^ COLOUR) : before[i]);
        }
        EXPECT_EQ(wrong, 0) << f.what << ": every pixel of the figure toggled exactly once";
        f.draw();
        EXPECT_TRUE(snapshot() == before) << f.what << ": drawn twice, the screen is as it was";
    }
}

TEST(GraphicsXor, FillsCirclesAndArcsCopyInXorMode) {
    const struct {
        const char* what;
        std::function<void()> draw;
    } figures[] = {
        {"bar", [] { bar(20, 20, 80, 60); }},
        {"fillellipse", [] { fillellipse(200, 200, 30, 18); }},
        {"filled circle", [] { fillellipse(300, 100, 12, 12); }},
        {"circle", [] { circle(400, 300, 50); }},
        {"arc", [] { arc(100, 400, 180, 270, 40); }},
    };
    for (const auto& f : figures) {
        start();
        noisy_background(11);
        setfillstyle(SOLID_FILL, 9);
        setcolor(6);
        f.draw();
        screen copied = snapshot();
        // The reference above was drawn in copy mode. The same seed rebuilds the same background,
        // so the write mode is the only difference between the two drawings.
        start();
        noisy_background(11);
        setfillstyle(SOLID_FILL, 9);
        setcolor(6);
        setwritemode(XOR_PUT);
        f.draw();
        EXPECT_TRUE(snapshot() == copied) << f.what;
        // Drawing again separates the two modes once more: XOR would bring the noise back, while
        // copying the same colours leaves the picture as it is.
        f.draw();
        EXPECT_TRUE(snapshot() == copied) << f.what << ": a second drawing changes nothing";
    }
}

TEST(GraphicsBar, FillsInclusiveCornersInAnyOrderWithoutOutline) {
    const struct {
        int left, top, right, bottom;
    } bars[] = {{10, 20, 30, 25}, {30, 25, 10, 20}, {30, 20, 10, 25}, {5, 5, 5, 5}, {600, 470, 639, 479}};
    for (const auto& b : bars) {
        start();
        // The drawing colour differs from the fill colour on purpose, so an outline would appear
        // as 4 where the loop expects 9.
        setcolor(4);
        setfillstyle(SOLID_FILL, 9);
        bar(b.left, b.top, b.right, b.bottom);
        int x0 = std::min(b.left, b.right), x1 = std::max(b.left, b.right);
        int y0 = std::min(b.top, b.bottom), y1 = std::max(b.top, b.bottom);
        pixel_set expected;
        for (int y = y0; y <= y1; y++) {
            for (int x = x0; x <= x1; x++) {
                expected.insert({x, y});
                ASSERT_EQ(vga_get_pixel(x, y), 9) << x << "," << y;
            }
        }
        // Comparing the whole set of lit pixels also catches anything painted outside the corners,
        // which the loop above does not look at.
        EXPECT_EQ(lit(), expected) << b.left << "," << b.top << " " << b.right << "," << b.bottom;
    }
    start();
    bar(0, 0, 639, 479);
    // The empty fill must paint 0 even though colour 9 is passed with it. Column 111 is the first
    // one past the inclusive right edge and keeps the white of the first bar.
    setfillstyle(EMPTY_FILL, 9);
    bar(100, 100, 110, 110);
    EXPECT_EQ(vga_get_pixel(105, 105), 0) << "the empty fill clears";
    EXPECT_EQ(vga_get_pixel(111, 105), 15);
}

TEST(GraphicsCircle, SymmetricWithExactExtremesAndOnTheRadius) {
    for (int r : {0, 1, 2, 3, 5, 10, 31, 100, 202}) {
        const int cx = 320, cy = 240;
        pixel_set ring = drawn([&] { circle(cx, cy, r); });
        for (const pixel& e : std::vector<pixel>{{cx + r, cy}, {cx - r, cy}, {cx, cy + r}, {cx, cy - r}}) {
            EXPECT_TRUE(ring.count(e)) << "r " << r << " extreme " << e.first << "," << e.second;
        }
        for (const pixel& p : ring) {
            int dx = p.first - cx, dy = p.second - cy;
            // Two reflections over the axes and two over the diagonals are enough: since every
            // pixel of the ring is tested, they combine to the full eightfold symmetry.
            const pixel mirrors[] = {{-dx, dy}, {dx, -dy}, {dy, dx}, {-dy, -dx}};
            for (const pixel& m : mirrors) {
                ASSERT_TRUE(ring.count({cx + m.first, cy + m.second})) << "r " << r << " mirror of " << dx << "," << dy;
            }
            ASSERT_LE(std::fabs(std::hypot(dx, dy) - r), 0.5) << "r " << r << " pixel " << dx << "," << dy;
            // Radius 0 is a single pixel without neighbours, so the gap check is left out for the
            // smallest rings.
            if (r >= 2) {
                int neighbours = 0;
                for (int ny = -1; ny <= 1; ny++) {
                    for (int nx = -1; nx <= 1; nx++) {
                        neighbours += (nx || ny) && ring.count({p.first + nx, p.second + ny});
                    }
                }
                ASSERT_GE(neighbours, 2) << "r " << r << ": the ring has no gap at " << dx << "," << dy;
            }
        }
    }
}

TEST(GraphicsArc, QuartersOfTheCircleWithBothEnds) {
    // The emblem's arcs for the clock face: x1 289, y1 80, x2 349, u 7, mx 319.
    const int x1 = 289, y1 = 80, x2 = 349, u = 7, mx = 319;
    // Angles run counter-clockwise from the right, while y grows downwards on the screen. So 180
    // to 270 goes from the left to the bottom, where dx <= 0 and dy >= 0. The table also covers an
    // end angle of 0 after 270, a negative start, a full turn, and 90 to 90, which leaves just the
    // top pixel.
    const struct {
        int cx, cy, start, end;
        pixel from, to;
        bool (*keeps)(int dx, int dy);  // on-screen dx, dy from the centre
    } arcs[] = {
        {x1 + u, y1, 180, 270, {x1, y1}, {x1 + u, y1 + u}, [](int dx, int dy) { return dx <= 0 && dy >= 0; }},
        {mx - u, y1 + 2 * u, 0, 90, {mx, y1 + 2 * u}, {mx - u, y1 + u}, [](int dx, int dy) { return dx >= 0 && dy <= 0; }},
        {x2 - u, y1, 270, 0, {x2 - u, y1 + u}, {x2, y1}, [](int dx, int dy) { return dx >= 0 && dy >= 0; }},
        {mx + u, y1 + 2 * u, 90, 180, {mx + u, y1 + u}, {mx, y1 + 2 * u}, [](int dx, int dy) { return dx <= 0 && dy <= 0; }},
        {200, 200, 45, 225, {0, 0}, {0, 0}, [](int dx, int dy) { return -dy >= dx; }},
        {200, 200, 0, 360, {207, 200}, {193, 200}, [](int, int) { return true; }},
        {200, 200, -90, 0, {200, 207}, {207, 200}, [](int dx, int dy) { return dx >= 0 && dy >= 0; }},
        {200, 200, 90, 90, {200, 193}, {200, 193}, [](int dx, int dy) { return dx == 0 && dy < 0; }},
    };
    for (const auto& a : arcs) {
        pixel_set ring = drawn([&] { circle(a.cx, a.cy, u); });
        pixel_set part = drawn([&] { arc(a.cx, a.cy, a.start, a.end, u); });
        pixel_set expected;
        // The expected arc is cut out of the full circle of the same radius, so an arc must use
        // exactly the circle's pixels, with both end points included.
        for (const pixel& p : ring) {
            if (a.keeps(p.first - a.cx, p.second - a.cy)) {
                expected.insert(p);
            }
        }
        EXPECT_EQ(part, expected) << "arc " << a.start << " to " << a.end;
        // The pair {0, 0} marks a case whose end points are not listed; its pixels are still
        // compared as a set above.
        if (a.from != pixel{0, 0}) {
            EXPECT_TRUE(part.count(a.from) && part.count(a.to)) << "arc " << a.start << " to " << a.end << " ends";
        }
    }
}

TEST(GraphicsFillellipse, ExtentsOutlineAndFilledRows) {
    const struct {
        int rx, ry;
    } radii[] = {{0, 0}, {2, 2}, {3, 3}, {10, 10}, {25, 25}, {10, 4}, {4, 10}, {30, 12}, {1, 5}, {7, 0}, {0, 6}, {60, 59}};
    const int cx = 320, cy = 240;
    const uint8_t OUTLINE = 12, INSIDE = 9;
    for (const auto& r : radii) {
        start();
        setcolor(OUTLINE);
        setfillstyle(SOLID_FILL, INSIDE);
        fillellipse(cx, cy, r.rx, r.ry);
        pixel_set shape = lit();
        // With a radius of 0 these extremes fall together, so flat shapes such as 7x0 and the
        // single point 0x0 must come out wholly in the outline colour at their tips.
        for (const pixel& e : std::vector<pixel>{{cx + r.rx, cy}, {cx - r.rx, cy}, {cx, cy + r.ry}, {cx, cy - r.ry}}) {
            EXPECT_EQ(vga_get_pixel(e.first, e.second), OUTLINE) << r.rx << "x" << r.ry;
        }
        for (const pixel& p : shape) {
            int dx = p.first - cx, dy = p.second - cy;
            ASSERT_TRUE(std::abs(dx) <= r.rx && std::abs(dy) <= r.ry) << r.rx << "x" << r.ry << " reaches " << dx << "," << dy;
            ASSERT_TRUE(shape.count({cx - dx, cy + dy}) && shape.count({cx + dx, cy - dy})) << "symmetric";
            bool edge = false;
            // A pixel counts as border when one of its four direct neighbours is outside the
            // shape. Each of these must have the outline colour, so the fill never touches the
            // background sideways or vertically.
            for (const pixel& n : std::vector<pixel>{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                edge = edge || !shape.count({p.first + n.first, p.second + n.second});
            }
            if (edge) {
                ASSERT_EQ(vga_get_pixel(p.first, p.second), OUTLINE) << r.rx << "x" << r.ry << " border " << dx << "," << dy;
            }
        }
        for (int dy = -r.ry; dy <= r.ry; dy++) {
            // The starting values make an empty row fail too: its count is 0, while last - first +
            // 1 is far below zero. Every row from -ry to ry must therefore hold one unbroken run.
            int first = 9999, last = -9999, count = 0;
            for (int dx = -r.rx; dx <= r.rx; dx++) {
                if (shape.count({cx + dx, cy + dy})) {
                    first = std::min(first, dx);
                    last = std::max(last, dx);
                    count++;
                }
            }
            EXPECT_EQ(count, last - first + 1) << r.rx << "x" << r.ry << ": row " << dy << " is one run";
        }
        if (r.rx >= 2 && r.ry >= 2) {
            EXPECT_EQ(vga_get_pixel(cx, cy), INSIDE) << r.rx << "x" << r.ry;
        }
        if (r.rx == r.ry) {
            // The outline pixels are read from the screen before drawn() is called, because that
            // call wipes the ellipse.
            pixel_set outline;
            for (const pixel& p : shape) {
                if (vga_get_pixel(p.first, p.second) == OUTLINE) {
                    outline.insert(p);
                }
            }
            EXPECT_EQ(outline, drawn([&] { circle(cx, cy, r.rx); })) << "radius " << r.rx << " outlines as circle() does";
        }
    }
}

TEST(GraphicsImage, SavesAndRestoresAScreenArea) {
    // Both corners are inclusive: 445 - 200 + 1 = 246 columns and 306 - 150 + 1 = 157 rows, one
    // byte for each pixel, after a header of 4 bytes.
    EXPECT_EQ(imagesize(200, 150, 445, 306), 4u + 246u * 157u);
    start();
    noisy_background(5);
    screen original = snapshot();
    const uint32_t size = imagesize(200, 150, 445, 306);
    // The extra 64 bytes hold a known value, so a write past the promised size shows up below.
    std::vector<uint8_t> buffer(size + 64, 0xCD);
    getimage(200, 150, 445, 306, buffer.data());
    // The header stores width - 1 and then height - 1, low byte first: 245 and 156 for a block of
    // 246 by 157.
    EXPECT_EQ(buffer[0] | buffer[1] << 8, 245);
    EXPECT_EQ(buffer[2] | buffer[3] << 8, 156);
    EXPECT_EQ(buffer[size - 1], original[306 * SCREEN_WIDTH + 445]) << "the last byte is the bottom-right pixel";
    for (uint32_t i = size; i < buffer.size(); i++) {
        ASSERT_EQ(buffer[i], 0xCD) << "nothing written past imagesize";
    }
    setfillstyle(SOLID_FILL, 7);
    // The bar is larger than the saved area, so the rim that stays 7 shows that putimage writes
    // nothing outside its block.
    bar(180, 140, 460, 320);
    putimage(200, 150, buffer.data(), COPY_PUT);
    screen restored = snapshot();
    for (int y = 140; y <= 320; y++) {
        for (int x = 180; x <= 460; x++) {
            bool inside = x >= 200 && x <= 445 && y >= 150 && y <= 306;
            ASSERT_EQ(restored[y * SCREEN_WIDTH + x], inside ? original[y * SCREEN_WIDTH + x] : 7) << x << "," << y;
        }
    }
    // XOR_PUT exclusive-ors the block in; twice gives the screen back.
    screen before = snapshot();
    putimage(10, 20, buffer.data(), XOR_PUT);
    EXPECT_EQ(vga_get_pixel(10, 20), before[20 * SCREEN_WIDTH + 10] ^ original[150 * SCREEN_WIDTH + 200]);
    // This is the block's last pixel: 10 + 245 = 255 and 20 + 156 = 176, matched with the saved
    // corner (445, 306).
    EXPECT_EQ(vga_get_pixel(255, 176), before[176 * SCREEN_WIDTH + 255] ^ original[306 * SCREEN_WIDTH + 445]);
    putimage(10, 20, buffer.data(), XOR_PUT);
    EXPECT_TRUE(snapshot() == before);
}

TEST(GraphicsImage, PutimageIsClippedAtEveryEdge) {
    const struct {
        // At (-200, -120) only the last 46 columns and 37 rows of the block remain visible. Two
        // places lie wholly off the screen, and at 32767 adding the block's width goes past the
        // 16-bit range.
        int left, top;
    } places[] = {{600, 440}, {-200, -120}, {-32768, 0}, {32767, 32767}, {500, -150}};
    start();
    noisy_background(3);
    std::vector<uint8_t> block(imagesize(0, 0, 245, 156));
    getimage(0, 0, 245, 156, block.data());
    screen source = snapshot();
    for (const auto& p : places) {
        start();
        putimage(p.left, p.top, block.data(), COPY_PUT);
        for (int y = 0; y < SCREEN_HEIGHT; y++) {
            for (int x = 0; x < SCREEN_WIDTH; x++) {
                int bx = x - p.left, by = y - p.top;
                // The block was taken from (0, 0), so its own coordinates are also coordinates in
                // the source picture. Everything outside it must be 0, as the screen is restarted
                // for each place.
                uint8_t want = bx >= 0 && bx <= 245 && by >= 0 && by <= 156 ? source[by * SCREEN_WIDTH + bx] : 0;
                ASSERT_EQ(vga_get_pixel(x, y), want) << "put at " << p.left << "," << p.top << " pixel " << x << "," << y;
            }
        }
        EXPECT_TRUE(memory_below_screen_clear());
    }
}

TEST(GraphicsPalette, GetpaletteAndSetrgbpaletteGoThroughTheSlotsRegisters) {
    start();
    palette_record palette;
    getpalette(&palette);
    EXPECT_EQ(palette.size, 16);
    for (int slot = 0; slot < 16; slot++) {
        EXPECT_EQ(palette.colors[slot], (int8_t)vga_palette_register((uint8_t)slot)) << slot;
    }
    EXPECT_EQ(palette.colors[6], 0x14);
    // A slot leads to its colour in two steps: the palette register holds the number of a colour
    // register, and that holds the red, green and blue. The call therefore takes colors[6], which
    // is 0x14, and not the slot number 6.
    setrgbpalette(palette.colors[6], 70, 5, 63);  // 70 keeps its low six bits: 6
    uint8_t shown[16][3];
    vga_slot_colours(shown);
    EXPECT_EQ(shown[6][0], 6);
    EXPECT_EQ(shown[6][1], 5);
    EXPECT_EQ(shown[6][2], 63);
    EXPECT_EQ(shown[7][0], 42) << "other slots keep their colours";
}

TEST(GraphicsRegisters, DrawingNeitherUsesNorChangesTheGlyphRegisters) {
    const int16_t POLY[] = {10, 10, 100, 40, 60, 90, 10, 10};
    auto draw_all = [&] {
        setfillstyle(SOLID_FILL, 5);
        bar(200, 200, 260, 240);
        line(0, 0, 300, 100);
        rectangle(20, 300, 90, 350);
        drawpoly(4, POLY);
        circle(400, 100, 30);
        arc(500, 300, 0, 180, 25);
        fillellipse(550, 420, 20, 12);
    };
    start();
    draw_all();
    screen plain = snapshot();
    start();
    // These values are written after start(), since that resets the adapter. Drawing through the
    // planes would be visibly altered by them, for instance by the bit mask in register 8 or by a
    // map mask of 0x05 that lets through only planes 0 and 2.
    const uint8_t SETTINGS[9] = {0x0A, 0x0F, 0x03, 0x1B, 0x02, 0x00, 0x05, 0x0F, 0x3C};
    for (uint8_t i = 0; i < 9; i++) {
        outportb(VGA_GRAPHICS_INDEX, i);
        outportb(VGA_GRAPHICS_DATA, SETTINGS[i]);
    }
    outportb(VGA_SEQUENCER_INDEX, 2);
    outportb(VGA_SEQUENCER_DATA, 0x05);
    draw_all();
    EXPECT_TRUE(snapshot() == plain);
    for (uint8_t i = 0; i < 9; i++) {
        EXPECT_EQ(vga_graphics_register(i), SETTINGS[i]) << i;
    }
    EXPECT_EQ(vga_sequencer_register(2), 0x05);
    // The loop above selected register 8 last, so drawing must not even move the index, let alone
    // write a register and put it back carelessly.
    EXPECT_EQ(vga_graphics_index(), 8);
}

}  // namespace

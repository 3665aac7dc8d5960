// The presenter core against a brute-force reference: the window it paints, through a buffer or
// through bands and rectangles, must equal the picture laid out by definition (whole factor or
// nearest-pixel sampling at pixel centres, centred on black, the arrow on top) after every frame,
// must write nothing outside the window, and must not send pixels that did not change.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "host/core/drift.h"
#include "host/core/presenter.h"
#include "platform/vga_present.h"

namespace {

constexpr int W = SCREEN_WIDTH;
constexpr int H = SCREEN_HEIGHT;

// A screen the test owns, with the colours its slots show.
struct screen {
    std::vector<uint8_t> slots = std::vector<uint8_t>(W * H);
    uint8_t rgb[16][3];
    uint32_t serial = 1;
    presenter_cursor cursor = {false, 0, 0};
    uint8_t dirty[VGA_TILES_Y][VGA_TILES_X] = {};

    screen() {
        for (int s = 0; s < 16; s++) {
            rgb[s][0] = (uint8_t)(s * 16 + 1);
            rgb[s][1] = (uint8_t)(255 - s * 15);
            rgb[s][2] = (uint8_t)(s * 7 + 3);
        }
    }
    void set(int x, int y, uint8_t slot) {
        if (slots[y * W + x] != slot) {
            slots[y * W + x] = slot;
            dirty[y / VGA_TILE][x / VGA_TILE] |= VGA_TILE_WRITTEN;
        }
    }
    // A palette step: the tiles holding that slot are dirty, as the adapter marks them.
    void recolour(int slot, uint8_t r, uint8_t g, uint8_t b) {
        rgb[slot][0] = r;
        rgb[slot][1] = g;
        rgb[slot][2] = b;
        serial++;
        for (int i = 0; i < W * H; i++) {
            if (slots[i] == slot) {
                dirty[i / W / VGA_TILE][i % W / VGA_TILE] |= VGA_TILE_RECOLOURED;
            }
        }
    }
    uint32_t colour(int slot) const {
        return (uint32_t)rgb[slot][0] << 16 | (uint32_t)rgb[slot][1] << 8 | rgb[slot][2];
    }
};

const screen* current = nullptr;  // for read_colours, which takes no context

void read_colours(uint8_t rgb[16][3]) {
    std::memcpy(rgb, current->rgb, sizeof current->rgb);
}

screen busy_screen(unsigned seed) {
    screen s;
    std::mt19937 random(seed);
    for (int i = 0; i < W * H;) {
        uint8_t slot = (uint8_t)(random() % 16);
        for (int n = 1 + (int)(random() % 20); n-- && i < W * H; i++) {
            s.slots[i] = slot;
        }
    }
    return s;
}

// The picture's size in a window of out_w x out_h by definition.
void reference_size(int out_w, int out_h, int* picture_w, int* picture_h) {
    int fx = out_w / W, fy = out_h / H;
    int f = fx < fy ? fx : fy;
    int& pic_w = *picture_w;
    int& pic_h = *picture_h;
    if (f >= 1) {
        pic_w = W * f;
        pic_h = H * f;
    } else {
        int w = out_w < 1 ? 1 : out_w, h = out_h < 1 ? 1 : out_h;
        pic_w = w;
        pic_h = w * H / W;
        if (pic_h > h) {
            pic_h = h;
            pic_w = h * W / H;
        }
        pic_w = pic_w < 1 ? 1 : pic_w;
        pic_h = pic_h < 1 ? 1 : pic_h;
    }
}

// The window by definition: what device pixel (dx, dy) shows.
uint32_t reference_pixel(const screen& s, int out_w, int out_h, int dx, int dy) {
    int pic_w, pic_h;
    reference_size(out_w, out_h, &pic_w, &pic_h);
    int ox = (out_w - pic_w) / 2, oy = (out_h - pic_h) / 2;
    int px = dx - ox, py = dy - oy;
    if (px < 0 || py < 0 || px >= pic_w || py >= pic_h) {
        return 0;
    }
    int sx = (2 * px + 1) * W / (2 * pic_w);
    int sy = (2 * py + 1) * H / (2 * pic_h);
    if (s.cursor.shown) {
        int ax = sx - s.cursor.x, ay = sy - s.cursor.y;
        if (ax >= 0 && ay >= 0 && ay < PRESENTER_ARROW_HEIGHT && ax < (int)std::strlen(PRESENTER_ARROW[ay])) {
            char c = PRESENTER_ARROW[ay][ax];
            if (c == 'X') {
                return PRESENTER_ARROW_OUTLINE;
            }
            if (c == '.') {
                return PRESENTER_ARROW_FILL;
            }
        }
    }
    return s.colour(s.slots[sy * W + sx] & 15);
}

// A window that records what reaches it, and where.
struct window {
    int w, h;
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> written;  // per pixel: written by the last frame
    bool outside = false;          // anything put or filled outside the window
    int fills = 0;
    int puts = 0;

    window(int w_, int h_) : w(w_), h(h_), pixels((size_t)w_ * h_, 0xDEADBEEF), written((size_t)w_ * h_, 0) {}

    void mark(int x, int y, int rw, int rh) {
        if (x < 0 || y < 0 || rw < 0 || rh < 0 || x + rw > w || y + rh > h) {
            outside = true;
        }
    }
    static void put(void* context, const uint32_t* data, int stride, int x, int y, int rw, int rh) {
        window* self = static_cast<window*>(context);
        self->puts++;
        self->mark(x, y, rw, rh);
        for (int row = 0; row < rh; row++) {
            for (int col = 0; col < rw; col++) {
                int wx = x + col, wy = y + row;
                if (wx >= 0 && wy >= 0 && wx < self->w && wy < self->h) {
                    self->pixels[(size_t)wy * self->w + wx] = data[(size_t)row * stride + col];
                    self->written[(size_t)wy * self->w + wx] = 1;
                }
            }
        }
    }
    static void fill(void* context, uint32_t colour, const fill_rect* rects, int count) {
        window* self = static_cast<window*>(context);
        self->fills++;
        for (int i = 0; i < count; i++) {
            const fill_rect& r = rects[i];
            self->mark(r.x, r.y, r.width, r.height);
            for (int wy = r.y; wy < r.y + r.height; wy++) {
                for (int wx = r.x; wx < r.x + r.width; wx++) {
                    if (wx >= 0 && wy >= 0 && wx < self->w && wy < self->h) {
                        self->pixels[(size_t)wy * self->w + wx] = colour;
                        self->written[(size_t)wy * self->w + wx] = 1;
                    }
                }
            }
        }
    }
};

enum class mode { buffer, bands, bands_and_fills };

struct presenting {
    std::unique_ptr<presenter> p{new presenter};
    window win;
    mode how;
    presenter_damage damage{nullptr, 0};
    uint32_t opaque;  // the top byte every pixel is to carry

    presenting(int w, int h, mode m, uint32_t opaque_ = 0) : win(w, h), how(m), opaque(opaque_) {
        presenter_init(p.get());
        presenter_resize(p.get(), w, h);
        if (opaque) {
            presenter_set_opaque(p.get(), opaque);
        }
    }

    void frame(screen& s) {
        std::fill(win.written.begin(), win.written.end(), 0);
        presenter_add_tiles(p.get(), s.dirty);
        std::memset(s.dirty, 0, sizeof s.dirty);
        current = &s;
        presenter_input input = {s.slots.data(), s.serial, read_colours, s.cursor};
        presenter_target target;
        std::vector<uint32_t> before;
        if (how == mode::buffer) {
            before = win.pixels;
            target.buffer = win.pixels.data();
            target.stride_bytes = win.w * 4;
        } else {
            target.context = &win;
            target.put = window::put;
            target.fill = how == mode::bands_and_fills ? window::fill : nullptr;
        }
        damage = presenter_frame(p.get(), input, target);
        if (how == mode::buffer) {
            // What a buffer frame changed must lie in its damage.
            for (size_t i = 0; i < before.size(); i++) {
                win.written[i] = before[i] != win.pixels[i];
            }
        }
        for (int i = 0; i < damage.count; i++) {
            const presenter_rect& r = damage.rects[i];
            win.mark(r.x, r.y, r.w, r.h);
        }
    }

    bool in_damage(int x, int y) const {
        for (int i = 0; i < damage.count; i++) {
            const presenter_rect& r = damage.rects[i];
            if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) {
                return true;
            }
        }
        return false;
    }

    // Every window pixel as the reference has it, and every written one inside the damage.
    ::testing::AssertionResult matches(const screen& s) const {
        if (win.outside) {
            return ::testing::AssertionFailure() << "written or damaged outside the window";
        }
        for (int y = 0; y < win.h; y++) {
            for (int x = 0; x < win.w; x++) {
                uint32_t want = reference_pixel(s, win.w, win.h, x, y) | opaque;
                uint32_t got = win.pixels[(size_t)y * win.w + x];
                if (got != want) {
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex << got
                                                         << ", should be " << want;
                }
                if (win.written[(size_t)y * win.w + x] && !in_damage(x, y)) {
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") written outside the damage";
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    int written_count() const {
        int n = 0;
        for (uint8_t w : win.written) {
            n += w;
        }
        return n;
    }
};

struct layout_case {
    const char* what;
    int device_w, device_h;
    int factor, pic_w, pic_h, origin_x, origin_y;
};

const layout_case LAYOUTS[] = {
    {"exactly 1x", 640, 480, 1, 640, 480, 0, 0},
    {"2x", 1280, 960, 2, 1280, 960, 0, 0},
    {"2x, centred on black", 1300, 1001, 2, 1280, 960, 10, 20},
    {"a tile four columns wide", 476, 1051, 0, 476, 357, 0, 347},
    {"a row of the screen's height a quarter", 1916, 241, 0, 321, 241, 797, 0},
    {"two columns at scale 2", 952, 1022, 1, 640, 480, 156, 271},
    {"one pixel short of 2x", 1279, 960, 1, 640, 480, 319, 240},
    {"one pixel short of 1x", 639, 480, 0, 639, 479, 0, 0},
    {"3x on a 4K screen's height", 3840, 2160, 4, 2560, 1920, 640, 120},
    {"a single pixel", 1, 1, 0, 1, 1, 0, 0},
    {"one row", 800, 1, 0, 1, 1, 399, 0},
    {"one column", 1, 600, 0, 1, 1, 0, 299},
};

TEST(PresenterLayout, LargestWholeFactorOrScaledDownNeverCut) {
    std::unique_ptr<presenter> p(new presenter);
    presenter_init(p.get());
    for (const layout_case& c : LAYOUTS) {
        SCOPED_TRACE(c.what);
        presenter_resize(p.get(), c.device_w, c.device_h);
        const picture_layout& l = p->layout;
        EXPECT_EQ(l.factor, c.factor);
        EXPECT_EQ(l.pic_w, c.pic_w);
        EXPECT_EQ(l.pic_h, c.pic_h);
        EXPECT_EQ(l.origin_x, c.origin_x);
        EXPECT_EQ(l.origin_y, c.origin_y);
        EXPECT_LE(l.origin_x + l.pic_w, c.device_w);
        EXPECT_LE(l.origin_y + l.pic_h, c.device_h);
    }
}

// At a fractional output scale the buffer is in device pixels, and the picture takes the largest
// whole factor of device pixels that fits.
struct scale_case {
    int logical_w, logical_h, scale_120ths;
    int device_w, device_h, factor;
};

const scale_case SCALES[] = {
    {640, 480, 180, 960, 720, 1},      // 1.5
    {1280, 960, 180, 1920, 1440, 3},   // 1.5: 3x, not 2x blown up to 3
    {1277, 700, 180, 1916, 1050, 2},   // 1.5, odd: 1915.5 rounds up
    {1024, 768, 150, 1280, 960, 2},    // 1.25
    {1536, 864, 150, 1920, 1080, 2},   // 1.25 on a 1080p output's logical size
    {1920, 1080, 120, 1920, 1080, 2},  // 1
    {381, 841, 150, 476, 1051, 0},     // 1.25, a tile: scaled down, whole picture
};

TEST(PresenterLayout, FractionalScalesGetWholeFactorsOfDevicePixels) {
    std::unique_ptr<presenter> p(new presenter);
    presenter_init(p.get());
    for (const scale_case& c : SCALES) {
        SCOPED_TRACE(::testing::Message() << c.logical_w << "x" << c.logical_h << " at " << c.scale_120ths << "/120");
        int w = presenter_device_pixels(c.logical_w, c.scale_120ths);
        int h = presenter_device_pixels(c.logical_h, c.scale_120ths);
        EXPECT_EQ(w, c.device_w);
        EXPECT_EQ(h, c.device_h);
        presenter_resize(p.get(), w, h);
        EXPECT_EQ(p->layout.factor, c.factor);
        EXPECT_LE(p->layout.origin_x + p->layout.pic_w, w);
        EXPECT_LE(p->layout.origin_y + p->layout.pic_h, h);
    }
    EXPECT_EQ(presenter_device_pixels(0, 180), 0);
    EXPECT_EQ(presenter_device_pixels(100, 0), 0);
}

// A window larger than any picture needs is drawn into a bounded buffer: the picture at the
// largest whole factor that fits both the window and the bound, never a size that wraps.
struct bound_case {
    const char* what;
    int64_t device_w, device_h, max_bytes;
    bool bounded;
    int w, h;
};

const bound_case BOUNDS[] = {
    {"1x", 640, 480, PRESENTER_MAX_BUFFER_BYTES, false, 640, 480},
    {"an 8K screen", 7680, 4320, PRESENTER_MAX_BUFFER_BYTES, false, 7680, 4320},
    {"a floating window made 30000 x 30000", 30000, 30000, PRESENTER_MAX_BUFFER_BYTES, true, 6400, 4800},
    {"the same under 64 MiB", 30000, 30000, (int64_t)64 << 20, true, 4480, 3360},
    {"just over the bound: the window's own factor", 7680, 4370, PRESENTER_MAX_BUFFER_BYTES, true, 5760, 4320},
    {"wider than an int's pixels", (int64_t)1 << 40, (int64_t)1 << 40, PRESENTER_MAX_BUFFER_BYTES, true, 6400, 4800},
    {"tall and narrow: the window's own factor", 1300, 1000000, PRESENTER_MAX_BUFFER_BYTES, true, 1280, 960},
    {"wide and low: the window's own factor", 20000, 1700, PRESENTER_MAX_BUFFER_BYTES, true, 1920, 1440},
    {"long and thin: scaled down", 100000, 400, PRESENTER_MAX_BUFFER_BYTES, true, 534, 400},
    {"tall and thin: scaled down", 400, 100000000, PRESENTER_MAX_BUFFER_BYTES, true, 400, 300},
    {"a bound below 1x: 1x", 1000, 1000, 1000, true, 640, 480},
};

TEST(PresenterLayout, BoundedBufferHoldsTheLargestPictureThatFits) {
    for (const bound_case& c : BOUNDS) {
        SCOPED_TRACE(c.what);
        int w = -1, h = -1;
        EXPECT_EQ(presenter_bounded_size(c.device_w, c.device_h, c.max_bytes, &w, &h), c.bounded);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_LE(w, c.device_w);
        EXPECT_LE(h, c.device_h);
        if (c.max_bytes >= (int64_t)W * H * 4) {
            EXPECT_LE((int64_t)w * h * 4, c.max_bytes);
        }
        // Laid out in a buffer of that size, the picture fills it (scaled down, its height and
        // all but the width's rounding).
        picture_layout l = presenter_fit(w, h);
        if (c.bounded) {
            EXPECT_GE(l.pic_w, w - 1);
            EXPECT_EQ(l.pic_h, h);
        }
    }
}

struct size_case {
    int w, h;
};

// Sizes for the frame tests: whole factors, scaled down, odd and tiny.
const size_case FRAME_SIZES[] = {{640, 480}, {1300, 1001}, {476, 1051}, {1916, 241}, {952, 1022},
                                 {639, 479}, {213, 160},   {1, 1},      {3, 2},      {1920, 1440}};

const mode MODES[] = {mode::buffer, mode::bands, mode::bands_and_fills};

const char* mode_name(mode m) {
    return m == mode::buffer ? "buffer" : m == mode::bands ? "bands" : "bands and fills";
}

// A sequence of frames: the first whole, then random pixels, a block across tile edges, a
// palette step, the cursor shown, moved to the corner and hidden. After each the window must
// equal the reference; with an opaque top byte asked for, every pixel (black, arrow, colour
// fills) carries it.
TEST(PresenterFrames, EveryFrameEqualsTheReference) {
    for (const size_case& size : FRAME_SIZES) {
        for (mode m : MODES) {
            for (uint32_t opaque : {0u, 0xFF000000u}) {
                SCOPED_TRACE(::testing::Message() << size.w << "x" << size.h << ", " << mode_name(m) << ", top byte "
                                                  << std::hex << opaque);
                screen s = busy_screen(7);
                presenting run(size.w, size.h, m, opaque);
                run.frame(s);
                ASSERT_TRUE(run.matches(s)) << "first frame";
                EXPECT_EQ(run.damage.count, 1);

                std::mt19937 random(3);
                for (int i = 0; i < 300; i++) {
                    s.set((int)(random() % W), (int)(random() % H), (uint8_t)(random() % 16));
            }
            run.frame(s);
            ASSERT_TRUE(run.matches(s)) << "scattered pixels";

            for (int y = 10; y < 40; y++) {
                for (int x = 600; x < 640; x++) {
                    s.set(x, y, (uint8_t)((x + y) % 16));
                }
            }
            for (int x = 0; x < W; x++) {
                s.set(x, H - 1, 5);
            }
            run.frame(s);
            ASSERT_TRUE(run.matches(s)) << "a block at the right edge and the last row";

            s.recolour(5, 200, 10, 20);
            run.frame(s);
            ASSERT_TRUE(run.matches(s)) << "palette step";

            s.cursor = {true, 100, 100};
            run.frame(s);
            ASSERT_TRUE(run.matches(s)) << "cursor shown";
            s.recolour(s.slots[105 * W + 101], 1, 2, 3);
            run.frame(s);
            ASSERT_TRUE(run.matches(s)) << "palette step under the cursor";
            s.cursor = {true, W - 1, H - 1};
            run.frame(s);
            ASSERT_TRUE(run.matches(s)) << "cursor at the last pixel";
            s.cursor = {false, W - 1, H - 1};
            run.frame(s);
            ASSERT_TRUE(run.matches(s)) << "cursor hidden";
            }
        }
    }
}

// A single pixel changed, anywhere (tile corners, the screen's last column and row): the frame
// sends exactly the window pixels that show it, and a tile marked dirty without a change sends
// nothing.
TEST(PresenterFrames, OnlyChangedPixelsAreSent) {
    const int PLACES[][2] = {{0, 0}, {15, 15}, {16, 16}, {639, 0}, {0, 479}, {639, 479}, {320, 241}, {17, 300}};
    for (const size_case& size : FRAME_SIZES) {
        for (mode m : MODES) {
            SCOPED_TRACE(::testing::Message() << size.w << "x" << size.h << ", " << mode_name(m));
            screen s = busy_screen(11);
            presenting run(size.w, size.h, m);
            run.frame(s);

            std::memset(s.dirty, 1, sizeof s.dirty);  // everything marked, nothing changed
            run.frame(s);
            EXPECT_EQ(run.written_count(), 0);
            EXPECT_EQ(run.damage.count, 0);

            for (const auto& place : PLACES) {
                int x = place[0], y = place[1];
                SCOPED_TRACE(::testing::Message() << "pixel " << x << ", " << y);
                s.set(x, y, (uint8_t)((s.slots[y * W + x] + 1) % 16));
                run.frame(s);
                ASSERT_TRUE(run.matches(s));
                // The window pixels that show screen pixel (x, y), by the reference's sampling.
                int shows = 0;
                for (int wy = 0; wy < run.win.h; wy++) {
                    for (int wx = 0; wx < run.win.w; wx++) {
                        const picture_layout& l = run.p->layout;
                        int px = wx - l.origin_x, py = wy - l.origin_y;
                        if (px < 0 || py < 0 || px >= l.pic_w || py >= l.pic_h) {
                            continue;
                        }
                        bool covers = (2 * px + 1) * W / (2 * l.pic_w) == x && (2 * py + 1) * H / (2 * l.pic_h) == y;
                        shows += covers;
                        if (m != mode::buffer) {
                            EXPECT_EQ(run.win.written[(size_t)wy * run.win.w + wx], covers)
                                << "window pixel " << wx << ", " << wy;
                        }
                    }
                }
                if (m != mode::buffer) {
                    EXPECT_EQ(run.written_count(), shows);
                }
            }
        }
    }
}

// Random changes over many frames, compared with the reference after each, and the pixels sent
// without having changed kept to the little that joining boxes adds.
TEST(PresenterFrames, RandomChangesAgainstTheReference) {
    const size_case SIZES[] = {{640, 480}, {1280, 960}, {476, 1051}, {1916, 241}, {700, 500}};
    for (const size_case& size : SIZES) {
        for (mode m : MODES) {
            SCOPED_TRACE(::testing::Message() << size.w << "x" << size.h << ", " << mode_name(m));
            screen s = busy_screen(5);
            presenting run(size.w, size.h, m);
            run.frame(s);
            std::mt19937 random(size.w * 7 + (int)m);
            for (int step = 0; step < 25; step++) {
                std::vector<uint32_t> before = run.win.pixels;
                screen was = s;
                int kind = (int)(random() % 4);
                if (kind == 0) {
                    s.recolour((int)(random() % 16), (uint8_t)random(), (uint8_t)random(), (uint8_t)random());
                } else if (kind == 1) {
                    s.cursor = {random() % 4 != 0, (int16_t)(random() % W), (int16_t)(random() % H)};
                } else {
                    int x0 = (int)(random() % W), y0 = (int)(random() % H);
                    int x1 = x0 + (int)(random() % 40), y1 = y0 + (int)(random() % 40);
                    uint8_t slot = (uint8_t)(random() % 16);
                    for (int y = y0; y < y1 && y < H; y++) {
                        for (int x = x0; x < x1 && x < W; x++) {
                            s.set(x, y, slot);
                        }
                    }
                }
                // The tiles holding a pixel whose colour on the screen changed, by comparison.
                int changed_tiles = 0;
                for (int ty = 0; ty < VGA_TILES_Y; ty++) {
                    for (int tx = 0; tx < VGA_TILES_X; tx++) {
                        bool changed = false;
                        for (int y = ty * VGA_TILE; y < (ty + 1) * VGA_TILE && !changed; y++) {
                            for (int x = tx * VGA_TILE; x < (tx + 1) * VGA_TILE && !changed; x++) {
                                changed = s.colour(s.slots[y * W + x]) != was.colour(was.slots[y * W + x]);
                            }
                        }
                        changed_tiles += changed;
                    }
                }
                run.frame(s);
                ASSERT_TRUE(run.matches(s)) << "step " << step;
                if (m == mode::buffer) {
                    continue;
                }
                int needless = 0;
                for (size_t i = 0; i < before.size(); i++) {
                    needless += run.win.written[i] && before[i] == run.win.pixels[i];
                }
                int f = run.p->layout.factor < 1 ? 1 : run.p->layout.factor;
                // Only boxes within the tiles that changed, the arrow's old and new places, and
                // what joining boxes may add (64 screen pixels a join).
                int bound = (changed_tiles * VGA_TILE * VGA_TILE + 2 * PRESENTER_ARROW_WIDTH * PRESENTER_ARROW_HEIGHT +
                             run.damage.count * 64) * f * f;
                EXPECT_LE(needless, bound) << "step " << step;
                if (changed_tiles == 0 && s.cursor.shown == was.cursor.shown &&
                    (!s.cursor.shown || (s.cursor.x == was.cursor.x && s.cursor.y == was.cursor.y))) {
                    EXPECT_EQ(run.written_count(), 0) << "step " << step;
                }
            }
        }
    }
}

// The clock view changes several things in one frame: a palette step of the pulse's squares, the
// hands and digits written beside them, the arrow moved. Boxes of different kinds then touch and
// are joined, and a joined box that holds a written pixel must go as a picture, not as rectangles
// of the recoloured slot's colour.
TEST(PresenterFrames, PulseStepsBesideDrawingInOneFrame) {
    const size_case SIZES[] = {{640, 480}, {1280, 960}, {476, 1051}, {1916, 241}};
    const int PULSE = 2;
    for (const size_case& size : SIZES) {
        for (mode m : MODES) {
            SCOPED_TRACE(::testing::Message() << size.w << "x" << size.h << ", " << mode_name(m));
            screen s;
            // Twelve squares of the pulse's slot on a black screen, as the hour marks are.
            for (int mark = 0; mark < 12; mark++) {
                int cx = 160 + (mark % 4) * 100, cy = 100 + (mark / 4) * 120;
                for (int y = cy; y < cy + 6; y++) {
                    for (int x = cx; x < cx + 6; x++) {
                        s.set(x, y, PULSE);
                    }
                }
            }
            presenting run(size.w, size.h, m);
            run.frame(s);
            std::mt19937 random(size.h * 13 + (int)m);
            for (int step = 0; step < 24; step++) {
                s.recolour(PULSE, (uint8_t)random(), (uint8_t)random(), (uint8_t)random());
                // A short stroke in the row of tiles above or below a square, touching its box.
                int mark = (int)(random() % 12);
                int cx = 160 + (mark % 4) * 100, cy = 100 + (mark / 4) * 120;
                int ty = cy / VGA_TILE + (step % 2 ? 1 : -1);
                uint8_t stroke = (uint8_t)(3 + step % 12);
                for (int x = cx; x < cx + 6; x++) {
                    s.set(x, step % 2 ? (ty * VGA_TILE) : (ty * VGA_TILE + VGA_TILE - 1), stroke);
                }
                if (step % 3 == 0) {
                    s.cursor = {true, (int16_t)(random() % W), (int16_t)(random() % H)};
                }
                run.frame(s);
                ASSERT_TRUE(run.matches(s)) << "step " << step;
            }
        }
    }
}

// Several kinds of change in one frame, as the clock view makes them: a palette step, drawing
// and the arrow moving. A box that only recoloured goes as rectangles of the new colour; one
// joined with a box that was drawn in must go as a picture, or the drawing is lost. Cases: the
// recoloured box above, below and beside the drawn one, in tiles that touch so the two are joined.
TEST(PresenterFrames, SeveralKindsOfChangeInOneFrame) {
    struct joined_case {
        const char* what;
        int recolour_tx, recolour_ty;  // a tile of slot 5 only, which the palette step recolours
        int draw_tx, draw_ty;          // a tile drawn in, whose pixels move to another slot
    };
    const joined_case cases[] = {
        {"recoloured above the drawing", 4, 3, 4, 4},
        {"recoloured below the drawing", 7, 6, 7, 5},
        {"recoloured and drawn in tiles side by side in a row", 10, 8, 11, 8},
        {"drawn first in the row, recoloured after it", 13, 9, 12, 9},
    };
    const size_case SIZES[] = {{640, 480}, {1280, 960}, {1300, 1001}};
    for (const joined_case& c : cases) {
        for (const size_case& size : SIZES) {
            for (mode m : MODES) {
                SCOPED_TRACE(::testing::Message() << c.what << ", " << size.w << "x" << size.h << ", " << mode_name(m));
                screen s;  // all slot 0
                for (int y = 0; y < VGA_TILE; y++) {
                    for (int x = 0; x < VGA_TILE; x++) {
                        s.set(c.recolour_tx * VGA_TILE + x, c.recolour_ty * VGA_TILE + y, 5);
                    }
                }
                s.cursor = {true, 300, 300};
                presenting run(size.w, size.h, m);
                run.frame(s);
                ASSERT_TRUE(run.matches(s)) << "first frame";
                s.recolour(5, 250, 40, 40);
                for (int y = 0; y < VGA_TILE; y++) {
                    for (int x = 0; x < VGA_TILE; x++) {
                        s.set(c.draw_tx * VGA_TILE + x, c.draw_ty * VGA_TILE + y, (uint8_t)(7 + (x + y) % 3));
                    }
                }
                s.cursor = {true, 500, 40};
                run.frame(s);
                ASSERT_TRUE(run.matches(s)) << "the palette step, the drawing and the arrow in one frame";
            }
        }
    }
}

// The pulse: one slot stepped again and again, nothing else changing. Each step is one fill
// request, and the rectangles found once are resent, until a write, the arrow or a new layout
// means they must be found again.
TEST(PresenterFrames, PulseStepsAreOneFillEach) {
    const int PULSE = 2;
    screen s;
    for (int mark = 0; mark < 12; mark++) {
        int cx = 160 + (mark % 4) * 100, cy = 100 + (mark / 4) * 120;
        for (int y = cy; y < cy + 6; y++) {
            for (int x = cx; x < cx + 6; x++) {
                s.set(x, y, PULSE);
            }
        }
    }
    presenting run(1280, 960, mode::bands_and_fills);
    run.frame(s);
    auto step = [&](uint8_t level) {
        s.recolour(PULSE, level, 0, (uint8_t)(255 - level));
        int fills = run.win.fills, puts = run.win.puts;
        run.frame(s);
        EXPECT_TRUE(run.matches(s));
        return std::make_pair(run.win.fills - fills, run.win.puts - puts);
    };
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(step((uint8_t)(40 * i)), std::make_pair(1, 0)) << "step " << i;
    }
    // A new square of the slot: the next step finds it and paints it too.
    for (int y = 400; y < 404; y++) {
        for (int x = 20; x < 24; x++) {
            s.set(x, y, PULSE);
        }
    }
    run.frame(s);
    EXPECT_EQ(step(7).first, 1);
    EXPECT_EQ(step(9), std::make_pair(1, 0));
    // A square painted over: its old rectangles must not come back.
    for (int y = 100; y < 106; y++) {
        for (int x = 160; x < 166; x++) {
            s.set(x, y, 5);
        }
    }
    run.frame(s);
    step(11);
    step(13);
    // The arrow over a square, then moved away: the square under it goes as a picture.
    s.cursor = {true, 262, 102};
    run.frame(s);
    step(15);
    s.cursor = {true, 600, 20};
    step(17);
    step(19);
    // Written in the same frame as a step: the new pixels go too, and the arrow moved onto a
    // square in the same frame as a step stays over it.
    EXPECT_EQ(step(25), std::make_pair(1, 0));
    s.set(300, 300, PULSE);
    s.set(301, 300, 6);
    step(27);
    EXPECT_EQ(step(29), std::make_pair(1, 0));
    s.cursor = {true, 462, 222};
    step(31);
    step(33);
    step(34);
    s.cursor = {true, 600, 20};
    step(35);
    // A new layout, then steps again.
    presenter_resize(run.p.get(), 700, 500);
    run.win = window(700, 500);
    run.frame(s);
    step(21);
    EXPECT_EQ(step(23), std::make_pair(1, 0));
}

// A window of no area takes nothing; once it has a size the whole picture goes.
TEST(PresenterFrames, NoAreaNothingWrittenThenWhole) {
    for (mode m : {mode::bands, mode::bands_and_fills}) {
        screen s = busy_screen(2);
        std::unique_ptr<presenter> p(new presenter);
        presenter_init(p.get());
        presenter_resize(p.get(), 0, 0);
        window win(1, 1);
        presenter_target target;
        target.context = &win;
        target.put = window::put;
        target.fill = m == mode::bands_and_fills ? window::fill : nullptr;
        current = &s;
        presenter_input input = {s.slots.data(), s.serial, read_colours, {true, 3, 3}};
        presenter_damage damage = presenter_frame(p.get(), input, target);
        EXPECT_EQ(damage.count, 0);
        EXPECT_EQ(win.written[0], 0);
        EXPECT_TRUE(presenter_wants_frame(p.get(), input.cursor));
        presenter_resize(p.get(), -5, 10);
        EXPECT_EQ(p->out_w, 0);
        presenter_resize(p.get(), 1, 1);
        damage = presenter_frame(p.get(), input, target);
        ASSERT_EQ(damage.count, 1);
        EXPECT_FALSE(win.outside);
        EXPECT_EQ(win.written[0], 1);
    }
}

// A frame is due for tiles, a whole repaint or the cursor, and not otherwise; mark_all makes the
// next frame whole.
TEST(PresenterFrames, WantsFrameAndMarkAll) {
    screen s = busy_screen(9);
    presenting run(800, 600, mode::bands);
    EXPECT_TRUE(presenter_wants_frame(run.p.get(), s.cursor));
    run.frame(s);
    EXPECT_FALSE(presenter_wants_frame(run.p.get(), s.cursor));
    presenter_cursor moved = {true, 5, 5};
    EXPECT_TRUE(presenter_wants_frame(run.p.get(), moved));
    s.dirty[3][4] = 1;
    presenter_add_tiles(run.p.get(), s.dirty);
    EXPECT_TRUE(presenter_wants_frame(run.p.get(), s.cursor));
    run.frame(s);
    EXPECT_FALSE(presenter_wants_frame(run.p.get(), s.cursor));
    presenter_mark_all(run.p.get());
    EXPECT_TRUE(presenter_wants_frame(run.p.get(), s.cursor));
    std::fill(run.win.pixels.begin(), run.win.pixels.end(), 0x123456);  // the window lost its picture
    run.frame(s);
    EXPECT_EQ(run.written_count(), 800 * 600);
    EXPECT_TRUE(run.matches(s));
}

// The pointer's device pixel maps to the screen pixel shown there, clamped to the screen.
TEST(PresenterPointer, DevicePixelToScreenPixel) {
    struct pointer_case {
        int w, h, dx, dy, sx, sy;
    };
    const pointer_case CASES[] = {
        {1280, 960, 0, 0, 0, 0},        {1280, 960, 1279, 959, 639, 479}, {1280, 960, 641, 3, 320, 1},
        {1300, 1001, 5, 5, 0, 0},       {1300, 1001, 1299, 1000, 639, 479}, {476, 1051, 238, 347, 320, 0},
        {476, 1051, 475, 703, 639, 479}, {1916, 241, 797, 120, 0, 240},   {952, 1022, 156 + 639, 271 + 479, 639, 479},
    };
    std::unique_ptr<presenter> p(new presenter);
    presenter_init(p.get());
    for (const pointer_case& c : CASES) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " at " << c.dx << ", " << c.dy);
        presenter_resize(p.get(), c.w, c.h);
        int16_t x = -1, y = -1;
        presenter_to_screen(p.get(), c.dx, c.dy, &x, &y);
        EXPECT_EQ(x, c.sx);
        EXPECT_EQ(y, c.sy);
    }
}

// ---- Drift and views ------------------------------------------------------------------------

// What a view shows by definition: the picture centred in the area, then moved by the offset as
// far as the black in that direction goes; outside every area the window keeps what it had.
uint32_t view_pixel(const screen& s, const presenter_rect& area, int off_x, int off_y, int x, int y) {
    int pic_w, pic_h;
    reference_size(area.w, area.h, &pic_w, &pic_h);
    auto shift = [](int spare, int offset) {
        int centred = spare / 2;
        int origin = spare <= 0 ? centred : std::min(std::max(centred + offset, 0), spare);
        return origin - centred;
    };
    return reference_pixel(s, area.w, area.h, x - area.x - shift(area.w - pic_w, off_x),
                           y - area.y - shift(area.h - pic_h, off_y));
}

::testing::AssertionResult views_match(const presenting& run, const screen& s, const std::vector<presenter_rect>& areas,
                                       int off_x, int off_y) {
    if (run.win.outside) {
        return ::testing::AssertionFailure() << "written or damaged outside the window";
    }
    for (int y = 0; y < run.win.h; y++) {
        for (int x = 0; x < run.win.w; x++) {
            uint32_t want = 0xDEADBEEF;  // never written
            for (const presenter_rect& a : areas) {
                if (x >= a.x && x < a.x + a.w && y >= a.y && y < a.y + a.h) {
                    want = view_pixel(s, a, off_x, off_y, x, y);
                    break;
                }
            }
            uint32_t got = run.win.pixels[(size_t)y * run.win.w + x];
            if (got != want) {
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex << got
                                                     << ", should be " << want;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The walk: every one of the 36 places once a round, each a neighbour of the one before (the last
// of the first), at most 5 pixels from the centre each way; the same round before 1970.
TEST(PresenterDrift, WalkVisitsEveryPlaceOnceStepByStep) {
    for (int64_t start : {(int64_t)0, (int64_t)1718445600, (int64_t)-7200 * 37, (int64_t)253402300799 - 119}) {
        SCOPED_TRACE(::testing::Message() << "from " << start);
        std::set<std::pair<int, int>> seen;
        for (int i = 0; i < DRIFT_PLACES; i++) {
            drift_offset a = drift_at(start + (int64_t)i * DRIFT_PERIOD_SECONDS);
            drift_offset b = drift_at(start + (int64_t)(i + 1) * DRIFT_PERIOD_SECONDS);
            EXPECT_LE(std::abs(a.dx), 5);
            EXPECT_LE(std::abs(a.dy), 5);
            EXPECT_EQ(std::abs(a.dx - b.dx) + std::abs(a.dy - b.dy), DRIFT_STEP) << "step " << i;
            seen.insert({a.dx, a.dy});
        }
        EXPECT_EQ((int)seen.size(), DRIFT_PLACES);
        drift_offset round = drift_at(start + (int64_t)DRIFT_PLACES * DRIFT_PERIOD_SECONDS);
        EXPECT_EQ(round.dx, drift_at(start).dx);
        EXPECT_EQ(round.dy, drift_at(start).dy);
    }
    // A step lands on the whole period, and the wait for it ends there.
    EXPECT_EQ(drift_ms_to_next((int64_t)1718445600 * 1000000 - 1500), 2);
    EXPECT_EQ(drift_ms_to_next((int64_t)1718445600 * 1000000), DRIFT_PERIOD_SECONDS * 1000);
    EXPECT_EQ(drift_ms_to_next(-1), 1);
}

// An hour of virtual time, second by second, as the window host asks (the offset from the wall
// clock before every frame): the picture moves only at the steps, by DRIFT_STEP device pixels,
// never leaves the black (never cut), keeps its factor and size (never scaled), and with room
// to move stands still no longer than a step; with no black it never moves and costs no frame.
TEST(PresenterDrift, AnHourOfVirtualTime) {
    struct hour_case {
        int w, h;
        int places;  // where the picture stood in the hour (31 steps: it starts and ends mid-step)
    };
    const int64_t START = 1718445600 + 37 * 60 + 17;  // 2024-06-15 10:37:17 UTC, mid-step
    const hour_case CASES[] = {
        {1400, 1000, 31},  // twice 640 x 480, black 60 and 20 each side: the whole walk's room
        {1283, 963, 9},    // three pixels of black: three places each way
        {1280, 960, 1},    // no black: it stays
        {700, 500, 31},    // 1x, black 30 and 10
        {1916, 241, 6},    // scaled down, black left and right only
    };
    for (const hour_case& c : CASES) {
        for (mode m : {mode::buffer, mode::bands_and_fills}) {
            SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << ", " << mode_name(m));
            screen s = busy_screen(21);
            presenting run(c.w, c.h, m);
            picture_layout fitted = presenter_fit(c.w, c.h);
            drift_offset d = drift_at(START);
            presenter_set_offset(run.p.get(), d.dx, d.dy);
            run.frame(s);
            ASSERT_TRUE(views_match(run, s, {{0, 0, c.w, c.h}}, d.dx, d.dy));
            std::set<std::pair<int, int>> places;
            int held = 0, longest = 0, min_x = c.w, max_x = -1, frames = 0;
            picture_layout last = run.p->layout;
            for (int64_t t = START + 1; t <= START + 3600; t++) {
                d = drift_at(t);
                presenter_set_offset(run.p.get(), d.dx, d.dy);
                const picture_layout& l = run.p->layout;
                ASSERT_EQ(l.factor, fitted.factor);
                ASSERT_EQ(l.pic_w, fitted.pic_w);
                ASSERT_EQ(l.pic_h, fitted.pic_h);
                ASSERT_TRUE(l.origin_x >= 0 && l.origin_y >= 0 && l.origin_x + l.pic_w <= c.w &&
                            l.origin_y + l.pic_h <= c.h)
                    << "cut at " << t;
                bool moved = l.origin_x != last.origin_x || l.origin_y != last.origin_y;
                if (moved) {
                    ASSERT_EQ(t % DRIFT_PERIOD_SECONDS, 0) << "moved between steps at " << t;
                    ASSERT_LE(std::abs(l.origin_x - last.origin_x) + std::abs(l.origin_y - last.origin_y), DRIFT_STEP);
                    held = 0;
                }
                held++;
                longest = std::max(longest, held);
                places.insert({l.origin_x, l.origin_y});
                min_x = std::min(min_x, l.origin_x);
                max_x = std::max(max_x, l.origin_x);
                ASSERT_EQ(presenter_wants_frame(run.p.get(), s.cursor), moved) << "at " << t;
                if (moved) {
                    run.frame(s);
                    frames++;
                    ASSERT_TRUE(views_match(run, s, {{0, 0, c.w, c.h}}, d.dx, d.dy)) << "at " << t;
                }
                last = l;
            }
            EXPECT_EQ((int)places.size(), c.places);
            if (c.places == 31) {
                EXPECT_EQ(longest, DRIFT_PERIOD_SECONDS);
                EXPECT_EQ(max_x - min_x, 10);
                EXPECT_EQ(frames, 30);
            }
            if (c.places == 1) {
                EXPECT_EQ(frames, 0);
            }
        }
    }
}

// Burn-in over an hour: a picture of one-pixel lines (the clock's hands, marks and glyph strokes
// are such), twice 640 x 480 in a 1400 x 1000 window, sent by the presenter as the window host
// sends it. Without drift every lit device pixel is lit all the hour. With it a line lights a
// device pixel only while the picture is at one of the 6 heights (or columns) of the walk that
// put the line there, 6 steps of a round; where two lines cross, 11: no pixel is lit for more
// than 11 of the hour's 30 steps. (An area wider than the walk, 10 pixels, keeps its inside lit:
// drift moves edges, it does not dim.)
TEST(PresenterDrift, NoPixelLitInOnePlaceAllTheHour) {
    screen s;
    for (int x = 0; x < W; x++) {
        s.slots[240 * W + x] = 15;
    }
    for (int y = 0; y < H; y++) {
        s.slots[y * W + 320] = 15;
    }
    const uint32_t lit = s.colour(15);
    const int64_t START = 1718445600 + 11 * 60;
    double share[2];
    for (bool drift : {false, true}) {
        SCOPED_TRACE(drift ? "with drift" : "without drift");
        presenting run(1400, 1000, mode::bands_and_fills);
        std::vector<int> seconds((size_t)1400 * 1000, 0);
        int held = 0;
        for (int64_t t = START; t <= START + 3600; t++) {
            drift_offset d = drift_at(t);
            if (drift) {
                presenter_set_offset(run.p.get(), d.dx, d.dy);
            }
            if (t == START + 3600 || (t > START && presenter_wants_frame(run.p.get(), s.cursor))) {
                for (size_t i = 0; i < seconds.size(); i++) {
                    seconds[i] += run.win.pixels[i] == lit ? held : 0;
                }
                held = 0;
            }
            if (presenter_wants_frame(run.p.get(), s.cursor)) {
                run.frame(s);
            }
            held++;
        }
        int most = 0;
        for (int v : seconds) {
            most = std::max(most, v);
        }

        share[drift] = most / 3600.0;
        std::printf("%s: the most lit device pixel is lit %d s of 3600 (%.1f%%)\n", drift ? "with drift" : "without drift",
                    most, 100.0 * share[drift]);
    }
    EXPECT_EQ(share[0], 1.0);
    EXPECT_LE(share[1], 11.0 / 30);
}

// Two monitors side by side under one root window, of different sizes (and a gap under the
// smaller): one whole picture in each at its own largest factor, centred (or moved by the drift)
// in its monitor, nothing across the seam, nothing outside the monitors; changes, palette steps
// and the cursor reach both pictures.
TEST(PresenterViews, OnePictureOnEachMonitor) {
    const std::vector<presenter_rect> AREAS = {{0, 0, 1400, 1000}, {1400, 100, 1000, 800}};
    for (mode m : MODES) {
        for (int offset : {0, 5, -5}) {
            SCOPED_TRACE(::testing::Message() << mode_name(m) << ", offset " << offset);
            screen s = busy_screen(31);
            presenting run(2400, 1000, m);
            presenter_set_views(run.p.get(), AREAS.data(), (int)AREAS.size());
            presenter_set_offset(run.p.get(), offset, -offset);
            ASSERT_EQ(run.p->view_count, 2);
            EXPECT_EQ(run.p->views[0].factor, 2);
            EXPECT_EQ(run.p->views[1].factor, 1);
            run.frame(s);
            ASSERT_TRUE(views_match(run, s, AREAS, offset, -offset)) << "first frame";
            std::mt19937 random(17);
            for (int i = 0; i < 200; i++) {
                s.set((int)(random() % W), (int)(random() % H), (uint8_t)(random() % 16));
            }
            run.frame(s);
            ASSERT_TRUE(views_match(run, s, AREAS, offset, -offset)) << "scattered pixels";
            s.recolour(3, 9, 200, 9);
            run.frame(s);
            ASSERT_TRUE(views_match(run, s, AREAS, offset, -offset)) << "palette step";
            s.cursor = {true, 630, 470};
            run.frame(s);
            ASSERT_TRUE(views_match(run, s, AREAS, offset, -offset)) << "cursor";
        }
    }
    // Views outside the window are left out; none left, or none asked for, is the whole window.
    presenting run(1000, 800, mode::buffer);
    presenter_rect away[] = {{1000, 0, 500, 500}, {0, 900, 640, 480}};
    presenter_set_views(run.p.get(), away, 2);
    EXPECT_EQ(run.p->view_count, 1);
    EXPECT_EQ(run.p->view_rects[0].w, 1000);
    presenter_rect clipped[] = {{-100, 0, 800, 800}, {700, 0, 900, 800}};
    presenter_set_views(run.p.get(), clipped, 2);
    ASSERT_EQ(run.p->view_count, 2);
    EXPECT_EQ(run.p->view_rects[0].x, 0);
    EXPECT_EQ(run.p->view_rects[0].w, 700);
    EXPECT_EQ(run.p->view_rects[1].w, 300);
    EXPECT_TRUE(presenter_wants_frame(run.p.get(), presenter_cursor{false, 0, 0}));
}

// The monitors a server lists, to views: mirrored ones once, one that holds another left out,
// empty ones dropped, and one monitor (or none) is the whole window.
TEST(PresenterViews, MonitorsToViews) {
    struct monitors_case {
        const char* what;
        std::vector<presenter_rect> monitors;
        std::vector<presenter_rect> views;
    };
    const monitors_case CASES[] = {
        {"side by side", {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}, {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}},
        {"one", {{0, 0, 1920, 1080}}, {}},
        {"none", {}, {}},
        {"mirrored", {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}}, {}},
        {"mirrored beside a third",
         {{0, 0, 1920, 1080}, {1920, 0, 800, 600}, {0, 0, 1920, 1080}},
         {{0, 0, 1920, 1080}, {1920, 0, 800, 600}}},
        {"the server's whole screen beside two halves",
         {{0, 0, 2000, 1000}, {0, 0, 1000, 1000}, {1000, 0, 1000, 1000}},
         {{0, 0, 1000, 1000}, {1000, 0, 1000, 1000}}},
        {"an empty one", {{0, 0, 1920, 1080}, {5, 5, 0, 0}, {1920, 0, 1920, 1080}},
         {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}},
        {"stacked", {{0, 1080, 1920, 1080}, {0, 0, 1920, 1080}}, {{0, 1080, 1920, 1080}, {0, 0, 1920, 1080}}},
    };
    for (const monitors_case& c : CASES) {
        SCOPED_TRACE(c.what);
        presenter_rect views[PRESENTER_MAX_VIEWS];
        int n = presenter_monitor_views(c.monitors.data(), (int)c.monitors.size(), views, PRESENTER_MAX_VIEWS);
        ASSERT_EQ(n, (int)c.views.size());
        for (int i = 0; i < n; i++) {
            EXPECT_EQ(views[i].x, c.views[i].x);
            EXPECT_EQ(views[i].y, c.views[i].y);
            EXPECT_EQ(views[i].w, c.views[i].w);
            EXPECT_EQ(views[i].h, c.views[i].h);
        }
    }
    // More monitors than views: the first ones.
    std::vector<presenter_rect> many;
    for (int i = 0; i < 12; i++) {
        many.push_back({i * 640, 0, 640, 480});
    }
    presenter_rect views[PRESENTER_MAX_VIEWS];
    EXPECT_EQ(presenter_monitor_views(many.data(), 12, views, PRESENTER_MAX_VIEWS), PRESENTER_MAX_VIEWS);
    EXPECT_EQ(views[PRESENTER_MAX_VIEWS - 1].x, (PRESENTER_MAX_VIEWS - 1) * 640);
}

}  // namespace

// The map's reader on small streams of pairs, the real table's geography, and the picture the
// patterned lines leave on the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/graphics.h"
#include "platform/vga_inspect.h"
#include "render/world_map.h"

namespace {

using bytes = std::vector<uint8_t>;

// Expands a stream through the reader to the size of the whole picture.
bytes expand(const bytes& pairs) {
    world_map_reader reader;
    world_map_reader_start(&reader, pairs.data(), (uint32_t)pairs.size());
    bytes out(WORLD_MAP_BYTES);
    for (uint8_t& b : out) b = world_map_take_byte(&reader);
    return out;
}

bytes repeat(uint8_t value, int n) { return bytes(n, value); }
bytes join(std::initializer_list<bytes> parts) {
    bytes out;
    for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The first example stream, followed by (00, 00) so that the end of its last run shows.
const bytes EXAMPLE = {0xFF, 0x0F, 0xFF, 0x0B, 0xFC, 0x00, 0x00, 0x01, 0x0F, 0x00, 0xFF, 0x4B,
                       0x00, 0x00};

struct reader_case {
    const char* name;
    bytes pairs;     // held in a vector of exactly this size, so a read past it is caught
    bytes expected;  // the first bytes; everything after them must be sea
};

const reader_case READER_CASES[] = {
    {"example", EXAMPLE,
     join({repeat(0xFF, 28), {0xFC, 0x00, 0x00, 0x0F}, repeat(0xFF, 76), {0x00}})},
    {"count 0 gives one byte, 255 gives 256", {0xAA, 0x00, 0x55, 0xFF, 0x0F, 0x00},
     join({{0xAA}, repeat(0x55, 256), {0x0F}})},
    {"runs longer than a row carry over", {0x00, 0xFF, 0x00, 0x2F, 0x81, 0x01},
     join({repeat(0x00, 304), {0x81, 0x81}})},
    {"empty table is all sea", {}, {}},
    {"a lone last byte is not a pair", {0x12, 0x01, 0x34}, {0x12, 0x12}},
};

TEST(WorldMapReader, ExpandsPairsAndFillsTheRestWithSea) {
    for (const reader_case& c : READER_CASES) {
        bytes got = expand(c.pairs);
        bytes want = c.expected;
        want.resize(WORLD_MAP_BYTES, 0xFF);
        EXPECT_EQ(got, want) << c.name;
    }
}

TEST(WorldMapReader, TakesNoPairBeyondTheLastByteOfThePicture) {
    // 136 runs of 256 bytes and one of 144 make the picture; the pair after them must stay unread.
    bytes pairs;
    for (int i = 0; i < 136; i++) pairs.insert(pairs.end(), {(uint8_t)i, 0xFF});
    pairs.insert(pairs.end(), {0x77, 0x8F, 0x99, 0x05});
    world_map_reader reader;
    world_map_reader_start(&reader, pairs.data(), (uint32_t)pairs.size());
    uint8_t last = 0;
    for (uint32_t i = 0; i < WORLD_MAP_BYTES; i++) last = world_map_take_byte(&reader);
    EXPECT_EQ(last, 0x77);
    EXPECT_EQ(reader.next, (uint32_t)pairs.size() - 2);
    EXPECT_EQ(reader.remaining, -1);
}

// Pixel (x, y) of the expanded picture, y a screen row.
bool is_land(const bytes& picture, int x, int y) {
    uint8_t b = picture[(y - WORLD_MAP_FIRST_ROW) * WORLD_MAP_BYTES_PER_ROW + x / 8];
    return (b & (0x80 >> (x % 8))) == 0;
}

bytes real_picture() {
    return expand(bytes(world_map_rle, world_map_rle + world_map_rle_size));
}

TEST(WorldMapTable, CoversThePictureWithWholePairs) {
    ASSERT_EQ(world_map_rle_size % 2, 0u);
    uint32_t total = 0;
    for (uint32_t i = 1; i < world_map_rle_size; i += 2) total += world_map_rle[i] + 1u;
    EXPECT_GE(total, WORLD_MAP_BYTES);
    // No pair may lie wholly past the picture.
    EXPECT_LT(total - (world_map_rle[world_map_rle_size - 1] + 1u), WORLD_MAP_BYTES);
}

// Where a place falls: Mercator, 640 pixels for 360 degrees from 169 W, 83.6 N on the top edge of
// row 19, stretched 1.055 vertically.
void map_pixel(double lon, double lat, int* x, int* y) {
    const double pi = 3.14159265358979;
    auto mercator = [pi](double deg) { return std::log(std::tan(pi / 4 + deg * pi / 360)); };
    double px = std::fmod((lon + 169) * 640 / 360 + 640, 640);
    double py = 19 + 1.055 * (640 / (2 * pi)) * (mercator(83.6) - mercator(lat));
    *x = (int)px;
    *y = (int)py;
}

struct place_case {
    const char* name;
    double lon, lat;
    bool land;
};

// Each deep inside its land or sea; the comment gives the pixel map_pixel finds.
const place_case PLACES[] = {
    {"Sahara, 20 E 23 N", 20, 23, true},                // (336, 284)
    {"Siberia, 100 E 62 N", 100, 62, true},             // (478, 179)
    {"Amazon basin, 60 W 5 S", -60, -5, true},          // (193, 338)
    {"central Australia, 134 E 25 S", 134, -25, true},  // (538, 377)
    {"Greenland ice, 40 W 75 N", -40, 75, true},        // (229, 111)
    {"Great Plains, 100 W 45 N", -100, 45, true},       // (122, 234)
    {"mid Pacific, 150 W 0", -150, 0, false},           // (33, 328)
    {"south Pacific, 120 W 30 S", -120, -30, false},    // (87, 387)
    {"mid Atlantic, 35 W 30 N", -35, 30, false},        // (238, 269)
    {"Indian Ocean, 80 E 25 S", 80, -25, false},        // (442, 377)
    {"Hudson Bay, 86 W 60 N", -86, 60, false},          // (147, 187)
    {"Ionian Sea, 18 E 34 N", 18, 34, false},           // (332, 261)
    {"Black Sea, 34 E 43 N", 34, 43, false},            // (360, 239)
};

TEST(WorldMapTable, KnownPlacesAreLandOrSea) {
    bytes picture = real_picture();
    for (const place_case& c : PLACES) {
        int x, y;
        map_pixel(c.lon, c.lat, &x, &y);
        EXPECT_EQ(is_land(picture, x, y), c.land) << c.name << " at (" << x << ", " << y << ")";
    }
}

TEST(WorldMapTable, GreenlandTopsTheFirstRowAndTierraDelFuegoTheLast) {
    bytes picture = real_picture();
    int gx, gy, fx, fy;
    map_pixel(-32.99, 83.6, &gx, &gy);     // Greenland's northern tip: (241, 19)
    map_pixel(-67.61, -55.892, &fx, &fy);  // Tierra del Fuego's southern tip: (180, 455)
    ASSERT_EQ(gy, WORLD_MAP_FIRST_ROW);
    ASSERT_EQ(fy, WORLD_MAP_LAST_ROW);
    struct row_case {
        int y, near_x;
    } rows[] = {{gy, gx}, {fy, fx}};
    for (const row_case& r : rows) {
        int first = -1, last = -1;
        for (int x = 0; x < 640; x++) {
            if (is_land(picture, x, r.y)) {
                if (first < 0) first = x;
                last = x;
            }
        }
        ASSERT_GE(first, 0) << "row " << r.y << " holds no land";
        // All the row's land is that one coast, within a few pixels of its tip.
        EXPECT_GE(first, r.near_x - 16) << "row " << r.y;
        EXPECT_LE(last, r.near_x + 16) << "row " << r.y;
    }
}

// --- Drawn on the emulated screen.

class WorldMapDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        vga_reset();
        int16_t driver = DETECT, mode = 0;
        initgraph(&driver, &mode, "");
        // Every pixel a colour other than the map's, varying so no stray write can hide.
        for (int y = 0; y < SCREEN_HEIGHT; y++) {
            for (int x = 0; x < SCREEN_WIDTH; x++) vga_put_pixel(x, y, background(x, y));
        }
    }
    static uint8_t background(int x, int y) {
        uint8_t c = (uint8_t)((x * 7 + y * 3) % 15);
        return c >= WORLD_MAP_COLOUR ? c + 1 : c;
    }
    // Land pixels become 8; every other pixel on the screen keeps its colour.
    static void expect_picture(const bytes& picture, const char* name) {
        int wrong = 0;
        for (int y = 0; y < SCREEN_HEIGHT; y++) {
            for (int x = 0; x < SCREEN_WIDTH; x++) {
                bool land = y >= WORLD_MAP_FIRST_ROW && y <= WORLD_MAP_LAST_ROW &&
                            is_land(picture, x, y);
                uint8_t want = land ? WORLD_MAP_COLOUR : background(x, y);
                if (vga_get_pixel(x, y) != want && wrong++ < 5) {
                    ADD_FAILURE() << name << ": (" << x << ", " << y << ") is "
                                  << (int)vga_get_pixel(x, y) << ", not " << (int)want;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << name;
    }
};

struct span {
    int y, x0, x1;
};
struct drawing_case {
    const char* name;
    bytes pairs;
    std::vector<span> land;
};

const drawing_case DRAWING_CASES[] = {
    {"example", EXAMPLE, {{19, 230, 251}, {20, 224, 231}}},
    {"words 0000, FFFF, 0FFF", {0x00, 0x01, 0xFF, 0x01, 0x0F, 0x00, 0xFF, 0x00},
     {{19, 0, 15}, {19, 32, 35}}},
    {"a run of 256 land bytes over three rows", {0xFF, 0x4F, 0x00, 0xFF},
     {{20, 0, 639}, {21, 0, 639}, {22, 0, 639}, {23, 0, 127}}},
};

// Sea up to the last word of row 455, which is land; a pair after it is never drawn.
bytes last_word_land() {
    bytes pairs;
    for (int i = 0; i < 136; i++) pairs.insert(pairs.end(), {0xFF, 0xFF});
    pairs.insert(pairs.end(), {0xFF, 0x8D, 0x00, 0x01, 0x00, 0xFF});
    return pairs;
}

// The spans as an expanded picture, to compare the screen with.
bytes picture_of(const std::vector<span>& land) {
    bytes picture(WORLD_MAP_BYTES, 0xFF);
    for (const span& s : land) {
        for (int x = s.x0; x <= s.x1; x++) {
            picture[(s.y - WORLD_MAP_FIRST_ROW) * WORLD_MAP_BYTES_PER_ROW + x / 8] &=
                (uint8_t)~(0x80 >> (x % 8));
        }
    }
    return picture;
}

TEST_F(WorldMapDrawing, SmallStreamsDrawOnlyTheirLand) {
    std::vector<drawing_case> cases(std::begin(DRAWING_CASES), std::end(DRAWING_CASES));
    cases.push_back({"land in the last word of the last row", last_word_land(), {{455, 624, 639}}});
    for (const drawing_case& c : cases) {
        SetUp();
        draw_world_map_from(c.pairs.data(), (uint32_t)c.pairs.size());
        expect_picture(picture_of(c.land), c.name);
    }
}

TEST_F(WorldMapDrawing, LeavesColourEightAndTheLastWordsPattern) {
    setcolor(3);
    draw_world_map_from(EXAMPLE.data(), (uint32_t)EXAMPLE.size());
    EXPECT_EQ(getcolor(), WORLD_MAP_COLOUR);
    // The last word drawn is 00FF (row 20, x 224 to 239): its pattern FF00 is still in force.
    line(0, 0, 15, 0);
    for (int x = 0; x < 16; x++) {
        EXPECT_EQ(vga_get_pixel(x, 0), x < 8 ? WORLD_MAP_COLOUR : background(x, 0)) << "x " << x;
    }
}

TEST_F(WorldMapDrawing, RealMapIsItsTableAndDrawingItAgainChangesNothing) {
    bytes picture = real_picture();
    draw_world_map();
    expect_picture(picture, "once");
    draw_world_map();
    expect_picture(picture, "twice");
}

}  // namespace

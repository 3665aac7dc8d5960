// Pinned pictures: whole screens of the program (the clock view at a full hour, the year pages of
// 1, 1901, 2024, 2049 and 9999, the year dialog and the about box) compared slot for slot and
// palette for palette with the PNGs saved in tests/data/golden. The unit tests compare drawings
// with the tables they draw from; these catch a changed table (a glyph, a map row) as well.
// tools/make_golden.sh takes the pictures again after an intended change.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "script_harness.h"

namespace {

const std::string GOLDEN_DIR = std::string(ORV_SOURCE_DIR) + "/tests/data/golden";

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The shots the script takes, in order.
std::vector<std::string> shot_names(const std::string& script) {
    std::vector<std::string> names;
    for (const std::string& line : split_lines(script)) {
        if (line.rfind("shot ", 0) == 0) {
            names.push_back(line.substr(5));
        }
    }
    return names;
}

class Golden : public ::testing::TestWithParam<std::string> {
protected:
    // One run of the whole script serves every picture.
    static void SetUpTestSuite() {
        std::string script = read_file(GOLDEN_DIR + "/scenes.script");
        ASSERT_FALSE(script.empty()) << GOLDEN_DIR << "/scenes.script";
        run = new script_run_result(run_script(script));
    }
    static void TearDownTestSuite() {
        delete run;
        run = nullptr;
    }
    static script_run_result* run;
};

script_run_result* Golden::run = nullptr;

TEST(GoldenScript, TakesEveryPinnedPicture) {
    std::vector<std::string> names = shot_names(read_file(GOLDEN_DIR + "/scenes.script"));
    const std::vector<std::string> expected = {"clock-1200.png", "page-2024.png", "year-dialog.png",
                                               "page-0001.png",  "page-1901.png", "page-2049.png",
                                               "page-9999.png",  "about-box.png"};
    EXPECT_EQ(names, expected);
}

TEST_P(Golden, SameSlotsAndPalette) {
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run->status, 0) << run->err;
    shot_image want, got;
    ASSERT_TRUE(read_shot(GOLDEN_DIR + "/" + GetParam(), &want)) << "saved " << GetParam();
    ASSERT_TRUE(read_shot(run->dir + "/" + GetParam(), &got)) << "taken " << GetParam();
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    // Where the pictures part: the number of pixels and the first one, to look for on the screen.
    int differing = 0, first_x = -1, first_y = -1;
    for (int y = 0; y < got.height; y++) {
        for (int x = 0; x < got.width; x++) {
            if (shot_slot(got, x, y) != shot_slot(want, x, y)) {
                if (differing++ == 0) {
                    first_x = x, first_y = y;
                }
            }
        }
    }
    EXPECT_EQ(differing, 0) << GetParam() << ": first at (" << first_x << ", " << first_y
                            << "); the new shot is in " << run->dir;
    for (int slot = 0; slot < 16; slot++) {
        for (int c = 0; c < 3; c++) {
            EXPECT_EQ(got.rgb[slot][c], want.rgb[slot][c]) << GetParam() << ": slot " << slot << " component " << c;
        }
    }
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param.substr(0, info.param.find('.'));
    for (char& c : name) {
        if (c == '-') {
            c = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Screens, Golden,
                         ::testing::ValuesIn(shot_names(read_file(GOLDEN_DIR + "/scenes.script"))), test_name);

}  // namespace

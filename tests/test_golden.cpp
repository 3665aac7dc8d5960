// Pinned pictures: whole screens of the program (the clock view at a full hour, the year pages of
// 1, 1901, 2024, 2049 and 9999, the year dialog and the about box, and the almanac pages of 1901,
// 2024, 2033, 2057, 2100 and 2101 stepped to, and the map's night at the 2024 equinoxes and
// solstices) compared slot for slot and palette for palette with the PNGs saved in
// tests/data/golden, one script there for each set, run with the runner options its first line
// names. The unit tests compare drawings with the tables they draw from; these catch a changed
// table (a glyph, a map row, a solar term) as well. tools/make_golden.sh takes the pictures again
// after an intended change.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "script_harness.h"

namespace {

const std::string GOLDEN_DIR = std::string(ORV_SOURCE_DIR) + "/tests/data/golden";
const std::string OPTIONS_LINE = "# runner options: ";

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The scripts of the folder, by name.
std::vector<std::string> script_names() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(GOLDEN_DIR)) {
        if (entry.path().extension() == ".script") {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The shots a script takes, in order.
std::vector<std::string> shot_names(const std::string& script) {
    std::vector<std::string> names;
    for (const std::string& line : split_lines(script)) {
        if (line.rfind("shot ", 0) == 0) {
            names.push_back(line.substr(5));
        }
    }
    return names;
}

// The runner options of the first line, as tools/make_golden.sh reads them.
std::vector<std::string> runner_options(const std::string& script) {
    std::vector<std::string> options;
    std::string first = script.substr(0, script.find('\n'));
    if (first.rfind(OPTIONS_LINE, 0) == 0) {
        std::istringstream words(first.substr(OPTIONS_LINE.size()));
        for (std::string word; words >> word;) {
            options.push_back(word);
        }
    }
    return options;
}

struct pinned_shot {
    std::string script, shot;
};

void PrintTo(const pinned_shot& p, std::ostream* out) {
    *out << p.script << ": " << p.shot;
}

std::vector<pinned_shot> pinned_shots() {
    std::vector<pinned_shot> shots;
    for (const std::string& script : script_names()) {
        for (const std::string& shot : shot_names(read_file(GOLDEN_DIR + "/" + script))) {
            shots.push_back({script, shot});
        }
    }
    return shots;
}

class Golden : public ::testing::TestWithParam<pinned_shot> {
protected:
    // One run of each script serves all its pictures.
    static void SetUpTestSuite() {
        runs = new std::map<std::string, script_run_result>;
        for (const std::string& name : script_names()) {
            std::string script = read_file(GOLDEN_DIR + "/" + name);
            ASSERT_FALSE(script.empty()) << GOLDEN_DIR << "/" << name;
            runs->emplace(name, run_script(script, 600, runner_options(script)));
        }
    }
    static void TearDownTestSuite() {
        delete runs;
        runs = nullptr;
    }
    static std::map<std::string, script_run_result>* runs;
};

std::map<std::string, script_run_result>* Golden::runs = nullptr;

TEST(GoldenScript, TakesEveryPinnedPicture) {
    const std::map<std::string, std::vector<std::string>> expected = {
        {"scenes.script",
         {"clock-1200.png", "page-2024.png", "year-dialog.png", "page-0001.png", "page-1901.png", "page-2049.png",
          "page-9999.png", "about-box.png"}},
        {"almanac.script",
         {"almanac-2024.png", "almanac-2033.png", "almanac-2057.png", "almanac-1901.png", "almanac-2200.png",
          "almanac-2201.png"}},
        {"daylight-2024-03-20-0306.script", {"daylight-2024-03-20-0306.png"}},
        {"daylight-2024-06-20-2051.script", {"daylight-2024-06-20-2051.png"}},
        {"daylight-2024-09-22-1244.script", {"daylight-2024-09-22-1244.png"}},
        {"daylight-2024-12-21-0920.script",
         {"daylight-2024-12-21-0920.png", "daylight-2024-12-21-0920-entry.png", "daylight-2024-12-21-0921.png"}},
    };
    std::map<std::string, std::vector<std::string>> found;
    for (const std::string& name : script_names()) {
        found[name] = shot_names(read_file(GOLDEN_DIR + "/" + name));
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(runner_options(read_file(GOLDEN_DIR + "/almanac.script")), std::vector<std::string>{"--almanac"});
    // No picture in the folder that no script takes: it would never be compared.
    for (const auto& entry : std::filesystem::directory_iterator(GOLDEN_DIR)) {
        if (entry.path().extension() == ".png") {
            std::vector<pinned_shot> shots = pinned_shots();
            std::string name = entry.path().filename().string();
            EXPECT_TRUE(std::any_of(shots.begin(), shots.end(), [&](const pinned_shot& p) { return p.shot == name; }))
                << name << " is taken by no script";
        }
    }
}

TEST_P(Golden, SameSlotsAndPalette) {
    ASSERT_NE(runs, nullptr);
    const script_run_result* run = &runs->at(GetParam().script);
    const std::string& shot = GetParam().shot;
    ASSERT_EQ(run->status, 0) << GetParam().script << ": " << run->err;
    shot_image want, got;
    ASSERT_TRUE(read_shot(GOLDEN_DIR + "/" + shot, &want)) << "saved " << shot;
    ASSERT_TRUE(read_shot(run->dir + "/" + shot, &got)) << "taken " << shot;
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
    EXPECT_EQ(differing, 0) << shot << ": first at (" << first_x << ", " << first_y
                            << "); the new shot is in " << run->dir;
    for (int slot = 0; slot < 16; slot++) {
        for (int c = 0; c < 3; c++) {
            EXPECT_EQ(got.rgb[slot][c], want.rgb[slot][c]) << shot << ": slot " << slot << " component " << c;
        }
    }
}

std::string test_name(const ::testing::TestParamInfo<pinned_shot>& info) {
    std::string name = info.param.shot.substr(0, info.param.shot.find('.'));
    for (char& c : name) {
        if (c == '-') {
            c = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Screens, Golden, ::testing::ValuesIn(pinned_shots()), test_name);

}  // namespace

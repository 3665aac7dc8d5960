// The year page export: each page written by orvantilex-script --export-year is the page the
// calendar view shows, as the script runner shoots it, with every pixel a scale x scale block.
// Each export runs in a process of its own (the program starts as at power-on once per process).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "script_harness.h"

namespace {

int export_page(const std::string& dir, int year, int scale, const std::string& file) {
    std::string command = "cd '" + dir + "' && " + ORV_SCRIPT_BIN + " --export-year " + std::to_string(year) +
                          " --scale " + std::to_string(scale) + " " + file;
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string four_digits(int year) {
    char text[8];
    std::snprintf(text, sizeof text, "%04d", year);
    return text;
}

TEST(export_year, each_page_is_the_runners_shot_of_it_scaled_up) {
    struct page_case {
        int year, scale;
    };
    // Lunar labels (1901 to 2049) and none; the first and last years; several scales.
    const page_case cases[] = {{2024, 2}, {2049, 2}, {2024, 1}, {1, 1}, {9999, 3}, {1900, 8}};
    for (const page_case& c : cases) {
        // The runner's page: another day and time of that year, shot well after it was drawn.
        script_run_result run = run_script("clock " + four_digits(c.year) +
                                           "-02-03 08:30:04\nwait 0.3\nkey Enter\nwait 0.5\nshot page.png\nwait 0.01\n");
        ASSERT_EQ(run.status, 0) << run.err;
        shot_image page;
        ASSERT_TRUE(read_shot(run.dir + "/page.png", &page));
        ASSERT_EQ(export_page(run.dir, c.year, c.scale, "export.png"), 0) << c.year;
        shot_image exported;
        ASSERT_TRUE(read_shot(run.dir + "/export.png", &exported)) << c.year;
        ASSERT_EQ(exported.width, 640 * c.scale) << c.year;
        ASSERT_EQ(exported.height, 480 * c.scale) << c.year;
        int differing = 0;
        for (int y = 0; y < exported.height; y++) {
            for (int x = 0; x < exported.width; x++) {
                differing += shot_slot(exported, x, y) != shot_slot(page, x / c.scale, y / c.scale);
            }
        }
        EXPECT_EQ(differing, 0) << c.year << " at scale " << c.scale;
        EXPECT_EQ(0, std::memcmp(exported.rgb, page.rgb, sizeof page.rgb)) << c.year;
        // It is the calendar view: the page of that year differs from the year before's.
        if (c.year == 2024) {
            script_run_result other = run_script("clock 2023-02-03 08:30:04\nwait 0.3\nkey Enter\nwait 0.5\nshot p.png\nwait 0.01\n");
            shot_image before;
            ASSERT_TRUE(read_shot(other.dir + "/p.png", &before));
            EXPECT_GT(count_differences(before, page), 1000);
        }
    }
}

TEST(export_year, a_page_that_cannot_be_written_leaves_nothing) {
    script_run_result run = run_script("");
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(mkdir((run.dir + "/taken.png").c_str(), 0755), 0);
    EXPECT_EQ(export_page(run.dir, 2024, 2, "taken.png 2>err"), 1);
    FILE* err = std::fopen((run.dir + "/err").c_str(), "r");
    ASSERT_NE(err, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, err), nullptr);
    std::fclose(err);
    EXPECT_STREQ(line, "cannot write the year page to 'taken.png': Is a directory\n");
    // Only what the test put there: the script, the folder and the message.
    std::string listing;
    FILE* ls = popen(("ls -A '" + run.dir + "'").c_str(), "r");
    ASSERT_NE(ls, nullptr);
    char name[256];
    while (std::fgets(name, sizeof name, ls)) {
        listing += name;
    }
    pclose(ls);
    EXPECT_EQ(listing, "err\nrun.script\ntaken.png\n");
}

}  // namespace

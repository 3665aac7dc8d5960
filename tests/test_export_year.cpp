// The year page export: each page written by orvantilex-script --export-year is the page the
// calendar view shows, as the script runner shoots it, with every pixel a scale x scale block.
// Most exports run through the command; the function itself is called in this process too.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/common/export_year.h"
#include "program_run.h"
#include "script_harness.h"

namespace {

int export_page(const std::string& dir, int year, int scale, const std::string& file) {
    std::string command = "cd " + shell_word(dir) + " && " + shell_word(ORV_SCRIPT_BIN) + " --export-year " + std::to_string(year) +
                          " --scale " + std::to_string(scale) + " " + file;
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// From the clock view: the calendar view, shot well after it was drawn.
const char SHOOT_PAGE[] = "wait 0.3\nkey Enter\nwait 0.5\nshot page.png\nwait 0.01\n";

std::string four_digits(int year) {
    char text[8];
    std::snprintf(text, sizeof text, "%04d", year);
    return text;
}

TEST(ExportYear, EachPageIsTheRunnersShotOfItScaledUp) {
    struct page_case {
        int year, scale;
    };
    // Lunar labels (1901 to 2049) and none; the first and last years; several scales.
    const page_case cases[] = {{2024, 2}, {2049, 2}, {2024, 1}, {1, 1}, {9999, 3}, {1900, 8}};
    for (const page_case& c : cases) {
        // The runner's page: another day and time of that year, shot well after it was drawn.
        script_run_result run = run_script("clock " + four_digits(c.year) + "-02-03 08:30:04\n" + SHOOT_PAGE);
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
            script_run_result other = run_script(std::string("clock 2023-02-03 08:30:04\n") + SHOOT_PAGE);
            shot_image before;
            ASSERT_TRUE(read_shot(other.dir + "/page.png", &before));
            EXPECT_GT(count_differences(before, page), 1000);
        }
    }
}

TEST(ExportYear, APageThatCannotBeWrittenLeavesNothing) {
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
    FILE* ls = popen(("ls -A " + shell_word(run.dir)).c_str(), "r");
    ASSERT_NE(ls, nullptr);
    char name[256];
    while (std::fgets(name, sizeof name, ls)) {
        listing += name;
    }
    pclose(ls);
    EXPECT_EQ(listing, "err\nrun.script\ntaken.png\n");
}

// The function the window program's command line calls: each call starts the program afresh, and
// a year or scale out of range is refused with a reason before anything runs.
TEST(ExportYear, TheFunctionRunsTheProgramAfreshEachTimeAndChecksItsArguments) {
    script_run_result folder = run_script("");
    ASSERT_EQ(folder.status, 0);
    for (int year : {2049, 1949, 2049}) {
        program_run run = run_program("clock " + std::to_string(year) +
                                      "-11-30 23:15:07\nwait 0.2\nkey Enter\nwait 0.3\nshot p\nwait 0.01\n");
        shot_image page;
        ASSERT_TRUE(shot_of(run, "p", &page)) << run.err;
        std::string path = folder.dir + "/" + std::to_string(year) + ".png";
        FILE* errors = std::tmpfile();
        ASSERT_EQ(export_year_page(year, 1, path.c_str(), errors), 0) << year;
        EXPECT_EQ(std::ftell(errors), 0);
        std::fclose(errors);
        shot_image exported;
        ASSERT_TRUE(read_shot(path, &exported));
        EXPECT_EQ(count_differences(exported, page), 0) << year;
    }
    struct refused {
        int year, scale;
        const char* reason;
    };
    const refused cases[] = {
        {0, 1, "year 0 is out of range (1 to 9999)\n"},
        {10000, 1, "year 10000 is out of range (1 to 9999)\n"},
        {2024, 0, "scale 0 is out of range (1 to 8)\n"},
        {2024, 9, "scale 9 is out of range (1 to 8)\n"},
    };
    for (const refused& c : cases) {
        std::string path = folder.dir + "/refused.png";
        FILE* errors = std::tmpfile();
        EXPECT_EQ(export_year_page(c.year, c.scale, path.c_str(), errors), 2);
        std::rewind(errors);
        char reason[128] = {};
        EXPECT_NE(std::fgets(reason, sizeof reason, errors), nullptr);
        std::fclose(errors);
        EXPECT_STREQ(reason, c.reason);
        shot_image none;
        EXPECT_FALSE(read_shot(path, &none));
    }
}

}  // namespace

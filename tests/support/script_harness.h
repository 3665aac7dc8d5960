// Drives the whole program through orvantilex-script and reads the shots it takes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct script_run_result {
    int status;       // exit status; 128 + signal when killed, -1 when it could not run or timed out
    std::string out;  // standard output
    std::string err;  // standard error
    std::string dir;  // the working directory of the run; relative shot files land here
};

// Writes the script text to a fresh temporary directory, runs ORV_SCRIPT_BIN on it with that
// directory as the working directory, and collects status, stdout, stderr. Relative shot files
// land in dir. A run that takes longer than timeout_seconds of real time is killed. The
// directories are removed when the test process exits, unless ORV_KEEP_SCRIPT_DIRS is set.
// options go on the runner's command line before the script's name.
script_run_result run_script(const std::string& script_text, int timeout_seconds = 600,
                             const std::vector<std::string>& options = {});

struct shot_image {
    int width = 0, height = 0;
    std::vector<uint8_t> slots;  // row-major, one palette index per pixel
    uint8_t rgb[16][3] = {};     // the PLTE entries (missing ones stay 0)
};

// Reads an 8-bit (or narrower) indexed PNG. False for a missing file, a broken PNG or one that is
// not indexed.
bool read_shot(const std::string& path, shot_image* image);

// The slot at (x, y); 255 outside the picture.
uint8_t shot_slot(const shot_image& image, int x, int y);

// Pixels of the slot in the rectangle, both corners included, clipped to the picture.
int count_slot(const shot_image& image, uint8_t slot, int left, int top, int right, int bottom);

struct shot_rect {
    int left, top, right, bottom;  // inclusive
};

// Pixels whose slots differ between two pictures of one size, leaving out the given rectangles;
// -1 when the sizes differ.
int count_differences(const shot_image& a, const shot_image& b, const std::vector<shot_rect>& ignore = {});

// Whether the output holds the line "HH:MM:SS.hh exit" of a program that ended.
bool has_exit_line(const std::string& out);

// The text as one word of a shell command (in single quotes), for a path that may hold spaces.
std::string shell_word(const std::string& text);

// Lines of text, without their line ends.
std::vector<std::string> split_lines(const std::string& text);

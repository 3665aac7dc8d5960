// The display plan over every combination of --display, DISPLAY (unset, a display that answers,
// one no server has), WAYLAND_DISPLAY (unset, a name with no compositor behind it) and
// SDL_VIDEODRIVER: which backends are tried in what order, and the one line said. The displays
// are a model of the real-window scenes' (tests/e2e/window_display_choice.sh runs the same rows
// against a virtual X server): X11 answers on the live display only, no Wayland compositor
// answers, and SDL's drivers are tried as SDL tries them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/core/display_plan.h"

namespace {

const char* const LIVE = ":9";
const char* const DEAD = ":509";
const char* const NO_RUNTIME_WHY = "XDG_RUNTIME_DIR, where its socket would be, is not set";

// The line a row expects: CODE[:ASKED], ASKED naming what asked for the display.
std::string expected_line(const std::string& spec) {
    std::string code = spec.substr(0, spec.find(':'));
    std::string asked = spec.find(':') == std::string::npos ? "" : spec.substr(spec.find(':') + 1);
    const std::string dead = DEAD;
    if (code == "XU") return "cannot open a window on the X display, as " + asked + " asks: DISPLAY is not set";
    if (code == "XD")
        return "cannot open a window on the X display \"" + dead + "\", as " + asked + " asks: cannot connect to it";
    if (code == "WU")
        return "cannot open a window on the Wayland display \"wayland-0\", as " + asked +
               " asks: WAYLAND_DISPLAY is not set, and cannot connect to it";
    if (code == "WN")
        return "cannot open a window on the Wayland display \"none-here\", as " + asked +
               " asks: cannot connect to it";
    if (code == "WR")
        return "cannot open a window on the Wayland display \"none-here\", as " + asked + " asks: " + NO_RUNTIME_WHY;
    if (code == "N1")
        return "no display to show the window on (tried the X display: DISPLAY is not set; the Wayland display: "
               "WAYLAND_DISPLAY is not set)";
    if (code == "N2")
        return "no display to show the window on (tried the Wayland display \"none-here\": cannot connect to it; the "
               "X display: DISPLAY is not set)";
    if (code == "N3")
        return "no display to show the window on (tried the X display \"" + dead +
               "\": cannot connect to it; the Wayland display: WAYLAND_DISPLAY is not set)";
    if (code == "N4")
        return "no display to show the window on (tried the Wayland display \"none-here\": cannot connect to it; the "
               "X display \"" + dead + "\": cannot connect to it)";
    if (code == "note") return "the Wayland display \"none-here\": cannot connect to it; the window is on X11 instead";
    if (code == "note-runtime")
        return std::string("the Wayland display \"none-here\": ") + NO_RUNTIME_WHY + "; the window is on X11 instead";
    if (code == "saver")
        return "screensaver mode (--root) draws into an X11 window, and this session has only Wayland";
    if (code[0] == '=') return spec.substr(1);  // a line in full
    ADD_FAILURE() << "no line for " << spec;
    return "";
}

struct world_result {
    std::vector<std::string> tried;  // "wayland" (native), "sdl:x11", "sdl:" (SDL's own choice)
    bool window = false;             // a window opened
    const char* backend = "";        // "wayland", "x11", "sdl"
    std::string line;
    bool refused = false;
};

// Walks the plan as the window host does, against the model's displays.
world_result walk(const display_inputs& in, bool runtime) {
    world_result result;
    display_plan plan = plan_display(in);
    display_attempts attempts;
    result.refused = plan.refused;
    bool x_live = in.x_display && std::strcmp(in.x_display, LIVE) == 0;
    for (int i = 0; !plan.refused && i < plan.count; i++) {
        const display_step& step = plan.steps[i];
        if (step.kind == display_step_kind::native_wayland) {
            result.tried.push_back("wayland");
            attempts.native_tried = true;
            attempts.native_why = runtime ? "cannot connect to it" : NO_RUNTIME_WHY;
            continue;
        }
        result.tried.push_back(std::string("sdl:") + step.sdl_driver);
        attempts.sdl_tried = true;
        // SDL's drivers: the one it is held to, else its variable's list, else X11 then Wayland.
        std::vector<std::string> drivers;
        if (*step.sdl_driver) {
            drivers.push_back(step.sdl_driver);
        } else if (in.sdl_videodriver && *in.sdl_videodriver) {
            std::string list = in.sdl_videodriver;
            for (size_t at = 0; at <= list.size();) {
                size_t comma = list.find(',', at);
                comma = comma == std::string::npos ? list.size() : comma;
                drivers.push_back(list.substr(at, comma - at));
                at = comma + 1;
            }
        } else {
            drivers = {"x11", "wayland"};
        }
        for (const std::string& d : drivers) {
            if (d == "x11" && x_live) {
                attempts.sdl_started = true;
                attempts.sdl_driver = "x11";
                break;
            }
        }
        attempts.sdl_why = "SDL's own reason";
        if (attempts.sdl_started) {
            attempts.sdl_opened = true;
            result.window = true;
            result.backend = display_backend_for(attempts.sdl_driver, in.x11_backend) == display_sdl_backend::x11
                                 ? "x11"
                                 : "sdl";
        }
    }
    char line[DISPLAY_LINE_SIZE];
    display_line(plan, in, attempts, line, sizeof line);
    result.line = line;
    return result;
}

struct plan_row {
    const char* row;       // --display DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER, "-" for unset
    const char* expected;  // window, window+LINE, or LINE (no window)
    const char* tried;     // the steps, in order
    bool runtime;          // XDG_RUNTIME_DIR is set
};

// Every row of the real-window scene, in its order, in a build with every backend.
const plan_row ROWS[] = {
    {"- - - -", "N1", "sdl:", true},
    {"- - - x11", "XU:SDL_VIDEODRIVER=x11", "sdl:", true},
    {"- - - wayland", "WU:SDL_VIDEODRIVER=wayland", "wayland", true},
    {"- - none -", "N2", "wayland", true},
    {"- - none x11", "XU:SDL_VIDEODRIVER=x11", "sdl:", true},
    {"- - none wayland", "WN:SDL_VIDEODRIVER=wayland", "wayland", true},
    {"- X - -", "window", "sdl:", true},
    {"- X - x11", "window", "sdl:", true},
    {"- X - wayland", "WU:SDL_VIDEODRIVER=wayland", "wayland", true},
    {"- X none -", "window+note", "wayland sdl:x11", true},
    {"- X none x11", "window", "sdl:", true},
    {"- X none wayland", "WN:SDL_VIDEODRIVER=wayland", "wayland", true},
    {"- dead - -", "N3", "sdl:", true},
    {"- dead - x11", "XD:SDL_VIDEODRIVER=x11", "sdl:", true},
    {"- dead - wayland", "WU:SDL_VIDEODRIVER=wayland", "wayland", true},
    {"- dead none -", "N4", "wayland sdl:x11", true},
    {"- dead none x11", "XD:SDL_VIDEODRIVER=x11", "sdl:", true},
    {"- dead none wayland", "WN:SDL_VIDEODRIVER=wayland", "wayland", true},
    {"x11 - - -", "XU:--display x11", "sdl:x11", true},
    {"x11 - - x11", "XU:--display x11", "sdl:x11", true},
    {"x11 - - wayland", "XU:--display x11", "sdl:x11", true},
    {"x11 - none -", "XU:--display x11", "sdl:x11", true},
    {"x11 - none x11", "XU:--display x11", "sdl:x11", true},
    {"x11 - none wayland", "XU:--display x11", "sdl:x11", true},
    {"x11 X - -", "window", "sdl:x11", true},
    {"x11 X - x11", "window", "sdl:x11", true},
    {"x11 X - wayland", "window", "sdl:x11", true},
    {"x11 X none -", "window", "sdl:x11", true},
    {"x11 X none x11", "window", "sdl:x11", true},
    {"x11 X none wayland", "window", "sdl:x11", true},
    {"x11 dead - -", "XD:--display x11", "sdl:x11", true},
    {"x11 dead - x11", "XD:--display x11", "sdl:x11", true},
    {"x11 dead - wayland", "XD:--display x11", "sdl:x11", true},
    {"x11 dead none -", "XD:--display x11", "sdl:x11", true},
    {"x11 dead none x11", "XD:--display x11", "sdl:x11", true},
    {"x11 dead none wayland", "XD:--display x11", "sdl:x11", true},
    {"wayland - - -", "WU:--display wayland", "wayland", true},
    {"wayland - - x11", "WU:--display wayland", "wayland", true},
    {"wayland - - wayland", "WU:--display wayland", "wayland", true},
    {"wayland - none -", "WN:--display wayland", "wayland", true},
    {"wayland - none x11", "WN:--display wayland", "wayland", true},
    {"wayland - none wayland", "WN:--display wayland", "wayland", true},
    {"wayland X - -", "WU:--display wayland", "wayland", true},
    {"wayland X - x11", "WU:--display wayland", "wayland", true},
    {"wayland X - wayland", "WU:--display wayland", "wayland", true},
    {"wayland X none -", "WN:--display wayland", "wayland", true},
    {"wayland X none x11", "WN:--display wayland", "wayland", true},
    {"wayland X none wayland", "WN:--display wayland", "wayland", true},
    {"wayland dead - -", "WU:--display wayland", "wayland", true},
    {"wayland dead - x11", "WU:--display wayland", "wayland", true},
    {"wayland dead - wayland", "WU:--display wayland", "wayland", true},
    {"wayland dead none -", "WN:--display wayland", "wayland", true},
    {"wayland dead none x11", "WN:--display wayland", "wayland", true},
    {"wayland dead none wayland", "WN:--display wayland", "wayland", true},
    // SDL's list goes on to x11: the Wayland display is tried first, and X11 after it.
    {"- X none wayland,x11", "window+note", "wayland sdl:x11", true},
    // No XDG_RUNTIME_DIR, so no Wayland socket to look for.
    {"wayland X none -", "WR:--display wayland", "wayland", false},
    {"- X none -", "window+note-runtime", "wayland sdl:x11", false},
};

display_inputs inputs_of(const std::string& row, std::vector<std::string>* words) {
    size_t at = 0;
    for (int i = 0; i < 4; i++) {
        size_t space = row.find(' ', at);
        words->push_back(row.substr(at, space == std::string::npos ? std::string::npos : space - at));
        at = space + 1;
    }
    const std::vector<std::string>& w = *words;
    display_inputs in;
    in.option = w[0] == "-" ? nullptr : w[0].c_str();
    in.x_display = w[1] == "X" ? LIVE : w[1] == "dead" ? DEAD : nullptr;
    in.wayland_display = w[2] == "none" ? "none-here" : nullptr;
    in.sdl_videodriver = w[3] == "-" ? nullptr : w[3].c_str();
    in.native_wayland = true;
    in.x11_backend = true;
    return in;
}

std::string joined(const std::vector<std::string>& steps) {
    std::string text;
    for (const std::string& s : steps) {
        text += (text.empty() ? "" : " ") + s;
    }
    return text;
}

void check(const display_inputs& in, const plan_row& r) {
    world_result got = walk(in, r.runtime);
    std::string expected = r.expected;
    EXPECT_EQ(joined(got.tried), r.tried);
    if (expected.rfind("window", 0) == 0) {
        EXPECT_TRUE(got.window);
        EXPECT_STREQ(got.backend, in.x11_backend ? "x11" : "sdl");
        EXPECT_EQ(got.line, expected == "window" ? "" : expected_line(expected.substr(7)));
    } else {
        EXPECT_FALSE(got.window);
        EXPECT_EQ(got.line, expected_line(expected));
    }
}

// Every combination of --display, DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER; the real-window
// scene (tests/e2e/window_display_choice.sh) runs one row of each line against real displays.
TEST(DisplayPlan, EveryRowOfTheRealWindowScene) {
    for (const plan_row& r : ROWS) {
        SCOPED_TRACE(std::string(r.row) + (r.runtime ? "" : " (no runtime)"));
        std::vector<std::string> words;
        check(inputs_of(r.row, &words), r);
    }
}

// Builds without a backend, and screensaver mode.
TEST(DisplayPlan, BuildsWithoutABackendAndScreensaverMode) {
    const plan_row rows[] = {
        // No native Wayland: a Wayland session goes to SDL, which takes X11 first as always.
        {"- X none -", "window", "sdl:", true},
        {"- - none -",
         "=no display to show the window on (tried the X display: DISPLAY is not set; the Wayland display "
         "\"none-here\": cannot connect to it)",
         "sdl:", true},
        {"- X - wayland,x11", "window", "sdl:", true},
        {"- X - -", "window", "sdl:", true},
    };
    for (const plan_row& r : rows) {
        SCOPED_TRACE(std::string("no native Wayland: ") + r.row);
        std::vector<std::string> words;
        display_inputs in = inputs_of(r.row, &words);
        in.native_wayland = false;
        check(in, r);
        in.x11_backend = false;  // and no X11 backend either: SDL's renderer draws on X11
        check(in, r);
    }
    // Screensaver mode is refused where Wayland is wanted and no X display is there to draw in.
    struct saver_row {
        const char* row;
        bool refused;
    };
    const saver_row savers[] = {
        {"- - none -", true},     {"wayland X none -", true}, {"- X none -", false}, {"x11 - none -", false},
        {"- - - wayland", true},  {"- X - wayland", false},    {"- X - -", false},    {"- - - -", false},
    };
    for (const saver_row& s : savers) {
        SCOPED_TRACE(std::string("screensaver: ") + s.row);
        std::vector<std::string> words;
        display_inputs in = inputs_of(s.row, &words);
        in.screensaver = true;
        world_result got = walk(in, true);
        EXPECT_EQ(got.refused, s.refused);
        if (s.refused) {
            EXPECT_TRUE(got.tried.empty());
            EXPECT_EQ(got.line, expected_line("saver"));
        }
    }
}

TEST(DisplayPlan, TheAnswerWatchNamesTheDisplayEachStepOpens) {
    std::vector<std::string> words;
    display_inputs in = inputs_of("- :7 wl-1 -", &words);
    in.x_display = ":7";
    in.wayland_display = "wl-1";
    display_plan plan = plan_display(in);
    ASSERT_EQ(plan.count, 2);
    EXPECT_STREQ(plan.steps[0].watched, "the Wayland display \"wl-1\"");
    EXPECT_STREQ(plan.steps[1].watched, "the X display \":7\"");
    in.wayland_display = nullptr;
    in.x_display = nullptr;
    plan = plan_display(in);
    ASSERT_EQ(plan.count, 1);
    EXPECT_STREQ(plan.steps[0].watched, "the Wayland display \"wayland-0\"");  // SDL falls back to Wayland
}

TEST(DisplayPlan, SdlsVariableIsReadAsSdlReadsIt) {
    struct case_row {
        const char* list;
        const char* driver;
        bool x11_next;
    };
    const case_row cases[] = {
        {"X11", "x11", false},           {"Wayland,X11", "wayland", true}, {"wayland,x11,kmsdrm", "wayland", true},
        {"wayland,x11foo", "wayland", false}, {"wayland,kmsdrm,x11", "wayland", true}, {",x11", "", false},
    };
    for (const case_row& c : cases) {
        SCOPED_TRACE(c.list);
        display_inputs in;
        in.sdl_videodriver = c.list;
        display_plan plan = plan_display(in);
        EXPECT_STREQ(plan.driver, c.driver);
        EXPECT_EQ(plan.x11_next, c.x11_next);
        EXPECT_EQ(std::string(plan.asked_by), *c.driver ? std::string("SDL_VIDEODRIVER=") + c.list : "");
    }
}

}  // namespace

// Which display the window goes to: the plan (core/display_plan.h) decides, from the command line,
// the environment and the backends built; this walks it, opening each step's backend with the
// answer watch beside it, and says the plan's one line when no window could be had.
#include "host/window/display_choice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/core/display_plan.h"
#include "host/window/answer_watch.h"

namespace {

constexpr size_t WHY_SIZE = 512;

bool open_with(window_host* host, const display_backend* backend, const host_options& options, char* why,
               size_t why_size) {
    host->backend = backend;
    if (backend->open(host, options, why, why_size)) {
        return true;
    }
    backend->close(host);
    host->backend = nullptr;
    return false;
}

void say(const display_plan& plan, const display_inputs& inputs, const display_attempts& attempts) {
    char line[DISPLAY_LINE_SIZE];
    display_line(plan, inputs, attempts, line, sizeof line);
    if (*line) {
        std::fprintf(stderr, "orvantilex: %s\n", line);
    }
}

}  // namespace

bool display_open(window_host* host, const host_options& options) {
    display_inputs inputs;
    inputs.option = options.display;
    inputs.sdl_videodriver = std::getenv("SDL_VIDEODRIVER");
    inputs.wayland_display = std::getenv("WAYLAND_DISPLAY");
    inputs.x_display = std::getenv("DISPLAY");
    inputs.screensaver = options.root_window || options.foreign_window;
    inputs.native_wayland = wayland_backend() != nullptr;
    inputs.x11_backend = x11_backend() != nullptr;
    display_plan plan = plan_display(inputs);
    display_attempts attempts;
    if (plan.refused) {
        say(plan, inputs, attempts);
        std::exit(2);
    }
    char native_why[WHY_SIZE] = "";
    char why[WHY_SIZE] = "";
    for (int i = 0; i < plan.count; i++) {
        const display_step& step = plan.steps[i];
        // A compositor that takes the connection and never answers ends the program from the
        // watch, X11 or not: it is hung, not missing, and an X display beside it is most often
        // its own.
        answer_watch watch(step.watched);
        if (step.kind == display_step_kind::native_wayland) {
            attempts.native_tried = true;
            attempts.native_opened = open_with(host, wayland_backend(), options, native_why, sizeof native_why);
            attempts.native_why = native_why;
            watch.end();
            if (attempts.native_opened) {
                return true;
            }
            continue;
        }
        attempts.sdl_tried = true;
        const char* driver = "";
        attempts.sdl_started = sdl_video_open(*step.sdl_driver ? step.sdl_driver : nullptr, &driver, why, sizeof why);
        attempts.sdl_driver = driver;
        if (attempts.sdl_started) {
            const display_backend* backend =
                display_backend_for(driver, x11_backend() != nullptr) == display_sdl_backend::x11 ? x11_backend()
                                                                                                 : sdl_backend();
            attempts.sdl_opened = open_with(host, backend, options, why, sizeof why);
        }
        attempts.sdl_why = why;
        watch.end();
        if (attempts.sdl_started && !attempts.sdl_opened) {
            sdl_video_close();
        }
    }
    say(plan, inputs, attempts);
    return attempts.sdl_opened;
}

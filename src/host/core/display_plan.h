// Which display the window goes to, as a pure function of what the program was started with:
// --display, SDL_VIDEODRIVER, WAYLAND_DISPLAY, DISPLAY, screensaver mode and the backends this
// build has. Wayland comes first where a session offers it (what keeps HiDPI sharp where DISPLAY
// is set too, for XWayland), when this build has the native Wayland backend; then SDL's own
// choice, which takes X11 first. What was asked for (--display, else SDL_VIDEODRIVER) is kept to;
// where nothing was, a Wayland display that cannot be had leaves the window to X11. When no
// window can be opened, one line says what was asked or tried, and what is missing.
//
// The window host walks the plan (window/display_choice.cpp); nothing here opens anything, reads
// the environment or prints.
#pragma once
#include <cstddef>

constexpr size_t DISPLAY_LINE_SIZE = 1024;
constexpr size_t DISPLAY_NAME_SIZE = 256;

// What the program was started with; a null or empty text is unset.
struct display_inputs {
    const char* option = nullptr;           // --display: "x11" or "wayland"
    const char* sdl_videodriver = nullptr;  // SDL_VIDEODRIVER, a list ("wayland,x11")
    const char* wayland_display = nullptr;  // WAYLAND_DISPLAY
    const char* x_display = nullptr;        // DISPLAY
    bool screensaver = false;               // --root, or a window given to draw in
    bool native_wayland = false;            // this build has the native Wayland backend
    bool x11_backend = false;               // this build has the X11 backend
};

enum class display_step_kind { native_wayland, sdl };

struct display_step {
    display_step_kind kind;
    char sdl_driver[32];                  // for SDL: the driver it is held to, "" for its own choice
    char watched[DISPLAY_NAME_SIZE];      // the display the answer watch names while it opens
};

struct display_plan {
    // Screensaver mode with Wayland alone: nothing is tried, the line is said and the status is 2.
    bool refused = false;
    char driver[32] = "";       // what was asked for: the command line's, else SDL's first driver
    char asked_by[96] = "";     // "--display x11", "SDL_VIDEODRIVER=x11"; "" when nothing was asked
    bool x11_next = false;      // SDL_VIDEODRIVER goes on to x11 after the driver asked
    // The steps in order. A native Wayland step that fails goes on to the next only where there
    // is one; SDL's is last.
    int count = 0;
    display_step steps[2];
    char line[DISPLAY_LINE_SIZE] = "";  // when refused
};

display_plan plan_display(const display_inputs& inputs);

// How the attempts went, for the line that says so.
struct display_attempts {
    bool native_tried = false;
    bool native_opened = false;
    const char* native_why = nullptr;  // the native backend's reason, when it failed
    bool sdl_tried = false;
    bool sdl_started = false;          // SDL's video started, on sdl_driver
    const char* sdl_driver = nullptr;  // SDL's name of the driver it started
    bool sdl_opened = false;
    const char* sdl_why = nullptr;     // why SDL's video or the window on it could not be had
};

// The one line the attempts call for (no program name, no newline): why no window could be had,
// or the note that Wayland failed and the window is on X11; "" when there is nothing to say.
void display_line(const display_plan& plan, const display_inputs& inputs, const display_attempts& attempts,
                  char* line, size_t size);

// The backend that draws on the display SDL started: X11's own where built, else SDL's renderer.
enum class display_sdl_backend { x11, sdl };
display_sdl_backend display_backend_for(const char* sdl_driver, bool x11_backend);

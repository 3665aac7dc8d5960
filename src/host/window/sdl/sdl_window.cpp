// The window: the 640 x 480 screen at the largest whole factor that fits, in device pixels,
// centred on black; in a window smaller than the screen, scaled down (nearest pixel) to fit
// (presenter.h). The mouse cursor is drawn over the presented picture only, never into display
// memory. This is the SDL window both SDL-based backends use: on X11 the pixels go straight to the
// window (x11_backend.cpp); elsewhere through SDL's renderer with a 640 x 480 streaming texture
// scaled on the way out (here).
#include "host/window/sdl/sdl_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/common/host_time.h"
#include "host/window/sdl/sdl_icon.h"

namespace {

constexpr Uint64 MAP_AGAIN_MS = 1000;

// SDL keeps a copy of the icon, so its pixels need live only for the call.
void set_icon(SDL_Window* window) {
    Uint32 pixels[64 * 64];
    if (ICON_SIZE > 64) {
        return;
    }
    for (int y = 0; y < ICON_SIZE; y++) {
        for (int x = 0; x < ICON_SIZE; x++) {
            char c = ICON_ROWS[y][x];
            pixels[y * ICON_SIZE + x] = c == ' ' ? 0 : 0xFF000000u | (c == '#' ? ICON_DISC_RGB : ICON_EMBLEM_RGB);
        }
    }
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels, ICON_SIZE, ICON_SIZE, 32, ICON_SIZE * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
    if (icon) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
}

// The window size for factor f, in the window's own units (points where the desktop scales).
void size_for_factor(int f, double pixels_per_point, int* w, int* h) {
    *w = (int)(SCREEN_WIDTH * f / pixels_per_point + 0.5);
    *h = (int)(SCREEN_HEIGHT * f / pixels_per_point + 0.5);
}

double pixels_per_point(SDL_Window* window) {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowSizeInPixels(window, &pw, &ph);
    return w > 0 && pw > 0 ? (double)pw / w : 1.0;
}

SDL_Rect usable_bounds(SDL_Window* window) {
    SDL_Rect usable = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    int display = SDL_GetWindowDisplayIndex(window);
    SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable);
    return usable;
}

// The largest whole factor whose window, frame included, fits the display's usable area.
int fitting_factor(SDL_Window* window, int frame_w, int frame_h, double ppp) {
    SDL_Rect usable = usable_bounds(window);
    int f = 1;
    for (;;) {
        int w, h;
        size_for_factor(f + 1, ppp, &w, &h);
        if (w + frame_w > usable.w || h + frame_h > usable.h) {
            return f;
        }
        f++;
    }
}

// A desktop that scales its output tells the window its scale only once the window shows there:
// the factor the user chose is then made good in device pixels.
void keep_asked_factor(sdl_window* w) {
    if (!w->asked_factor) {
        return;
    }
    int want_w, want_h, now_w, now_h;
    size_for_factor(w->asked_factor, pixels_per_point(w->window), &want_w, &want_h);
    w->asked_factor = 0;
    SDL_GetWindowSize(w->window, &now_w, &now_h);
    if (want_w != now_w || want_h != now_h) {
        SDL_SetWindowSize(w->window, want_w, want_h);
    }
}

// Once the window manager has framed the window, the frame's real size is known: a first window
// that does not fit with it is made a factor smaller, and the frame, not the window inside it, is
// centred on the usable area.
void fit_to_frame(sdl_window* w) {
    if (w->fitted_to_frame || !w->first_factor) {
        return;
    }
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(w->window, &top, &left, &bottom, &right) != 0 || top + left + bottom + right == 0) {
        return;  // no frame (yet)
    }
    w->fitted_to_frame = true;
    if (SDL_GetWindowFlags(w->window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) {
        return;
    }
    double ppp = pixels_per_point(w->window);
    int f = fitting_factor(w->window, left + right, top + bottom, ppp);
    int width, height;
    SDL_GetWindowSize(w->window, &width, &height);
    if (f < w->first_factor) {
        size_for_factor(f, ppp, &width, &height);
        SDL_SetWindowSize(w->window, width, height);
    }
    // SDL places the window's inside at the position given, its frame around that.
    SDL_Rect usable = usable_bounds(w->window);
    int x = usable.x + (usable.w - (width + left + right)) / 2 + left;
    int y = usable.y + (usable.h - (height + top + bottom)) / 2 + top;
    x = x < usable.x + left ? usable.x + left : x;
    y = y < usable.y + top ? usable.y + top : y;
    SDL_SetWindowPosition(w->window, x, y);
}

void ask_to_map(sdl_window* w) {
    w->map_asked_ms = SDL_GetTicks64();
    bool managed = false;
    if (w->ask_to_map && w->ask_to_map(w, &managed)) {
        w->mapped_once |= managed;
        return;
    }
    SDL_ShowWindow(w->window);
}

}  // namespace

bool sdl_window_open(window_host* host, sdl_window* w, const host_options& options, SDL_Window* screensaver) {
    w->picture = presenter_fit(SCREEN_WIDTH, SCREEN_HEIGHT);
    if (screensaver) {
        // Screensaver mode: a window its owner maps, sizes and shows; no cursor over the clock.
        w->window = screensaver;
        w->foreign = true;
        host->foreign = true;
        w->mapped_once = true;
        w->focused_once = true;
        w->reported_first_frame = true;
        return true;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    w->window = SDL_CreateWindow(WINDOW_TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, SCREEN_WIDTH,
                                 SCREEN_HEIGHT, flags);
    if (!w->window) {
        return false;
    }
    // The first size: the factor asked for, or the largest that fits with the frame the window
    // manager says it adds (asked again once the window is framed: see fit_to_frame).
    double ppp = pixels_per_point(w->window);
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(w->window, &top, &left, &bottom, &right);
    int f = options.scale > 0 ? options.scale : fitting_factor(w->window, left + right, top + bottom, ppp);
    w->first_factor = options.scale > 0 ? 0 : f;
    w->asked_factor = options.scale > 0 && !options.fullscreen ? options.scale : 0;
    int width, height;
    size_for_factor(f, ppp, &width, &height);
    if (options.fullscreen) {
        // The window manager has no windowed size to give back when fullscreen is left.
        w->first_windowed_w = width;
        w->first_windowed_h = height;
    } else {
        SDL_SetWindowSize(w->window, width, height);
        SDL_SetWindowPosition(w->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    SDL_SetWindowMinimumSize(w->window, SCREEN_WIDTH < width ? SCREEN_WIDTH : width,
                             SCREEN_HEIGHT < height ? SCREEN_HEIGHT : height);
    set_icon(w->window);
    SDL_ShowCursor(SDL_DISABLE);
    w->mapped_once = false;
    w->reported_first_frame = !std::getenv("ORVANTILEX_REPORT_FIRST_FRAME");
    return true;
}

void sdl_window_close(sdl_window* w) {
    delete[] w->texture_pixels;
    w->texture_pixels = nullptr;
    if (w->texture) {
        SDL_DestroyTexture(w->texture);
        w->texture = nullptr;
    }
    if (w->renderer) {
        SDL_DestroyRenderer(w->renderer);
        w->renderer = nullptr;
    }
    if (w->window) {
        SDL_DestroyWindow(w->window);
        w->window = nullptr;
    }
}

bool sdl_window_open_renderer(sdl_window* w, bool on_x11) {
    // On X11 without a usable visual: SDL's software renderer over its window surface, never GL.
    w->renderer = SDL_CreateRenderer(w->window, -1, on_x11 ? SDL_RENDERER_SOFTWARE : 0);
    if (!w->renderer) {
        return false;
    }
    w->texture = SDL_CreateTexture(w->renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, SCREEN_WIDTH,
                                   SCREEN_HEIGHT);
    if (!w->texture) {
        return false;
    }
    SDL_SetTextureScaleMode(w->texture, SDL_ScaleModeNearest);
    w->texture_pixels = new uint32_t[SCREEN_WIDTH * SCREEN_HEIGHT]();
    return true;
}

void sdl_window_present_renderer(window_host* host, sdl_window* w) {
    // The texture is never moved: the drift's offset moves where SDL copies it to.
    picture_layout placed = presenter_place(w->out_w, w->out_h, host->screen.offset_x, host->screen.offset_y);
    if (placed.origin_x != w->picture.origin_x || placed.origin_y != w->picture.origin_y) {
        w->picture = placed;
        presenter_mark_all(&host->screen);
    }
    presenter_input input;
    if (!window_present_due(host, &input)) {
        return;
    }
    presenter_target target;
    target.buffer = w->texture_pixels;
    target.stride_bytes = SCREEN_WIDTH * 4;
    presenter_damage damage = presenter_frame(&host->screen, input, target);
    for (int i = 0; i < damage.count; i++) {
        const presenter_rect& r = damage.rects[i];
        SDL_Rect rect = {r.x, r.y, r.w, r.h};
        SDL_UpdateTexture(w->texture, &rect, w->texture_pixels + r.y * SCREEN_WIDTH + r.x, SCREEN_WIDTH * 4);
    }
    SDL_SetRenderDrawColor(w->renderer, 0, 0, 0, 255);
    SDL_RenderClear(w->renderer);
    SDL_Rect dst = {w->picture.origin_x, w->picture.origin_y, w->picture.pic_w, w->picture.pic_h};
    SDL_RenderCopy(w->renderer, w->texture, nullptr, &dst);
    SDL_RenderPresent(w->renderer);
}

void sdl_window_lay_out(window_host* host, sdl_window* w) {
    SDL_GetWindowSizeInPixels(w->window, &w->out_w, &w->out_h);
    if (w->renderer) {
        SDL_GetRendererOutputSize(w->renderer, &w->out_w, &w->out_h);
        // The texture is the screen at 1:1; the window's layout is for SDL's copy of it.
        w->picture = presenter_place(w->out_w, w->out_h, host->screen.offset_x, host->screen.offset_y);
        presenter_mark_all(&host->screen);
        return;
    }
    presenter_resize(&host->screen, w->out_w, w->out_h);
    if (w->laid_out) {
        w->laid_out(host, w);
    }
    w->picture = host->screen.layout;
}

void sdl_window_show(sdl_window* w) {
    if (!w->foreign) {
        ask_to_map(w);
    }
}

int sdl_window_ms_to_map_again(const sdl_window* w) {
    if (!w->window || w->mapped_once) {
        return -1;
    }
    Uint64 since = SDL_GetTicks64() - w->map_asked_ms;
    return since >= MAP_AGAIN_MS ? 0 : (int)(MAP_AGAIN_MS - since);
}

bool sdl_window_ready(sdl_window* w) {
    if (!w->mapped_once && SDL_GetTicks64() - w->map_asked_ms >= MAP_AGAIN_MS) {
        ask_to_map(w);
    }
    // Nothing shows before the window is mapped: the first picture waits for the map (the host
    // pumps for it before it presents), and goes once, complete.
    return w->mapped_once;
}

void sdl_window_presented(sdl_window* w) {
    if (w->focus_due) {
        w->focus_due = false;
        if (!(w->take_focus && w->take_focus(w))) {
            SDL_RaiseWindow(w->window);
        }
    }
    if (w->mapped_once && !w->reported_first_frame) {
        // For tools/measure_idle.sh: the wall-clock moment the first frame went to the window on
        // the screen (frames presented before it was mapped showed nowhere).
        w->reported_first_frame = true;
        int64_t t = host_wall_us();
        std::fprintf(stderr, "orvantilex: first frame at %lld.%06lld000\n", (long long)(t / 1000000),
                     (long long)(t % 1000000));
    }
}

void sdl_window_toggle_fullscreen(window_host* host, sdl_window* w) {
    if (w->foreign) {
        return;  // the window's owner decides its size
    }
    bool full = (SDL_GetWindowFlags(w->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(w->window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (full && w->first_windowed_w > 0) {
        SDL_SetWindowSize(w->window, w->first_windowed_w, w->first_windowed_h);
        SDL_SetWindowPosition(w->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        w->first_windowed_w = w->first_windowed_h = 0;
    }
    sdl_window_lay_out(host, w);
}

void sdl_window_set_title(sdl_window* w, const char* title) {
    if (w->window && !w->foreign) {
        SDL_SetWindowTitle(w->window, title);
    }
}

void sdl_window_take(window_host* host, sdl_window* w, const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
        throw host_stop{0};
    }
    if (event.type == SDL_SYSWMEVENT) {
        if (w->system_event) {
            w->system_event(host, w, event);
        }
        return;
    }
    if (event.type != SDL_WINDOWEVENT) {
        sdl_input_take(host, w, event);
        return;
    }
    switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
        throw host_stop{0};
    case SDL_WINDOWEVENT_FOCUS_LOST:
        window_focus_lost(host);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        sdl_window_lay_out(host, w);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        presenter_mark_all(&host->screen);
        fit_to_frame(w);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        window_set_hidden(host, true);
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        window_set_hidden(host, false);
        break;
    case SDL_WINDOWEVENT_SHOWN:
        w->mapped_once = true;  // from now on a hidden window is the desktop's doing (minimized)
        window_set_hidden(host, false);
        if (!w->focused_once) {
            w->focused_once = true;
            w->focus_due = true;  // after the first frame, which it would only delay
        }
        keep_asked_factor(w);
        fit_to_frame(w);
        break;
    default:
        break;
    }
}

bool sdl_window_take_queued(window_host* host, sdl_window* w) {
    SDL_Event event;
    bool any = false;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        sdl_window_take(host, w, event);
        any = true;
    }
    return any;
}

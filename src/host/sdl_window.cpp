// The window: the 640 x 480 screen at the largest whole factor that fits, in device pixels, centred
// on black; in a window smaller than the screen, scaled down (nearest pixel) to fit. The mouse
// cursor is drawn over the presented picture only, never into display memory.
//
// Presenting sends what changed and nothing more: the bounding box of the pixels in each changed
// tile whose slot or colour differs from what the window shows (a palette step sends only the
// pixels of the slots it changed, on X11 as rectangles of their new colour), the cursor only when
// it or what is under it changes. On X11 the pixels go straight to the window with no
// window-sized buffer and no reply awaited (sdl_x11.cpp); elsewhere (Wayland) through SDL's
// renderer with a 640 x 480 streaming texture scaled on the way out.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host_time.h"
#include "host/presenter.h"
#include "host/sdl_host.h"
#include "host/sdl_icon.h"
#include "host/sdl_x11.h"
#include "platform/compiler.h"
#include "platform/vga_present.h"

namespace {

constexpr Uint64 MAP_AGAIN_MS = 1000;

SDL_Window* window = nullptr;
// Started fullscreen: the window size to take when fullscreen is first left (0 once taken).
int first_windowed_w = 0;
int first_windowed_h = 0;
bool foreign = false;  // screensaver mode: the window is someone else's
bool direct = false;   // presenting through sdl_x11.cpp
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;

// The presenter core: layout, what the window shows, what to send (presenter.h). On X11 it is
// laid out for the window; through SDL's renderer for the 640 x 480 texture, which is scaled into
// picture (the layout for the window) on the way out.
presenter screen_presenter;
picture_layout picture = {1, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0};
int out_w = SCREEN_WIDTH;
int out_h = SCREEN_HEIGHT;
// The texture's copy of the screen, which SDL is given the changed rectangles of.
uint32_t texture_pixels[SCREEN_WIDTH * SCREEN_HEIGHT];

uint32_t palette_seen = 0;
bool mapped_once = false;
bool focused_once = false;
bool reported_first_frame = false;
bool fitted_to_frame = false;
int first_factor = 0;  // the factor the first window size was made for; 0 when the user chose it
int asked_factor = 0;  // the factor the user chose, checked again once the window shows
Uint64 map_asked_ms = 0;

presenter_cursor sample_cursor() {
    presenter_cursor cursor = {mouse_cursor_shown() && !foreign, 0, 0};
    mouse_cursor_position(&cursor.x, &cursor.y);
    return cursor;
}

// Fits the picture to the window's device pixels.
void lay_out() {
    SDL_GetWindowSizeInPixels(window, &out_w, &out_h);
    if (renderer) {
        SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
    }
    picture = presenter_fit(out_w, out_h);
    if (direct) {
        presenter_resize(&screen_presenter, out_w, out_h);
    } else {
        presenter_mark_all(&screen_presenter);
    }
}

void put_pixels(void*, const uint32_t* pixels, int stride, int x, int y, int w, int h) {
    x11_put(pixels, stride, x, y, w, h);
}

void fill_rects(void*, uint32_t colour, const fill_rect* rects, int count) {
    x11_fill(colour, rects, count);
}

void present_frame() {
    presenter_input input = {vga_slots(), vga_palette_serial(), vga_slot_colours_8bit, sample_cursor()};
    presenter_target target;
    if (direct) {
        target.put = put_pixels;
        target.fill = fill_rects;
        presenter_frame(&screen_presenter, input, target);
        x11_flush();
        return;
    }
    target.buffer = texture_pixels;
    target.stride_bytes = SCREEN_WIDTH * 4;
    presenter_damage damage = presenter_frame(&screen_presenter, input, target);
    for (int i = 0; i < damage.count; i++) {
        const presenter_rect& r = damage.rects[i];
        SDL_Rect rect = {r.x, r.y, r.w, r.h};
        SDL_UpdateTexture(texture, &rect, texture_pixels + r.y * SCREEN_WIDTH + r.x, SCREEN_WIDTH * 4);
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_Rect dst = {picture.origin_x, picture.origin_y, picture.pic_w, picture.pic_h};
    SDL_RenderCopy(renderer, texture, nullptr, &dst);
    SDL_RenderPresent(renderer);
}

void ask_to_map() {
    map_asked_ms = SDL_GetTicks64();
    bool managed = false;
    if (x11_ask_to_map(window, &managed)) {
        mapped_once |= managed;
        return;
    }
    SDL_ShowWindow(window);
}

void set_icon() {
    static Uint32 pixels[64 * 64];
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

double pixels_per_point() {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowSizeInPixels(window, &pw, &ph);
    return w > 0 && pw > 0 ? (double)pw / w : 1.0;
}

// The largest whole factor whose window, frame included, fits the display's usable area.
int fitting_factor(int frame_w, int frame_h, double ppp) {
    SDL_Rect usable = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    int display = SDL_GetWindowDisplayIndex(window);
    SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable);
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
void keep_asked_factor() {
    if (!asked_factor) {
        return;
    }
    int w, h, now_w, now_h;
    size_for_factor(asked_factor, pixels_per_point(), &w, &h);
    asked_factor = 0;
    SDL_GetWindowSize(window, &now_w, &now_h);
    if (w != now_w || h != now_h) {
        SDL_SetWindowSize(window, w, h);
    }
}

// Once the window manager has framed the window, the frame's real size is known: a first window
// that does not fit with it is made a factor smaller.
void fit_to_frame() {
    if (fitted_to_frame || !first_factor) {
        return;
    }
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0 || top + left + bottom + right == 0) {
        return;  // no frame (yet)
    }
    fitted_to_frame = true;
    if (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) {
        return;
    }
    double ppp = pixels_per_point();
    int f = fitting_factor(left + right, top + bottom, ppp);
    if (f < first_factor) {
        int w, h;
        size_for_factor(f, ppp, &w, &h);
        SDL_SetWindowSize(window, w, h);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
}

bool open_presenter(bool x11_driver) {
    presenter_init(&screen_presenter);
    if (x11_driver && x11_present_open(window)) {
        direct = true;
        return true;
    }
    // On X11 without a usable visual: SDL's software renderer over its window surface, never GL.
    renderer = SDL_CreateRenderer(window, -1, x11_driver ? SDL_RENDERER_SOFTWARE : 0);
    if (!renderer) {
        return false;
    }
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, SCREEN_WIDTH,
                                SCREEN_HEIGHT);
    if (!texture) {
        return false;
    }
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    return true;
}

}  // namespace

bool window_open(const sdl_host_options& options) {
    const char* driver = SDL_GetCurrentVideoDriver();
    bool x11_driver = driver && std::strcmp(driver, "x11") == 0;
    if (options.root_window || options.foreign_window) {
        // Screensaver mode: a window its owner maps, sizes and shows; no cursor over the clock.
        window = screensaver_window_open(options);
        if (!window) {
            return false;
        }
        foreign = true;
        mapped_once = true;
        focused_once = true;
        reported_first_frame = true;
        if (!open_presenter(x11_driver)) {
            return false;
        }
        lay_out();
        return true;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window = SDL_CreateWindow("Orvantilex", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, SCREEN_WIDTH,
                              SCREEN_HEIGHT, flags);
    if (!window) {
        return false;
    }
    // The first size: the factor asked for, or the largest that fits with the frame the window
    // manager says it adds (asked again once the window is framed: see fit_to_frame).
    double ppp = pixels_per_point();
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);
    int f = options.scale > 0 ? options.scale : fitting_factor(left + right, top + bottom, ppp);
    first_factor = options.scale > 0 ? 0 : f;
    asked_factor = options.scale > 0 && !options.fullscreen ? options.scale : 0;
    int w, h;
    size_for_factor(f, ppp, &w, &h);
    if (options.fullscreen) {
        // The window manager has no windowed size to give back when fullscreen is left.
        first_windowed_w = w;
        first_windowed_h = h;
    } else {
        SDL_SetWindowSize(window, w, h);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    SDL_SetWindowMinimumSize(window, SCREEN_WIDTH < w ? SCREEN_WIDTH : w, SCREEN_HEIGHT < h ? SCREEN_HEIGHT : h);
    set_icon();
    SDL_ShowCursor(SDL_DISABLE);
    if (!open_presenter(x11_driver)) {
        return false;
    }
    mapped_once = false;
    reported_first_frame = !std::getenv("ORVANTILEX_REPORT_FIRST_FRAME");
    ask_to_map();
    lay_out();
    return true;
}

void window_close() {
    x11_present_close();
    direct = false;
    if (texture) {
        SDL_DestroyTexture(texture);
        texture = nullptr;
    }
    if (renderer) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    if (window) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
}

void window_changed(uint8_t window_event_id) {
    switch (window_event_id) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        lay_out();
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        presenter_mark_all(&screen_presenter);
        fit_to_frame();
        break;
    case SDL_WINDOWEVENT_SHOWN:
        mapped_once = true;  // from now on a hidden window is the desktop's doing (minimized)
        if (!focused_once) {
            focused_once = true;
            if (!x11_take_focus(window)) {
                SDL_RaiseWindow(window);
            }
        }
        keep_asked_factor();
        fit_to_frame();
        break;
    default:
        break;
    }
}

void window_toggle_fullscreen() {
    if (foreign) {
        return;  // the window's owner decides its size
    }
    bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (full && first_windowed_w > 0) {
        SDL_SetWindowSize(window, first_windowed_w, first_windowed_h);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        first_windowed_w = first_windowed_h = 0;
    }
    lay_out();
}

void window_to_screen(int window_x, int window_y, int16_t* x, int16_t* y) {
    // Events come in the window's units; the layout is in device pixels.
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    int px = w > 0 ? (int)((int64_t)window_x * out_w / w) : window_x;
    int py = h > 0 ? (int)((int64_t)window_y * out_h / h) : window_y;
    picture_to_screen(picture, px, py, x, y);
}

bool window_take_changes(bool* palette) {
    uint8_t dirty[VGA_TILES_Y][VGA_TILES_X];
    bool changed = vga_take_dirty(dirty);
    if (changed) {
        presenter_add_tiles(&screen_presenter, dirty);
    }
    bool palette_changed = vga_palette_serial() != palette_seen;
    if (palette_changed) {
        palette_seen = vga_palette_serial();
        changed = true;
    }
    if (palette) {
        *palette = palette_changed;
    }
    return changed;
}

bool window_needs_present() {
    return window && presenter_wants_frame(&screen_presenter, sample_cursor());
}

int window_ms_to_map_again() {
    if (!window || mapped_once) {
        return -1;
    }
    Uint64 since = SDL_GetTicks64() - map_asked_ms;
    return since >= MAP_AGAIN_MS ? 0 : (int)(MAP_AGAIN_MS - since);
}

void window_present_if_due() {
    if (!mapped_once && SDL_GetTicks64() - map_asked_ms >= MAP_AGAIN_MS) {
        ask_to_map();
    }
    window_take_changes(nullptr);
    if (!mapped_once) {
        // Nothing shows before the window is mapped: the first picture waits for the map (the
        // host pumps for it before it presents), and goes once, complete.
        return;
    }
    if (!window_needs_present()) {
        return;
    }
    present_frame();
    if (mapped_once && !reported_first_frame) {
        // For tools/measure_idle.sh: the wall-clock moment the first frame went to the window on
        // the screen (frames presented before it was mapped showed nowhere).
        reported_first_frame = true;
        int64_t t = host_wall_ns();
        std::fprintf(stderr, "orvantilex: first frame at %lld.%09lld\n", (long long)(t / 1000000000),
                     (long long)(t % 1000000000));
    }
}

// The window: the 640 x 480 screen scaled by a whole factor with black bars around, presented as
// dirty rectangles on the window surface (no GPU context, one thread), and the mouse cursor drawn
// over the presented frame only, never into display memory.
#include <SDL.h>

#ifdef ORV_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host_time.h"
#include "host/sdl_host.h"
#include "platform/vga.h"

namespace {

constexpr Uint64 PRESENT_INTERVAL_MS = 17;  // at most 60 presents a second
constexpr int TITLE_BAR_ALLOWANCE = 40;     // room for the window decoration when sizing
constexpr Uint64 MAP_AGAIN_MS = 1000;

SDL_Window* window = nullptr;
bool foreign = false;  // screensaver mode: the window is someone else's
SDL_Surface* surface = nullptr;  // the window's own surface; renewed when the window resizes
SDL_Surface* canvas = nullptr;   // a 32-bit surface to draw into when the window's is not
int scale = 1;
int origin_x = 0;
int origin_y = 0;

Uint32 colours[16];
uint32_t colours_serial = 0;
bool colours_valid = false;

uint8_t pending[VGA_TILES_Y][VGA_TILES_X];
bool tiles_pending = false;
bool repaint_all = true;
uint32_t palette_seen = 0;
Uint64 last_present_ms = 0;
bool presented_once = false;
bool mapped_once = false;
bool reported_first_frame = false;
Uint64 map_asked_ms = 0;

struct cursor_state {
    bool shown;
    int16_t x, y;
};
cursor_state cursor_drawn = {false, 0, 0};

cursor_state sample_cursor() {
    cursor_state cursor = {mouse_cursor_shown() && !foreign, 0, 0};
    mouse_cursor_position(&cursor.x, &cursor.y);
    return cursor;
}

bool cursor_differs(const cursor_state& cursor) {
    return cursor.shown != cursor_drawn.shown ||
           (cursor.shown && (cursor.x != cursor_drawn.x || cursor.y != cursor_drawn.y));
}

// The arrow: X outline, . fill, hot spot at the tip (top-left).
const char* const ARROW[] = {
    "X",
    "XX",
    "X.X",
    "X..X",
    "X...X",
    "X....X",
    "X.....X",
    "X......X",
    "X.......X",
    "X........X",
    "X.....XXXXX",
    "X..X..X",
    "X.X X..X",
    "XX  X..X",
    "X    X..X",
    "     X..X",
    "      XX",
};
constexpr int ARROW_WIDTH = 11;
constexpr int ARROW_HEIGHT = sizeof ARROW / sizeof ARROW[0];

SDL_Surface* target() {
    return canvas ? canvas : surface;
}

void refresh_colours() {
    uint32_t serial = vga_palette_serial();
    if (colours_valid && serial == colours_serial) {
        return;
    }
    uint8_t rgb[16][3];
    vga_slot_colours(rgb);
    for (int slot = 0; slot < 16; slot++) {
        // 6-bit DAC components widened so that 63 is full brightness.
        auto widen = [](uint8_t v) { return (Uint8)((v * 255 + 31) / 63); };
        colours[slot] = SDL_MapRGB(target()->format, widen(rgb[slot][0]), widen(rgb[slot][1]), widen(rgb[slot][2]));
    }
    colours_serial = serial;
    colours_valid = true;
}

// Fits the window: the largest whole scale, at least 1, centred.
void lay_out() {
    surface = SDL_GetWindowSurface(window);
    if (canvas) {
        SDL_FreeSurface(canvas);
        canvas = nullptr;
    }
    if (!surface) {
        return;
    }
    if (surface->format->BytesPerPixel != 4) {
        canvas = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
    }
    int fit_x = surface->w / SCREEN_WIDTH;
    int fit_y = surface->h / SCREEN_HEIGHT;
    scale = fit_x < fit_y ? fit_x : fit_y;
    if (scale < 1) {
        scale = 1;
    }
    origin_x = (surface->w - SCREEN_WIDTH * scale) / 2;
    origin_y = (surface->h - SCREEN_HEIGHT * scale) / 2;
    colours_valid = false;
    repaint_all = true;
}

// Scales one tile row's run of tiles (screen tiles x0..x1 - 1 in tile row ty) into the target.
SDL_Rect draw_tiles(int ty, int x0, int x1) {
    SDL_Surface* dst = target();
    int left = x0 * VGA_TILE;
    int width = (x1 - x0) * VGA_TILE;
    int out_width = width * scale;
    const uint8_t* slots = vga_slots();
    for (int y = ty * VGA_TILE; y < (ty + 1) * VGA_TILE; y++) {
        const uint8_t* src = slots + y * SCREEN_WIDTH + left;
        auto* row = (Uint8*)dst->pixels + (origin_y + y * scale) * dst->pitch;
        auto* out = (Uint32*)row + origin_x + left * scale;
        Uint32* p = out;
        for (int x = 0; x < width; x++) {
            Uint32 colour = colours[src[x] & 15];
            for (int k = 0; k < scale; k++) {
                *p++ = colour;
            }
        }
        for (int k = 1; k < scale; k++) {
            std::memcpy((Uint8*)out + k * dst->pitch, out, (size_t)out_width * 4);
        }
    }
    return SDL_Rect{origin_x + left * scale, origin_y + ty * VGA_TILE * scale, out_width, VGA_TILE * scale};
}

// Calls visit(tile row, tile column) for every tile the cursor covers; stops when visit says so.
template <typename Visit>
void for_cursor_tiles(const cursor_state& cursor, Visit visit) {
    int last_x = (cursor.x + ARROW_WIDTH - 1) / VGA_TILE;
    int last_y = (cursor.y + ARROW_HEIGHT - 1) / VGA_TILE;
    for (int ty = cursor.y / VGA_TILE; ty <= last_y && ty < VGA_TILES_Y; ty++) {
        for (int tx = cursor.x / VGA_TILE; tx <= last_x && tx < VGA_TILES_X; tx++) {
            if (!visit(ty, tx)) {
                return;
            }
        }
    }
}

void mark_cursor_tiles(const cursor_state& cursor) {
    if (cursor.shown) {
        for_cursor_tiles(cursor, [](int ty, int tx) { return (pending[ty][tx] = 1) != 0; });
    }
}

bool cursor_over_pending(const cursor_state& cursor) {
    bool over = false;
    for_cursor_tiles(cursor, [&over](int ty, int tx) { return !(over = pending[ty][tx] != 0); });
    return over;
}

void draw_cursor(const cursor_state& cursor) {
    SDL_Surface* dst = target();
    Uint32 outline = SDL_MapRGB(dst->format, 0, 0, 0);
    Uint32 fill = SDL_MapRGB(dst->format, 255, 255, 255);
    for (int row = 0; row < ARROW_HEIGHT; row++) {
        int y = cursor.y + row;
        for (int col = 0; ARROW[row][col] && y < SCREEN_HEIGHT; col++) {
            int x = cursor.x + col;
            char c = ARROW[row][col];
            if (c == ' ' || x >= SCREEN_WIDTH) {
                continue;
            }
            SDL_Rect block = {origin_x + x * scale, origin_y + y * scale, scale, scale};
            SDL_FillRect(dst, &block, c == 'X' ? outline : fill);
        }
    }
}

// Draws the pending tiles and the cursor, then puts them (or, for a whole repaint, everything) on
// the screen.
void present(bool whole) {
    SDL_Rect rects[VGA_TILES_Y * VGA_TILES_X];
    int count = 0;
    SDL_Surface* dst = target();
    if (whole) {
        SDL_FillRect(dst, nullptr, SDL_MapRGB(dst->format, 0, 0, 0));
        std::memset(pending, 1, sizeof pending);
    }
    if (SDL_MUSTLOCK(dst)) {
        SDL_LockSurface(dst);
    }
    for (int ty = 0; ty < VGA_TILES_Y; ty++) {
        for (int tx = 0; tx < VGA_TILES_X;) {
            if (!pending[ty][tx]) {
                tx++;
                continue;
            }
            int start = tx;
            while (tx < VGA_TILES_X && pending[ty][tx]) {
                pending[ty][tx++] = 0;
            }
            rects[count++] = draw_tiles(ty, start, tx);
        }
    }
    if (SDL_MUSTLOCK(dst)) {
        SDL_UnlockSurface(dst);
    }
    if (cursor_drawn.shown) {
        draw_cursor(cursor_drawn);
    }
    if (whole) {
        if (canvas) {
            SDL_BlitSurface(canvas, nullptr, surface, nullptr);
        }
        SDL_UpdateWindowSurface(window);
        return;
    }
    if (canvas) {
        for (int i = 0; i < count; i++) {
            SDL_Rect area = rects[i];
            SDL_BlitSurface(canvas, &rects[i], surface, &area);
        }
    }
    SDL_UpdateWindowSurfaceRects(window, rects, count);
}

// Puts the window on the desktop. SDL would map it and then wait for the server to say it is
// mapped, for as long as that takes; a window manager that is still starting can drop the request
// (one was seen to), and the program would hang before its first frame. On X11 the window is
// created hidden and mapped here without waiting, and asked again every second until it shows or
// a window manager has taken it (one that starts it minimized has had its say).
void ask_to_map() {
    map_asked_ms = SDL_GetTicks64();
#ifdef ORV_HAVE_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        Display* display = info.info.x11.display;
        Window xwindow = info.info.x11.window;
        Atom wm_state = XInternAtom(display, "WM_STATE", True);
        if (wm_state != None) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(display, xwindow, wm_state, 0, 2, False, wm_state, &type, &format, &count,
                               &after, &data);
            if (data) {
                XFree(data);
            }
            if (type == wm_state) {
                mapped_once = true;
                return;
            }
        }
        XMapRaised(display, xwindow);
        XFlush(display);
        return;
    }
#endif
    SDL_ShowWindow(window);
}

}  // namespace

bool window_open(const sdl_host_options& options) {
    if (options.root_window || options.foreign_window) {
        // Screensaver mode: a window its owner maps, sizes and shows; no cursor over the clock.
        window = screensaver_window_open(options);
        foreign = window != nullptr;
        mapped_once = true;
        if (window) {
            lay_out();
        }
        return surface != nullptr;
    }
    SDL_Rect usable = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    SDL_GetDisplayUsableBounds(0, &usable);
    int fit_x = usable.w / SCREEN_WIDTH;
    int fit_y = (usable.h - TITLE_BAR_ALLOWANCE) / SCREEN_HEIGHT;
    int initial = fit_x < fit_y ? fit_x : fit_y;
    if (initial < 1) {
        initial = 1;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    window = SDL_CreateWindow("Orvantilex", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, SCREEN_WIDTH * initial,
                              SCREEN_HEIGHT * initial, flags);
    if (!window) {
        return false;
    }
    SDL_SetWindowMinimumSize(window, SCREEN_WIDTH, SCREEN_HEIGHT);
    SDL_ShowCursor(SDL_DISABLE);
    mapped_once = false;
    ask_to_map();
    lay_out();
    return surface != nullptr;
}

void window_close() {
    if (canvas) {
        SDL_FreeSurface(canvas);
        canvas = nullptr;
    }
    if (window) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    surface = nullptr;
}

void window_changed(uint8_t window_event_id) {
    switch (window_event_id) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        lay_out();
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        repaint_all = true;
        break;
    case SDL_WINDOWEVENT_SHOWN:
        mapped_once = true;  // from now on a hidden window is the desktop's doing (minimized)
        break;
    default:
        break;
    }
}

void window_toggle_fullscreen() {
    bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    lay_out();
}

void window_to_screen(int window_x, int window_y, int16_t* x, int16_t* y) {
    int sx = window_x - origin_x;
    int sy = window_y - origin_y;
    sx = sx < 0 ? 0 : sx / scale;
    sy = sy < 0 ? 0 : sy / scale;
    *x = (int16_t)(sx > SCREEN_WIDTH - 1 ? SCREEN_WIDTH - 1 : sx);
    *y = (int16_t)(sy > SCREEN_HEIGHT - 1 ? SCREEN_HEIGHT - 1 : sy);
}

bool window_take_changes() {
    uint8_t dirty[VGA_TILES_Y][VGA_TILES_X];
    bool changed = vga_take_dirty(dirty);
    if (changed) {
        for (int ty = 0; ty < VGA_TILES_Y; ty++) {
            for (int tx = 0; tx < VGA_TILES_X; tx++) {
                pending[ty][tx] |= dirty[ty][tx];
            }
        }
        tiles_pending = true;
    }
    if (vga_palette_serial() != palette_seen) {
        palette_seen = vga_palette_serial();
        changed = true;
    }
    return changed;
}

int window_ms_to_present() {
    cursor_state cursor = sample_cursor();
    if (!surface || (!tiles_pending && !repaint_all && !cursor_differs(cursor))) {
        return -1;
    }
    Uint64 since = SDL_GetTicks64() - last_present_ms;
    return !presented_once || since >= PRESENT_INTERVAL_MS ? 0 : (int)(PRESENT_INTERVAL_MS - since);
}

void window_present_if_due() {
    if (!mapped_once && SDL_GetTicks64() - map_asked_ms >= MAP_AGAIN_MS) {
        ask_to_map();
    }
    window_take_changes();
    if (window_ms_to_present() != 0) {
        return;
    }
    refresh_colours();
    // The cursor is sampled now, so it shows what the driver's counter says at this moment.
    cursor_state cursor = sample_cursor();
    if (cursor_differs(cursor)) {
        mark_cursor_tiles(cursor_drawn);
        mark_cursor_tiles(cursor);
        cursor_drawn = cursor;
    } else if (cursor.shown && cursor_over_pending(cursor)) {
        mark_cursor_tiles(cursor);  // the cursor goes back on top of what was repainted under it
    }
    present(repaint_all);
    if (mapped_once && !reported_first_frame && std::getenv("ORVANTILEX_REPORT_FIRST_FRAME")) {
        // For tools/measure_idle.sh: the wall-clock moment the first frame went to the window on
        // the screen (frames presented before it was mapped showed nowhere).
        reported_first_frame = true;
        int64_t t = host_wall_ns();
        std::fprintf(stderr, "orvantilex: first frame at %lld.%09lld\n", (long long)(t / 1000000000),
                     (long long)(t % 1000000000));
    }
    repaint_all = false;
    tiles_pending = false;
    last_present_ms = SDL_GetTicks64();
    presented_once = true;
}

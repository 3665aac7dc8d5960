/* The yardstick tools/measure_idle.sh sets beside the window program: a minimal SDL program that
 * shows a 640 x 480 picture at twice the size and presents it once a second, waiting in between,
 * on SDL's window surface as plainly as SDL allows. With ORVANTILEX_REPORT_FIRST_FRAME set it
 * reports its first frame as the window program does. */
#include <SDL.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

int main(void) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "idle_peer: %s\n", SDL_GetError());
        return 1;
    }
    /* No GPU context on X11; Wayland has no window surface without one. */
    if (strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    SDL_Window* window = SDL_CreateWindow("idle peer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 960, 0);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : NULL;
    if (!surface) {
        fprintf(stderr, "idle_peer: %s\n", SDL_GetError());
        return 1;
    }
    int frames = 0;
    for (;;) {
        SDL_Rect half = {0, 0, surface->w, surface->h / 2};
        SDL_FillRect(surface, NULL, SDL_MapRGB(surface->format, 0, 0, 170));
        SDL_FillRect(surface, &half, SDL_MapRGB(surface->format, (Uint8)(frames * 40), 85, 0));
        SDL_UpdateWindowSurface(window);
        if (frames++ == 0 && getenv("ORVANTILEX_REPORT_FIRST_FRAME")) {
            struct timespec t;
            clock_gettime(CLOCK_REALTIME, &t);
            fprintf(stderr, "orvantilex: first frame at %lld.%09ld\n", (long long)t.tv_sec, t.tv_nsec);
        }
        struct timespec t;
        clock_gettime(CLOCK_REALTIME, &t);
        int left = 1000 - (int)(t.tv_nsec / 1000000);
        Uint64 end = SDL_GetTicks64() + (Uint64)left;
        SDL_Event event;
        for (Uint64 now = SDL_GetTicks64(); now < end; now = SDL_GetTicks64()) {
            if (SDL_WaitEventTimeout(&event, (int)(end - now)) && event.type == SDL_QUIT) {
                SDL_Quit();
                return 0;
            }
        }
    }
}

// The year page export: the program run on the headless host with its clock in that year, Enter
// to show the calendar view, and the screen taken once the page is drawn.
#include "host/export_year.h"

#include <string>
#include <vector>

#include "app/main_loop.h"
#include "host/headless_host.h"
#include "host/shot_png.h"
#include "platform/vga.h"

int export_year_page(int year, int scale, const char* path, FILE* errors) {
    if (year < 1 || year > 9999 || scale < 1 || scale > 16) {
        std::fprintf(errors, "orvantilex: no year page for year %d at scale %d (1 to 9999, 1 to 16)\n", year, scale);
        return 2;
    }
    script_timeline timeline;
    timeline.start = host_clock_reading{year, 6, 15, 12, 0, 0, 0};
    script_action enter;
    enter.at_ms = 100;
    enter.kind = script_action_kind::key;
    enter.ascii = 13;
    enter.scan = 0x1C;
    timeline.actions.push_back(enter);
    timeline.end_ms = 1100;
    FILE* events = std::fopen("/dev/null", "w");
    int status = headless_run(timeline, orvantilex_main, events ? events : errors, errors);
    if (events) {
        std::fclose(events);
    }
    if (status != 0) {
        return 1;
    }
    std::vector<uint8_t> pixels((size_t)SCREEN_WIDTH * scale * SCREEN_HEIGHT * scale);
    const uint8_t* slots = vga_slots();
    for (int y = 0; y < SCREEN_HEIGHT * scale; y++) {
        for (int x = 0; x < SCREEN_WIDTH * scale; x++) {
            pixels[(size_t)y * SCREEN_WIDTH * scale + x] = slots[(y / scale) * SCREEN_WIDTH + x / scale];
        }
    }
    uint8_t dac_rgb[16][3];
    uint8_t rgb[16][3];
    vga_slot_colours(dac_rgb);
    shot_palette(dac_rgb, rgb);
    std::string error;
    if (!write_shot_png(path, pixels.data(), SCREEN_WIDTH * scale, SCREEN_HEIGHT * scale, rgb, &error)) {
        std::fprintf(errors, "orvantilex: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// The system's colours, set once at start-up and put back at exit, and the slow pulse of the hour
// marks' green.
#include "clock/palette.h"

#include "platform/devices.h"
#include "platform/graphics.h"
#include "render/screen.h"

namespace {

struct slot_colour {
    int16_t slot, red, green, blue;
};

// Slots 4, 11 and 12 are what XOR with colour 4 makes of black, white and the map's grey: all
// three white, so the clock's moving parts look the same over everything.
const slot_colour VIEW_COLOURS[] = {
    {4, 63, 63, 63},
    {12, 63, 63, 63},
    {11, 63, 63, 63},
    {3, 0, 63, 63},
    {5, 0, 63, 53},
    {8, 20, 20, 20},
    {7, 49, 49, 49},
};

// Slot 7 is left as the program set it: the standard table has no entry for it.
const slot_colour STANDARD_COLOURS[] = {
    {3, 0, 42, 42},
    {4, 42, 0, 0},
    {5, 42, 0, 42},
    {8, 21, 21, 21},
    {11, 21, 63, 63},
    {12, 63, 21, 21},
};

constexpr int16_t PULSE_SLOT = 2;
constexpr int16_t PULSE_LEVELS = 54;
constexpr int16_t PULSE_GREEN_BASE = 10;
constexpr int16_t PULSE_MIN_GAP = 10;  // hundredths; a step needs more than this

constexpr int16_t PULSE_START_LEVEL = 30;

int16_t pulse_last_hundredths = -1;
int16_t pulse_level = PULSE_START_LEVEL;
int16_t pulse_rising = 1;

template <int N>
void set_slots(const palette_record& palette, const slot_colour (&table)[N]) {
    for (const slot_colour& entry : table) {
        setrgbpalette(palette.colors[entry.slot], entry.red, entry.green, entry.blue);
    }
}

}  // namespace

void set_view_palette(int16_t mode) {
    palette_record palette;
    getpalette(&palette);
    if (mode == 1) {
        set_slots(palette, VIEW_COLOURS);
    } else if (mode == 0) {
        set_slots(palette, STANDARD_COLOURS);
    }
}

// Time is judged on the hundredths field alone with one wrap of 100: whole seconds between two
// calls do not count.
void pulse_colour() {
    dos_time_of_day now;
    gettime(&now);
    int16_t t = now.ti_hund;
    if (t < pulse_last_hundredths) {
        t = (int16_t)(t + 100);
    }
    if (t - pulse_last_hundredths <= PULSE_MIN_GAP) {
        return;
    }
    if (pulse_rising) {
        pulse_level = (int16_t)((pulse_level + 1) % PULSE_LEVELS);
    } else {
        pulse_level = (int16_t)((pulse_level - 1) % PULSE_LEVELS);
    }
    if (pulse_level == PULSE_LEVELS - 1 || pulse_level == 0) {
        pulse_rising = !pulse_rising;
    }
    set_palette_rgb(PULSE_SLOT, 0, (int16_t)(pulse_level + PULSE_GREEN_BASE), 0);
    pulse_last_hundredths = (int16_t)(t % 100);
}

void palette_power_on() {
    pulse_last_hundredths = -1;
    pulse_level = PULSE_START_LEVEL;
    pulse_rising = 1;
}

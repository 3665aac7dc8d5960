// Day and night on the world map, a mode the host chooses before the run: the map's land on the
// night side is drawn through a dither, from the sun's position at the minute.
#pragma once
#include <cstdint>

// Off unless the host turns it on before the program starts; read, never changed, while it runs.
void daylight_enable(bool on);
bool daylight_enabled();

// The point the sun stands over, in degrees (latitude north, longitude east, -180 to 180), at a
// moment in seconds from 1970-01-01 00:00 UTC.
struct sun_point {
    double latitude, longitude;
};
sun_point daylight_subsolar_point(int64_t utc_seconds);

// The map's projection as tools/map/gen_world_map.mjs makes it: the column (0 up to 640) where a
// longitude falls, and the latitude at the centre of a map row.
double daylight_column_of(double longitude);
double daylight_latitude_of_row(int16_t y);

// Seconds from 1970 in UTC now: the machine's local clock less the offset its host gives.
int64_t daylight_utc_now();

// Works out the night side at a moment for daylight_word_mask and keeps its minute.
void daylight_prepare(int64_t utc_seconds);
// The minute of a moment (its UTC seconds / 60, rounded down), and the one of the shading last
// worked out.
int64_t daylight_minute_of(int64_t utc_seconds);
int64_t daylight_minute_prepared();
// Of the 16 pixels of map word k in row y (bit 15 at x = 16k), those that may show land: every
// day pixel, and of the night pixels those where x + y is even.
uint16_t daylight_word_mask(int16_t k, int16_t y);

void daylight_power_on();

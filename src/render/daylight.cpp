// Day and night on the world map: the sun's place from the Astronomical Almanac's low-precision
// formulas (its declination to 0.01 degree and its equation of time to a few seconds, 1950-2050,
// and well inside 0.1 degree 1901-2200), and for every pixel whether the sun is below the horizon.
#include "render/daylight.h"

#include <cmath>
#include <cstring>

#include "platform/devices.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double DEGREE = PI / 180;

// The projection of tools/map/gen_world_map.mjs: Mercator, 640 pixels for 360 degrees, the left
// edge at 169 W, 83.6 N on the top edge of row 19, stretched 1.055 times vertically.
constexpr double LEFT_LONGITUDE = -169;
constexpr double TOP_LATITUDE = 83.6;
constexpr double STRETCH = 1.055;
constexpr double PIXELS_PER_DEGREE = 640.0 / 360.0;
constexpr int16_t FIRST_ROW = 19;  // the map's rows, 19 to 455 (world_map.h)
constexpr int16_t ROWS = 437;
constexpr int16_t COLUMNS = 640;

bool enabled = false;

// Worked out for the minute prepared: night where column_cos[x] < row_limit[y].
double row_tan[ROWS];  // tan of each row's latitude, from the projection alone
double row_limit[ROWS];
double column_cos[COLUMNS];
int64_t minute_prepared;

int64_t floor_mod(int64_t a, int64_t b) {
    return ((a % b) + b) % b;
}

double wrapped(double degrees) {
    degrees = std::fmod(degrees, 360.0);
    if (degrees > 180) degrees -= 360;
    if (degrees <= -180) degrees += 360;
    return degrees;
}

}  // namespace

void daylight_enable(bool on) {
    enabled = on;
}

bool daylight_enabled() {
    return enabled;
}

sun_point daylight_subsolar_point(int64_t utc_seconds) {
    // Days from J2000.0 (2000-01-01 12:00, 946728000 s after 1970); UT stands in for TT, whose
    // difference of a minute or two moves the sun by under 0.002 degree.
    double n = (double)(utc_seconds - 946728000) / 86400.0;
    double mean_longitude = std::fmod(280.460 + 0.9856474 * n, 360.0);
    double anomaly = std::fmod(357.528 + 0.9856003 * n, 360.0) * DEGREE;
    double ecliptic = (mean_longitude + 1.915 * std::sin(anomaly) + 0.020 * std::sin(2 * anomaly)) * DEGREE;
    double obliquity = (23.439 - 0.0000004 * n) * DEGREE;
    double right_ascension = std::atan2(std::cos(obliquity) * std::sin(ecliptic), std::cos(ecliptic)) / DEGREE;
    double declination = std::asin(std::sin(obliquity) * std::sin(ecliptic)) / DEGREE;
    // The equation of time: how far the true sun runs ahead of the mean one.
    double equation_of_time = wrapped(mean_longitude - right_ascension);
    double hours = (double)floor_mod(utc_seconds, 86400) / 3600.0;
    // The sun is over the meridian where apparent solar time is noon.
    sun_point p;
    p.latitude = declination;
    p.longitude = wrapped(-15.0 * (hours - 12.0) - equation_of_time);
    return p;
}

double daylight_column_of(double longitude) {
    double x = std::fmod((longitude - LEFT_LONGITUDE) * PIXELS_PER_DEGREE, (double)COLUMNS);
    return x < 0 ? x + COLUMNS : x;
}

double daylight_latitude_of_row(int16_t y) {
    double k = COLUMNS / (2 * PI);
    double top = std::log(std::tan(PI / 4 + TOP_LATITUDE * DEGREE / 2));
    double v = (y - FIRST_ROW) + 0.5;
    return (2 * std::atan(std::exp(top - v / (STRETCH * k))) - PI / 2) / DEGREE;
}

int64_t daylight_utc_now() {
    return dos_time() - dos_utc_offset();
}

void daylight_prepare(int64_t utc_seconds) {
    sun_point sun = daylight_subsolar_point(utc_seconds);
    // The sun is below the horizon where sin(lat) sin(dec) + cos(lat) cos(dec) cos(hour angle) < 0.
    double tan_declination = std::tan(sun.latitude * DEGREE);
    for (int16_t r = 0; r < ROWS; r++) {
        row_limit[r] = -row_tan[r] * tan_declination;
    }
    for (int16_t x = 0; x < COLUMNS; x++) {
        double longitude = LEFT_LONGITUDE + (x + 0.5) / PIXELS_PER_DEGREE;
        column_cos[x] = std::cos((longitude - sun.longitude) * DEGREE);
    }
    minute_prepared = daylight_minute_of(utc_seconds);
}

int64_t daylight_minute_of(int64_t utc_seconds) {
    return (utc_seconds - floor_mod(utc_seconds, 60)) / 60;
}

int64_t daylight_minute_prepared() {
    return minute_prepared;
}

uint16_t daylight_word_mask(int16_t k, int16_t y) {
    double limit = row_limit[y - FIRST_ROW];
    uint16_t mask = 0;
    for (int16_t i = 0; i < 16; i++) {
        int16_t x = (int16_t)(16 * k + i);
        if (column_cos[x] >= limit || ((x + y) & 1) == 0) {
            mask = (uint16_t)(mask | (0x8000u >> i));
        }
    }
    return mask;
}

void daylight_power_on() {
    // The mode is the host's choice and stays as the host set it.
    for (int16_t r = 0; r < ROWS; r++) {
        row_tan[r] = std::tan(daylight_latitude_of_row((int16_t)(FIRST_ROW + r)) * DEGREE);
        row_limit[r] = 0;
    }
    std::memset(column_cos, 0, sizeof column_cos);
    minute_prepared = INT64_MIN;
}

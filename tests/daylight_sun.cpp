// The map's sun for tests/daylight_ephem.py: one moment a line on standard input (seconds from
// 1970-01-01 00:00 UTC), the subsolar latitude and longitude in degrees a line on standard output.
#include <cinttypes>
#include <cstdio>

#include "render/daylight.h"

int main() {
    int64_t t;
    while (std::scanf("%" SCNd64, &t) == 1) {
        sun_point p = daylight_subsolar_point(t);
        std::printf("%" PRId64 " %.6f %.6f\n", t, p.latitude, p.longitude);
    }
    return 0;
}

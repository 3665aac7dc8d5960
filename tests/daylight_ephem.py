#!/usr/bin/python3
"""The map's sun against python3-ephem (libastro's VSOP87 sun, its nutation and aberration, its
UT to TT step): the subsolar point of 10,958 moments from 1901 to 2200, every 10 days at an hour
that walks round the clock, each within 0.2 degrees in latitude and in longitude. The program's
point is what daylight_sun prints; ephem's is its apparent geocentric declination, and its
apparent right ascension less the apparent sidereal time at Greenwich. 77 when python3-ephem is
not installed.

    /usr/bin/python3 tests/daylight_ephem.py BUILD/daylight_sun
"""
import math
import subprocess
import sys

try:
    import ephem
except ImportError as error:
    print("SKIP: python3-ephem is not installed (%s)" % error)
    sys.exit(77)

TOLERANCE = 0.2  # degrees
FIRST = -2177452800  # 1901-01-01 00:00 UTC
LAST = 7289654399    # 2200-12-31 23:59:59 UTC
STEP = 10 * 86400 + 7 * 3600 + 13 * 60  # the hour and minute walk round the clock


def wrapped(degrees):
    return (degrees + 180.0) % 360.0 - 180.0


def ephem_point(seconds, observer, sun):
    observer.date = ephem.Date(ephem.Date("1970/1/1 00:00:00") + seconds / 86400.0)
    sun.compute(observer)
    latitude = math.degrees(sun.g_dec)
    longitude = wrapped(math.degrees(sun.g_ra - observer.sidereal_time()))
    return latitude, longitude


def main():
    moments = list(range(FIRST, LAST, STEP))
    run = subprocess.run([sys.argv[1]], input="".join("%d\n" % t for t in moments),
                         capture_output=True, text=True, check=True)
    lines = run.stdout.split("\n")[:-1]
    if len(lines) != len(moments):
        print("FAIL: %d moments asked, %d answered" % (len(moments), len(lines)))
        return 1
    observer = ephem.Observer()
    observer.lat, observer.lon, observer.elevation, observer.pressure = "0", "0", 0, 0
    sun = ephem.Sun()
    worst = {"latitude": (0.0, 0), "longitude": (0.0, 0)}
    bad = []
    for t, line in zip(moments, lines):
        when, latitude, longitude = line.split()
        if int(when) != t:
            print("FAIL: answer %s for moment %d" % (when, t))
            return 1
        want = ephem_point(t, observer, sun)
        for name, got, expected in (("latitude", float(latitude), want[0]),
                                    ("longitude", float(longitude), want[1])):
            off = abs(wrapped(got - expected))
            if off > worst[name][0]:
                worst[name] = (off, t)
            if off > TOLERANCE:
                bad.append("%s %s %.4f off (ours %.4f, ephem %.4f)" % (
                    ephem.Date(ephem.Date("1970/1/1") + t / 86400.0), name, off, got, expected))
    for name, (off, t) in worst.items():
        print("largest %s difference: %.4f degrees, at %s" % (
            name, off, ephem.Date(ephem.Date("1970/1/1") + t / 86400.0)))
    print("%d moments 1901-2200 compared" % len(moments))
    if bad:
        print("FAIL: %d beyond %.1f degrees, the first: %s" % (len(bad), TOLERANCE, bad[0]))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

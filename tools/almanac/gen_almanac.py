#!/usr/bin/python3
"""Builds the almanac's tables from astronomy: the 24 solar terms of 1901-2200 and the lunar month
table extended from 2050 to 2200.

  src/calendar/almanac_terms_data.cpp  the day of every solar term 1901-2200 (China's civil time)
  src/calendar/almanac_moments_data.cpp  the moment of every solar term 1901-2200, to the minute
  src/calendar/almanac_lunar_data.cpp  lunar table entries 2050-2201, the format of lunar_table
  tests/data/almanac_terms.txt         every term moment, both computations, to the second
  tests/data/lunar_fixture_2200.txt    first day of every lunar month, lunar years 2049-2200

Model. A solar term is the moment the sun's apparent geocentric ecliptic longitude (true equinox
and ecliptic of date, with nutation and aberration) reaches a multiple of 15 degrees; 小寒 is 285.
  primary: Debian's python3-ephem (libastro: VSOP87 sun, IAU 1980 nutation); its apparent right
           ascension and declination are turned into ecliptic longitude with the true obliquity
           (mean obliquity of IAU 1980 plus the main terms of the nutation in obliquity).
  second:  Debian's python3-erfa (IAU 2006/2000A: the epv00 Earth ephemeris, the 2000A nutation,
           stellar aberration from the Earth's barycentric velocity), the same UT-to-TT step as the
           primary (ephem's delta T), so the difference is the two models' alone.
Each moment is root-found (secant on the longitude, wrapped) until a step is below 0.01 s.
Time: UT + 8 h for every year. China's civil time has been UTC+8 since 1929; before that no zone
was kept, and the widely published tables this page follows (1901-2049 here) are computed in
UTC+8 for the whole century, so one rule serves every year; --before-1929 also shows which dates
would move in Beijing mean time (UT + 7 h 45 min 40 s).
Lunar months: new moons from ephem.next_new_moon, dated in UT + 8 h; the month holding the winter
solstice (冬至) is month 11; a solstice-to-solstice span of 13 months takes a leap month, the
first month after month 11 that holds no principal term (中气: 大寒 雨水 春分 ... 冬至).

    /usr/bin/python3 tools/almanac/gen_almanac.py [--no-write | --check] [--before-1929]

It stops on any difference between python3-ephem and python3-erfa, the committed table 1901-2049
and python3-lunardate 2050-2099 that is not in its lists of known ones, each with its reason.
"""
import argparse
import bisect
import datetime
import math
import os
import sys

import ephem
import erfa

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, '..', '..'))
sys.path.insert(0, os.path.join(TOP, 'tools', 'lunar'))
import make_fixture  # noqa: E402  (reads the committed 1900-2049 table)
sys.path.insert(0, os.path.join(TOP, 'tools'))
import generated  # noqa: E402

FIRST, LAST = 1901, 2200           # years the term table covers
EXT_FIRST, EXT_LAST = 2050, 2201   # lunar table entries written (2201 only for its low bits)
# The moment table counts minutes of UT + 8 h from 1901-01-01 00:00, the first day the walk knows.
MOMENT_EPOCH = datetime.datetime(1901, 1, 1)
CHINA = datetime.timedelta(hours=8)
BEIJING_MEAN = datetime.timedelta(hours=7, minutes=45, seconds=40)
TERM_NAMES = ['小寒', '大寒', '立春', '雨水', '惊蛰', '春分', '清明', '谷雨', '立夏', '小满', '芒种', '夏至',
              '小暑', '大暑', '立秋', '处暑', '白露', '秋分', '寒露', '霜降', '立冬', '小雪', '大雪', '冬至']
DAY = 86400.0
AU_PER_DAY_C = 173.1446326742403   # speed of light in au per day
TOLERANCE = 60                     # seconds the two computations may differ, checked below
MOON_TOLERANCE = 60                # the same for the new moons


def term_longitude(k):
    return (285 + 15 * k) % 360


def wrap(deg):
    return (deg + 180.0) % 360.0 - 180.0


def julian_centuries_tt(djd):
    """ephem date (Dublin JD, UT) to Julian centuries of TT from J2000."""
    tt = djd + ephem.delta_t(ephem.Date(djd)) / DAY
    return (tt + 2415020.0 - 2451545.0) / 36525.0


def true_obliquity(t):
    """IAU 1980 mean obliquity plus the main terms of the nutation in obliquity, radians."""
    eps0 = 84381.448 - 46.8150 * t - 0.00059 * t * t + 0.001813 * t ** 3
    d = math.radians
    omega = d(125.04452 - 1934.136261 * t)
    l_sun = d(280.4665 + 36000.7698 * t)
    l_moon = d(218.3165 + 481267.8813 * t)
    deps = 9.20 * math.cos(omega) + 0.57 * math.cos(2 * l_sun) + 0.10 * math.cos(2 * l_moon) \
        - 0.09 * math.cos(2 * omega)
    return math.radians((eps0 + deps) / 3600.0)


def sun_longitude_ephem(djd):
    sun = ephem.Sun()
    sun.compute(ephem.Date(djd))
    ra, dec = float(sun.g_ra), float(sun.g_dec)
    eps = true_obliquity(julian_centuries_tt(djd))
    lon = math.atan2(math.sin(ra) * math.cos(eps) + math.tan(dec) * math.sin(eps), math.cos(ra))
    return math.degrees(lon) % 360.0


def sun_longitude_erfa(djd):
    tt = djd + ephem.delta_t(ephem.Date(djd)) / DAY + 2415020.0 - 2400000.5
    t1, t2 = 2400000.5, tt
    pvh, pvb = erfa.epv00(t1, t2)
    p = [-x for x in pvh[0]]                 # the sun seen from the Earth's centre, au, GCRS axes
    dist = math.sqrt(sum(x * x for x in p))
    n = [x / dist for x in p]
    v = [x / AU_PER_DAY_C for x in pvb[1]]
    bm1 = math.sqrt(1.0 - sum(x * x for x in v))
    app = erfa.ab(n, v, dist, bm1)           # stellar aberration
    m = erfa.pnm06a(t1, t2)                  # bias, precession, nutation: true equator of date
    q = [sum(m[i][j] * app[j] for j in range(3)) for i in range(3)]
    _, deps = erfa.nut06a(t1, t2)
    eps = erfa.obl06(t1, t2) + deps
    y = q[1] * math.cos(eps) + q[2] * math.sin(eps)
    return math.degrees(math.atan2(y, q[0])) % 360.0


def find_term(longitude_of, target, guess):
    """Moment (ephem date, UT) the longitude reaches target, by secant from guess."""
    a, b = guess - 1.0, guess + 1.0
    fa, fb = wrap(longitude_of(a) - target), wrap(longitude_of(b) - target)
    for _ in range(60):
        c = b - fb * (b - a) / (fb - fa)
        a, fa = b, fb
        b, fb = c, wrap(longitude_of(c) - target)
        if abs(b - a) * DAY < 0.01:
            return b
    sys.exit(f'no convergence for longitude {target} near {ephem.Date(guess)}')


def civil(djd, offset=CHINA):
    return ephem.Date(djd).datetime() + offset


def term_guess(year, k):
    return float(ephem.Date(datetime.date(year, 1, 1))) + 4.8 + 15.2184 * k


def compute_terms(first, last, longitude_of):
    return {(y, k): find_term(longitude_of, term_longitude(k), term_guess(y, k))
            for y in range(first, last + 1) for k in range(24)}


def new_moons(start, end):
    out, d = [], ephem.Date(start)
    while True:
        d = ephem.next_new_moon(d)
        if d > ephem.Date(end):
            return out
        out.append(float(d))
        d = ephem.Date(d + 1)


def to_ecliptic_of_date(t1, t2, gcrs):
    """A GCRS direction to longitude on the true ecliptic and equinox of date, degrees."""
    m = erfa.pnm06a(t1, t2)
    q = [sum(m[i][j] * gcrs[j] for j in range(3)) for i in range(3)]
    _, deps = erfa.nut06a(t1, t2)
    eps = erfa.obl06(t1, t2) + deps
    y = q[1] * math.cos(eps) + q[2] * math.sin(eps)
    return math.degrees(math.atan2(y, q[0])) % 360.0


def moon_minus_sun_erfa(djd):
    """The Moon's apparent longitude less the sun's, degrees, wrapped: the second computation's new
    moon is where it is 0. The Moon from erfa.moon98 (its own series, independent of libastro's),
    its place a light-time earlier; the sun as sun_longitude_erfa."""
    tt = djd + ephem.delta_t(ephem.Date(djd)) / DAY + 2415020.0 - 2400000.5
    t1 = 2400000.5
    pv = erfa.moon98(t1, tt)
    dist = math.sqrt(sum(x * x for x in pv[0]))
    back = dist / AU_PER_DAY_C
    pv = erfa.moon98(t1, tt - back)
    return wrap(to_ecliptic_of_date(t1, tt, pv[0]) - sun_longitude_erfa(djd))


def new_moon_erfa(guess):
    """The second computation's new moon near the primary's, ephem date (UT)."""
    a, b = guess - 0.05, guess + 0.05
    fa, fb = moon_minus_sun_erfa(a), moon_minus_sun_erfa(b)
    for _ in range(60):
        c = b - fb * (b - a) / (fb - fa)
        a, fa = b, fb
        b, fb = c, moon_minus_sun_erfa(c)
        if abs(b - a) * DAY < 0.01:
            return b
    sys.exit(f'no convergence for the new moon near {ephem.Date(guess)}')


def lunar_months(terms, moons, first_solstice_year, last_solstice_year):
    """Months (lunar year, number, leap, first day, days) from month 11 of first_solstice_year on."""
    starts = [civil(m).date() for m in moons]
    principal = sorted(civil(terms[(y, k)]).date() for (y, k) in terms if k % 2 == 1)
    months = []

    def month_of(day):
        return bisect.bisect_right(starts, day) - 1

    for year in range(first_solstice_year, last_solstice_year):
        a = month_of(civil(terms[(year, 23)]).date())
        b = month_of(civil(terms[(year + 1, 23)]).date())
        span = list(range(a, b))
        leap = None
        if len(span) == 13:
            for i in span[1:]:
                if not any(starts[i] <= d < starts[i + 1] for d in principal):
                    leap = i
                    break
            assert leap is not None, year
        elif len(span) != 12:
            sys.exit(f'{len(span)} months between the solstices of {year} and {year + 1}')
        number = 10
        for i in span:
            is_leap = i == leap
            if not is_leap:
                number = number % 12 + 1
            lunar_year = year + 1 if number <= 10 and not (is_leap and number >= 11) else year
            months.append((lunar_year, number, is_leap, starts[i], (starts[i + 1] - starts[i]).days))
    return months


def encode(months, first, last):
    """Table entries: bits 15-4 months 1-12 (1 = 30 days), bits 3-0 the leap month, or 15 when the
    previous year's leap month has 30 days."""
    entry = {y: 0 for y in range(first - 1, last + 1)}
    leap_long = {}
    for lunar_year, number, leap, _, days in months:
        if lunar_year not in entry:
            continue
        if leap:
            entry[lunar_year] |= number
            leap_long[lunar_year] = days == 30
        elif days == 30:
            entry[lunar_year] |= 1 << (16 - number)
    for y in range(first, last + 1):
        if leap_long.get(y - 1):
            if entry[y] & 0xF:
                sys.exit(f'{y - 1} and {y} both have leap months: the format cannot hold it')
            entry[y] |= 0xF
    return entry


def show_date(dt):
    return dt.strftime('%Y-%m-%d %H:%M:%S')


def write(path, text):
    generated.write(path, text)


# The differences the generator accepts, each with its reason; any other, or a listed one that no
# longer shows, stops it.
KNOWN_EPHEM_ERFA_DATES = {
    (1951, 23): '冬至 1951 falls 3 s before midnight in python3-ephem and 1 s after it in python3-erfa; '
                'the table keeps the primary computation\'s 22 December',
}
KNOWN_TABLE_DIFFERENCES = {
    (1914, 10, False): 'new moon 00:01:42 UT + 8 h on 18 November; the published table dates it in Beijing '
                       'mean time (UT + 7 h 45 min 40 s), the day before',
    (1916, 1, False): 'new moon 00:05:15 UT + 8 h on 4 February; the published table dates it in Beijing '
                      'mean time, the day before',
    (1920, 10, False): 'new moon 00:04:48 UT + 8 h on 11 November; the published table dates it in Beijing '
                       'mean time, the day before',
}
KNOWN_LUNARDATE_DIFFERENCES = {}
KNOWN_EPHEM_ERFA_MOON_DATES = {}


def stop_on_unknown(what, found, known):
    """Exits naming every difference that is not known, and every known one that is gone."""
    for key, reason in known.items():
        if key in found:
            print(f'  known: {key}: {reason}')
    unknown = [key for key in found if key not in known]
    gone = [key for key in known if key not in found]
    if unknown or gone:
        sys.exit(f'{what}: ' + '; '.join([f'{key} differs and is not known' for key in unknown] +
                                         [f'{key} is known but no longer differs' for key in gone]))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--no-write', action='store_true', help='compute and compare only')
    ap.add_argument('--check', action='store_true',
                    help='write nothing; fail naming the first difference from the committed files')
    ap.add_argument('--before-1929', action='store_true',
                    help='list the term and month dates before 1929 that Beijing mean time would move')
    args = ap.parse_args()
    generated.start(args.check)

    terms = compute_terms(FIRST - 2, LAST + 1, sun_longitude_ephem)
    second = compute_terms(FIRST, LAST, sun_longitude_erfa)

    # The two computations, and where the date could go either way.
    worst, worst_at, near, other_date = 0.0, None, [], []
    for (y, k), t in sorted(second.items()):
        diff = (terms[(y, k)] - t) * DAY
        if abs(diff) > abs(worst):
            worst, worst_at = diff, (y, k)
        moment = civil(terms[(y, k)])
        from_midnight = (moment - moment.replace(hour=0, minute=0, second=0, microsecond=0)).total_seconds()
        from_midnight = min(from_midnight, DAY - from_midnight)
        if from_midnight <= 120:
            near.append((moment, y, k, diff))
        if civil(terms[(y, k)]).date() != civil(t).date():
            print(f'{y} {TERM_NAMES[k]}: the two computations give different dates')
            other_date.append((y, k))
    print(f'max difference ephem - erfa over {FIRST}-{LAST}: {worst:+.1f} s '
          f'({worst_at[0]} {TERM_NAMES[worst_at[1]]}); tolerance {TOLERANCE} s')
    if abs(worst) > TOLERANCE:
        sys.exit('the two computations differ by more than the tolerance')
    stop_on_unknown('python3-ephem against python3-erfa', other_date, KNOWN_EPHEM_ERFA_DATES)
    print('terms within two minutes of midnight (UTC+8), ephem moment, erfa moment, ephem - erfa:')
    for moment, y, k, diff in near:
        other = civil(second[(y, k)])
        print(f'  {y} {TERM_NAMES[k]} {moment.strftime("%Y-%m-%d %H:%M:%S.%f")[:-4]}  '
              f'{other.strftime("%Y-%m-%d %H:%M:%S.%f")[:-4]}  {diff:+.1f} s')
    for (y, k), t in terms.items():
        month = civil(t).month
        if FIRST <= y <= LAST and (civil(t).year != y or month != k // 2 + 1):
            sys.exit(f'{y} {TERM_NAMES[k]} falls in {civil(t).date()}, not month {k // 2 + 1}')

    moons = new_moons('1899/10/1', '2202/4/1')
    months = lunar_months(terms, moons, FIRST - 2, LAST + 1)
    by_key = {(ly, n, leap): (start, days) for ly, n, leap, start, days in months}

    # Against the committed table, 1900 month 11 to 2049.
    table_starts = make_fixture.table_month_starts(make_fixture.read_table())
    differ = [key for key in sorted(table_starts) if by_key.get(key, (None,))[0] != table_starts[key]]
    print(f'{len(table_starts)} month starts of the committed table 1900-2049 against the astronomy: '
          f'{len(differ)} differ')
    for key in differ:
        print(f'  {key[0]} {"leap " if key[2] else ""}{key[1]}: table {table_starts[key]}, '
              f'astronomy {by_key.get(key, (None,))[0]}')
    stop_on_unknown('the committed table against the astronomy', differ, KNOWN_TABLE_DIFFERENCES)

    # Against python3-lunardate, 2049 month 12 to 2099, where its table ends.
    import lunardate
    # Its table ends with lunar year 2099; past 8 February 2100 fromSolarDate does not fail but
    # counts lunar 2099 over again, so the scan stops where a date no longer converts back.
    published, last_year = {}, 0
    day, end = datetime.date(2049, 12, 1), datetime.date(2101, 3, 1)
    while day <= end:
        ld = lunardate.LunarDate.fromSolarDate(day.year, day.month, day.day)
        if ld.toSolarDate() != day:
            print(f'python3-lunardate ends on {day - datetime.timedelta(days=1)} '
                  f'(lunar {last_year}); lunar 2100 on is checked against the astronomy alone')
            break
        last_year = ld.year
        if ld.day == 1 and 2050 <= ld.year:
            published[(ld.year, ld.month, bool(ld.isLeapMonth))] = day
        day += datetime.timedelta(days=1)
    ours = {key: v[0] for key, v in by_key.items() if 2050 <= key[0] <= last_year}
    differ = [key for key in sorted(set(ours) | set(published)) if ours.get(key) != published.get(key)]
    print(f'{len(published)} month starts 2050-{last_year} of python3-lunardate against the astronomy: '
          f'{len(differ)} differ')
    for key in differ:
        print(f'  {key[0]} {"leap " if key[2] else ""}{key[1]}: astronomy {ours.get(key)}, '
              f'python3-lunardate {published.get(key)}')
    stop_on_unknown('python3-lunardate against the astronomy', differ, KNOWN_LUNARDATE_DIFFERENCES)

    # New moons: the second computation, and near midnight in the extension (a date that could go
    # either way), with both computations' moments.
    moon_worst, moon_worst_at, moon_other_date = 0.0, None, []
    for m in moons:
        c = civil(m)
        if not FIRST <= c.year <= LAST + 1:
            continue
        other = new_moon_erfa(m)
        diff = (m - other) * DAY
        if abs(diff) > abs(moon_worst):
            moon_worst, moon_worst_at = diff, c
        if c.date() != civil(other).date():
            moon_other_date.append(c.date())
        s = c.hour * 3600 + c.minute * 60 + c.second
        if 2049 <= c.year and min(s, DAY - s) <= 600:
            print(f'  new moon within ten minutes of midnight: {c.strftime("%Y-%m-%d %H:%M:%S")} '
                  f'(erfa {civil(other).strftime("%Y-%m-%d %H:%M:%S")}, ephem - erfa {diff:+.1f} s)')
    print(f'max difference of the new moons ephem - erfa over {FIRST}-{LAST + 1}: {moon_worst:+.1f} s '
          f'({show_date(moon_worst_at)}); tolerance {MOON_TOLERANCE} s')
    if abs(moon_worst) > MOON_TOLERANCE:
        sys.exit('the two computations of the new moons differ by more than the tolerance')
    stop_on_unknown('the new moons of python3-ephem against python3-erfa', moon_other_date,
                    KNOWN_EPHEM_ERFA_MOON_DATES)

    if args.before_1929:
        for (y, k), t in sorted(terms.items()):
            if FIRST <= y < 1929 and civil(t).date() != civil(t, BEIJING_MEAN).date():
                print(f'  {y} {TERM_NAMES[k]}: {civil(t).date()} in UTC+8, '
                      f'{civil(t, BEIJING_MEAN).date()} in Beijing mean time')
        for m in moons:
            c = civil(m)
            if c.year < 1929 and c.date() != civil(m, BEIJING_MEAN).date():
                print(f'  new moon {show_date(c)} UTC+8 is the day before in Beijing mean time')

    # The lunar table holds only months 11 and 12 of lunar 1900, so the day that year began (the
    # first lunar year the walk meets) comes from the astronomy, checked against python3-lunardate.
    first_new_year = by_key[(FIRST - 1, 1, False)][0]
    published_first = lunardate.LunarDate(FIRST - 1, 1, 1).toSolarDate()
    if first_new_year != published_first:
        sys.exit(f'lunar {FIRST - 1} begins on {first_new_year} by the astronomy, {published_first} by python3-lunardate')
    print(f'lunar {FIRST - 1} begins on {first_new_year}, as python3-lunardate has it')

    entries = encode(months, EXT_FIRST, EXT_LAST)
    for ly, n, leap, start, _ in months:
        if leap and n >= 11 and ly >= 2049 and start.year > ly:
            sys.exit(f'leap month {n} of {ly} begins in the next Gregorian year: the walk cannot list it')
    for y in range(EXT_FIRST, LAST + 1):
        if by_key[(y, 1, False)][0].year != y:
            sys.exit(f'lunar new year {y} is not in Gregorian {y}')
    if args.no_write:
        return 0

    generator = 'Generated by tools/almanac/gen_almanac.py (python3-ephem); do not edit, rerun it.'
    rows = []
    for y in range(FIRST, LAST + 1):
        days = ', '.join(f'{civil(terms[(y, k)]).day:2}' for k in range(24))
        rows.append(f'    /* {y} */ {days},\n')
    write(os.path.join(TOP, 'src', 'calendar', 'almanac_terms_data.cpp'),
          f'// {generator}\n'
          '#include "calendar/almanac.h"\n\n'
          '// Day of the month of the 24 solar terms, 小寒 first; term k falls in month k / 2 + 1.\n'
          f'const uint8_t almanac_term_day[({LAST} - {FIRST} + 1) * 24] = {{\n' + ''.join(rows) + '};\n')
    rows = []
    for y in range(FIRST, LAST + 1):
        minutes = [int((civil(terms[(y, k)]) - MOMENT_EPOCH).total_seconds() // 60) for k in range(24)]
        rows.append(f'    /* {y} */ ' + ', '.join(f'{m}u' for m in minutes) + ',\n')
    write(os.path.join(TOP, 'src', 'calendar', 'almanac_moments_data.cpp'),
          f'// {generator}\n'
          '#include "calendar/almanac_year.h"\n\n'
          '// The moment of the 24 solar terms, 小寒 first: whole minutes of UT + 8 h since 1901-01-01\n'
          '// 00:00, rounded down.\n'
          f'const uint32_t almanac_term_minute[({LAST} - {FIRST} + 1) * 24] = {{\n' + ''.join(rows) + '};\n\n'
          f'// The first day of lunar {FIRST - 1}, whose months 1 to 10 the lunar table does not hold.\n'
          f'const int16_t almanac_first_new_year[3] = {{{first_new_year.year}, {first_new_year.month}, '
          f'{first_new_year.day}}};\n')
    rows = []
    for y in range(EXT_FIRST, EXT_LAST + 1):
        rows.append(f'    0x{entries[y] >> 8:02X}, 0x{entries[y] & 0xFF:02X},  // {y}\n')
    write(os.path.join(TOP, 'src', 'calendar', 'almanac_lunar_data.cpp'),
          f'// {generator}\n'
          '#include "calendar/lunar_table.h"\n\n'
          f'// Lunar years {EXT_FIRST}-{EXT_LAST} in the format of lunar_table (bits 15-4 months 1-12, 1 = 30 days;\n'
          '// bits 3-0 the leap month, or 15 when the previous year\'s leap month has 30 days).\n'
          f'const uint8_t almanac_lunar_table[({EXT_LAST} - {EXT_FIRST} + 1) * 2] = {{\n'
          + ''.join(rows) + '};\n')

    lines = [f'# Every solar term {FIRST}-{LAST}: the moment the sun\'s apparent longitude reaches the term\'s',
             '# multiple of 15 degrees, in UT + 8 h, from python3-ephem, and the python3-erfa moment minus',
             f'# it in seconds. Made by tools/almanac/gen_almanac.py. Tolerance {TOLERANCE} s.',
             '# YEAR TERM(0 = 小寒) DATE TIME ERFA_MINUS_EPHEM_S']
    for y in range(FIRST, LAST + 1):
        for k in range(24):
            lines.append(f'{y} {k:2} {show_date(civil(terms[(y, k)]))} '
                         f'{(second[(y, k)] - terms[(y, k)]) * DAY:+.1f}')
    write(os.path.join(TOP, 'tests', 'data', 'almanac_terms.txt'), '\n'.join(lines) + '\n')

    lines = [f'# First day of every lunar month, lunar years 2049 (month 12) to {LAST}, from the astronomy.',
             '# Made by tools/almanac/gen_almanac.py. LUNAR_YEAR MONTH LEAP(0/1) DATE DAYS']
    for ly, n, leap, start, days in months:
        if (ly, n) >= (2049, 12) and ly <= LAST:
            lines.append(f'{ly} {n:2} {int(leap)} {start.isoformat()} {days}')
    write(os.path.join(TOP, 'tests', 'data', f'lunar_fixture_{LAST}.txt'), '\n'.join(lines) + '\n')
    return generated.finish()


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/python3
"""Writes tests/data/lunar_fixture.txt: the Gregorian date of every lunar new year 1901-2049 and of
the first day of every leap month in those years, as Debian's python3-lunardate gives them; and
tests/data/lunar_fixture_2099.txt: the first day of every lunar month of the lunar years 2050-2099,
the same library's, against which the almanac's extended table is tested.

It also checks the first day of every lunar month from the 11th month of 1900 to the last month of
2049 that the committed table (src/calendar/lunar_table_data.cpp) gives against python3-lunardate,
prints every disagreement, and stops on one that is not in its list of known ones. --entry
YEAR=HEX checks the table with one entry replaced instead. --check writes nothing and fails naming
the first difference from the committed fixtures.

    apt-get install -y python3-lunardate
    /usr/bin/python3 tools/lunar/make_fixture.py [--entry 1989=9370] [--no-write | --check]
"""
import argparse
import datetime
import os
import re
import sys

import lunardate

TOP = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(TOP, "tools"))
import generated  # noqa: E402

TABLE_SOURCE = os.path.join(TOP, "src", "calendar", "lunar_table_data.cpp")
FIXTURE = os.path.join(TOP, "tests", "data", "lunar_fixture.txt")
FIXTURE_2099 = os.path.join(TOP, "tests", "data", "lunar_fixture_2099.txt")
FIRST, LAST = 1901, 2049
EXTENDED_FIRST, EXTENDED_LAST = 2050, 2099  # python3-lunardate's table ends with lunar 2099

# Where the committed table and python3-lunardate part, and why the table is kept. Each is an
# error in the library's own table, so each holds for the versions of it up to the one that mended
# it (None: none has yet).
KNOWN = {
    (1933, 6, False): (None, "python3-lunardate's own table; the astronomy (tools/almanac/gen_almanac.py) agrees with ours"),
    (1954, 11, False): (None, "python3-lunardate's own table; the astronomy agrees with ours"),
    (1956, 11, False): ("0.2.2", "python3-lunardate's own table before 0.2.2; the astronomy agrees with ours"),
    (1978, 8, False): (None, "python3-lunardate's own table; the astronomy agrees with ours"),
}
# The versions the list was made against (Debian 12's, Debian 13's): with these every known
# difference shows exactly as listed. A later version may have mended more of its table; where it
# then agrees with ours, that is said and accepted.
CHECKED_VERSIONS = ("0.2.0", "0.2.2")


def lunardate_version():
    version = getattr(lunardate, "__version__", None)
    if not version:
        import importlib.metadata
        version = importlib.metadata.version("lunardate")
    return version


def version_key(version):
    return tuple(int(part) if part.isdigit() else 0 for part in re.split(r"[.+~-]", version))


def check_known(disagreements, version):
    """The known differences against the ones found with python3-lunardate VERSION: a list of
    faults (empty when every one is as expected), and notes on the ones the library has mended."""
    faults, notes = [], []
    for key in disagreements:
        if key not in KNOWN:
            faults.append("%s differs and is not known" % (key,))
        elif KNOWN[key][0] and version_key(version) >= version_key(KNOWN[key][0]):
            faults.append("%s differs in python3-lunardate %s, which is known to have mended it in %s"
                          % (key, version, KNOWN[key][0]))
    for key, (mended_in, _) in sorted(KNOWN.items()):
        if key in disagreements:
            continue
        if mended_in and version_key(version) >= version_key(mended_in):
            notes.append("%s: python3-lunardate %s agrees with the table (mended in %s)" % (key, version, mended_in))
        elif version in CHECKED_VERSIONS:
            faults.append("%s is known to differ in python3-lunardate %s but no longer differs" % (key, version))
        else:
            notes.append("%s: python3-lunardate %s agrees with the table (mended after the versions checked, %s)"
                         % (key, version, ", ".join(CHECKED_VERSIONS)))
    return faults, notes


def read_table():
    text = open(TABLE_SOURCE, encoding="utf-8").read()
    body = text[text.index("{") + 1:text.index("};")]
    body = re.sub(r"//[^\n]*", "", body)
    values = [int(b, 16) for b in re.findall(r"0x([0-9A-Fa-f]{2})", body)]
    assert len(values) == 300, len(values)
    return {1900 + i: (values[2 * i] << 8) | values[2 * i + 1] for i in range(150)}


def table_month_starts(table):
    """(lunar year, month, leap, first day) from the table's lengths alone: month 11 of 1900 began
    ten days before its day 11, 1 January 1901."""
    def length(entry, month):
        return 30 if (entry >> (16 - month)) & 1 else 29

    months = [(1900, 11, False, length(table[1900], 11)), (1900, 12, False, length(table[1900], 12))]
    for year in range(FIRST, LAST + 1):
        entry = table[year]
        for month in range(1, 13):
            months.append((year, month, False, length(entry, month)))
            if entry & 0xF == month:
                leap_length = 30 if table.get(year + 1, 0) & 0xF else 29
                months.append((year, month, True, leap_length))
    start = datetime.date(1901, 1, 1) - datetime.timedelta(days=10)
    result = {}
    for year, month, leap, days in months:
        result[(year, month, leap)] = start
        start += datetime.timedelta(days=days)
    return result


def published_month_starts():
    """Every first day of a lunar month that python3-lunardate gives, 22 December 1900 to the end
    of lunar year 2049."""
    result = {}
    day = datetime.date(1900, 12, 1)
    end = datetime.date(2050, 2, 28)
    while day <= end:
        lunar = lunardate.LunarDate.fromSolarDate(day.year, day.month, day.day)
        if lunar.day == 1 and (1900, 11) <= (lunar.year, lunar.month) and lunar.year <= LAST:
            result[(lunar.year, lunar.month, bool(lunar.isLeapMonth))] = day
        day += datetime.timedelta(days=1)
    return result


def extended_month_starts():
    """Every first day of a lunar month of the lunar years 2050-2099 that python3-lunardate gives.
    Past its table fromSolarDate counts lunar 2099 over again, so the scan stops where a date no
    longer converts back."""
    result = {}
    day = datetime.date(2050, 1, 1)
    while True:
        lunar = lunardate.LunarDate.fromSolarDate(day.year, day.month, day.day)
        if lunar.toSolarDate() != day or lunar.year > EXTENDED_LAST:
            break
        if lunar.day == 1 and lunar.year >= EXTENDED_FIRST:
            result[(lunar.year, lunar.month, bool(lunar.isLeapMonth))] = day
        day += datetime.timedelta(days=1)
    if (EXTENDED_LAST, 12, False) not in result:
        sys.exit("python3-lunardate ends before month 12 of %d" % EXTENDED_LAST)
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--entry", action="append", default=[], help="YEAR=HEX, checked in place of the table's")
    parser.add_argument("--no-write", action="store_true", help="only check, leave the fixture as it is")
    parser.add_argument("--check", action="store_true",
                        help="write nothing; fail naming the first difference from the committed fixtures")
    args = parser.parse_args()
    generated.start(args.check)

    table = read_table()
    for setting in args.entry:
        year, value = setting.split("=")
        table[int(year)] = int(value, 16)

    published = published_month_starts()
    ours = table_month_starts(table)
    disagreements = []
    for key in sorted(set(published) | set(ours)):
        if published.get(key) != ours.get(key):
            disagreements.append(key)
            year, month, leap = key
            print("%d %s%d: table %s, python3-lunardate %s%s"
                  % (year, "leap " if leap else "", month, ours.get(key), published.get(key),
                     " (known: %s)" % KNOWN[key][1] if key in KNOWN else ""))
    version = lunardate_version()
    print("%d month starts compared with python3-lunardate %s, %d disagree"
          % (len(published), version, len(disagreements)))

    if args.no_write or args.entry:
        return 0
    faults, notes = check_known(disagreements, version)
    for note in notes:
        print(note)
    if faults:
        sys.exit("; ".join(faults))
    lines = [
        "# Lunar new year and first day of every leap month, lunar years 1901-2049, as Gregorian dates.",
        "# Made by tools/lunar/make_fixture.py from Debian's python3-lunardate.",
        "# new_year LUNAR_YEAR DATE / leap LUNAR_YEAR MONTH_BEFORE DATE",
    ]
    for year in range(FIRST, LAST + 1):
        lines.append("new_year %d %s" % (year, published[(year, 1, False)].isoformat()))
    leaps = sorted(key for key in published if key[2] and FIRST <= key[0] <= LAST)
    for year, month, _ in leaps:
        lines.append("leap %d %d %s" % (year, month, published[(year, month, True)].isoformat()))
    generated.write(FIXTURE, "\n".join(lines) + "\n")

    extended = extended_month_starts()
    lines = [
        "# First day of every lunar month, lunar years %d-%d, as Gregorian dates." % (EXTENDED_FIRST, EXTENDED_LAST),
        "# Made by tools/lunar/make_fixture.py from Debian's python3-lunardate.",
        "# LUNAR_YEAR MONTH LEAP(0/1) DATE",
    ]
    for year, month, leap in sorted(extended):
        lines.append("%d %2d %d %s" % (year, month, int(leap), extended[(year, month, leap)].isoformat()))
    generated.write(FIXTURE_2099, "\n".join(lines) + "\n")
    return generated.finish()


if __name__ == "__main__":
    sys.exit(main())

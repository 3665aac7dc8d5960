#!/usr/bin/python3
"""--almanac-text and --export-ics of both programs against references made apart from them:
each term's moment found here with python3-ephem (and the generator's to-the-second fixture), the
stem and branch from the sixty-year rule, the lunar years, months and festivals from
python3-lunardate where it covers (lunar years to 2099) and from the generator's lunar fixture
after; the iCalendar file of 2024-2026 read back with python3-icalendar, its raw lines checked
for CRLF and folding, and imported into calcurse. 77 when a reference package is missing.

    /usr/bin/python3 tests/almanac_text.py SOURCE_DIR SCRIPT_PROGRAM [WINDOW_PROGRAM]
"""
import datetime
import math
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
top, script = sys.argv[1], sys.argv[2]
window = sys.argv[3] if len(sys.argv) > 3 and sys.argv[3] else None
try:
    import ephem
    import icalendar
    import lunardate
except ImportError as error:
    print("SKIP: a reference package is missing (python3-ephem, python3-icalendar, python3-lunardate): %s" % error)
    sys.exit(77)

YEARS = [1901, 1984, 2024, 2033, 2057, 2100, 2200]
TERMS = "小寒 大寒 立春 雨水 惊蛰 春分 清明 谷雨 立夏 小满 芒种 夏至 小暑 大暑 立秋 处暑 白露 秋分 寒露 霜降 立冬 小雪 大雪 冬至".split()
STEMS, BRANCHES, ANIMALS = "甲乙丙丁戊己庚辛壬癸", "子丑寅卯辰巳午未申酉戌亥", "鼠牛虎兔龙蛇马羊猴鸡狗猪"
MONTHS = "正 二 三 四 五 六 七 八 九 十 冬 腊".split()
CHINA = datetime.timedelta(hours=8)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def run(program, *args, stdin=None):
    return subprocess.run([program, *args], capture_output=True, timeout=60, stdin=stdin)


# ---- the references ----

def sun_longitude(moment):
    """The sun's apparent longitude of date, degrees, by ephem's own ecliptic conversion."""
    sun = ephem.Sun(moment)
    eq = ephem.Equatorial(sun.g_ra, sun.g_dec, epoch=moment)
    return math.degrees(float(ephem.Ecliptic(eq, epoch=moment).lon))


def term_moment(year, k):
    """UT + 8 h of the moment the longitude reaches term k's, by bisection over two days."""
    target = (285 + 15 * k) % 360
    guess = ephem.Date(datetime.datetime(year, 1, 1)) + 4.8 + 15.2184 * k
    lo, hi = guess - 3, guess + 3

    def ahead(t):
        return (sun_longitude(ephem.Date(t)) - target + 180) % 360 - 180

    for _ in range(50):
        mid = (lo + hi) / 2
        if ahead(mid) < 0:
            lo = mid
        else:
            hi = mid
    return ephem.Date(lo).datetime() + CHINA


def fixture_terms():
    out = {}
    with open(os.path.join(top, "tests", "data", "almanac_terms.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#"):
                continue
            y, k, day, time, _ = line.split()
            out[(int(y), int(k))] = datetime.datetime.fromisoformat(day + " " + time)
    return out


def fixture_months():
    """(lunar year, month, leap) -> (first day, days) of the generator's astronomy, 2049 on."""
    out = {}
    with open(os.path.join(top, "tests", "data", "lunar_fixture_2200.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#"):
                continue
            ly, m, leap, day, days = line.split()
            out[(int(ly), int(m), leap == "1")] = (datetime.date.fromisoformat(day), int(days))
    return out


def lunardate_months(year):
    """Month starts within Gregorian year from python3-lunardate, or None past its table."""
    out, day = {}, datetime.date(year, 1, 1)
    while day.year == year:
        ld = lunardate.LunarDate.fromSolarDate(day.year, day.month, day.day)
        try:
            if ld.year > 2099 or ld.toSolarDate() != day:
                return None
        except ValueError:  # past its table it counts lunar 2099 again, to days it cannot convert back
            return None
        if ld.day == 1:
            out[day] = (ld.year, ld.month, bool(ld.isLeapMonth))
        day += datetime.timedelta(days=1)
    return out


def stem_branch(lunar_year):
    return STEMS[(lunar_year - 4) % 10] + BRANCHES[(lunar_year - 4) % 12], ANIMALS[(lunar_year - 4) % 12]


# ---- the text ----

def parse_text(text):
    lines = text.split("\n")
    assert lines[-1] == "", "the text ends with a newline"
    lines = lines[:-1]
    part, parsed = "head", {"lunar": [], "terms": [], "festivals": [], "months": [], "year": lines[0]}
    for line in lines[1:]:
        if line.startswith("lunar year "):
            words = line.replace(",", "").split()
            parsed["lunar"].append((int(words[2]), words[3], words[4], datetime.date.fromisoformat(words[6])))
        elif not line.startswith("  "):
            part = line.split(",")[0]
        elif part == "solar terms":
            name, day, time = line.split()
            parsed["terms"].append((name, datetime.datetime.fromisoformat(day + " " + time)))
        elif part == "festivals":
            name, day = line.split()
            parsed["festivals"].append((name, datetime.date.fromisoformat(day)))
        elif part == "lunar months":
            words = line.replace(",", "").split()
            parsed["months"].append((datetime.date.fromisoformat(words[0]), words[1], int(words[2]), int(words[6]),
                                     "leap" in words))
    return parsed


def month_key(name):
    leap = name.startswith("闰")
    return MONTHS.index(name[1 if leap else 0]) + 1, leap


fixture = fixture_terms()
astronomy_months = fixture_months()
worst_minutes, off_by_more, wrong_years, compared_terms = 0.0, 0, 0, 0
for year in YEARS:
    result = run(script, "--almanac-text", str(year))
    check(result.returncode == 0 and result.stderr == b"", f"{year}: status {result.returncode}, {result.stderr!r}")
    if result.returncode != 0 or not result.stdout:
        continue
    text = result.stdout.decode("utf-8")
    if window:
        other = run(window, "--almanac-text", str(year))
        check(other.returncode == 0 and other.stdout == result.stdout,
              f"{year}: the window program's text differs or failed ({other.returncode}, {other.stderr!r})")
    p = parse_text(text)
    check(p["year"] == str(year), f"{year}: first line {p['year']!r}")

    # Terms, in order, each moment against ephem here and the generator's second.
    check([name for name, _ in p["terms"]] == TERMS, f"{year}: the terms' names or order: {p['terms']}")
    for k, (name, shown) in enumerate(p["terms"]):
        reference = term_moment(year, k)
        error = (reference - shown).total_seconds()  # the minute shown is the one the moment falls in
        worst_minutes = max(worst_minutes, abs(error - 30) / 60)
        compared_terms += 1
        if not -60 <= error < 120:
            off_by_more += 1
            check(False, f"{year} {name}: shows {shown}, python3-ephem here {reference}")
        second = fixture[(year, k)]
        check(shown == second.replace(second=0), f"{year} {name}: shows {shown}, the generator's fixture {second}")

    # The lunar years: the one on 1 January and the one that begins in the year.
    lunar_years = [y for y, *_ in p["lunar"]]
    check(lunar_years == [year - 1, year], f"{year}: lunar years {lunar_years}")
    for ly, sb, animal, begins in p["lunar"]:
        if (sb, animal) != stem_branch(ly):
            wrong_years += 1
            check(False, f"lunar {ly}: {sb} {animal}, the sixty-year rule gives {stem_branch(ly)}")
        if ly <= 2099:
            expected = lunardate.LunarDate(ly, 1, 1).toSolarDate()
        else:
            expected = astronomy_months[(ly, 1, False)][0]
        check(begins == expected, f"lunar {ly} begins {begins}, the reference {expected}")

    # Months: every first day in the year, against python3-lunardate or the astronomy.
    shown_months = {d: (ly, *month_key(name)) for d, name, days, ly, leap in p["months"]}
    for d, name, days, ly, leap in p["months"]:
        check(leap == name.startswith("闰"), f"{d}: {name} and the leap mark disagree")
    published = lunardate_months(year)
    if published is None:
        published = {start: key for key, (start, _) in astronomy_months.items() if start.year == year}
    check(shown_months == published, f"{year}: month starts {sorted(shown_months.items())} "
          f"against {sorted(published.items())}")

    # Festivals, by date, from the references' month starts.
    def solar(ly, m, d):
        if ly <= 2099:
            try:
                return lunardate.LunarDate(ly, m, d).toSolarDate()
            except ValueError:
                return None
        start = astronomy_months.get((ly, m, False))
        return start[0] + datetime.timedelta(days=d - 1) if start else None

    expected = []
    for ly in (year - 1, year):
        for name, m, d in (("春节", 1, 1), ("元宵", 1, 15), ("端午", 5, 5), ("七夕", 7, 7), ("中秋", 8, 15),
                           ("重阳", 9, 9), ("腊八", 12, 8)):
            day = solar(ly, m, d)
            if day and day.year == year:
                expected.append((name, day))
        next_new_year = solar(ly + 1, 1, 1)
        if next_new_year and (next_new_year - datetime.timedelta(days=1)).year == year:
            expected.append(("除夕", next_new_year - datetime.timedelta(days=1)))
    check(sorted(p["festivals"], key=lambda f: f[1]) == sorted(expected, key=lambda f: f[1]),
          f"{year}: festivals {p['festivals']} against {expected}")
    if year == 2033:
        check((datetime.date(2033, 12, 22), "闰冬月", 29, 2033, True) in p["months"],
              f"2033: no leap eleventh month from 22 December: {p['months']}")
print(f"--almanac-text {' '.join(map(str, YEARS))}: {compared_terms} term moments against python3-ephem, "
      f"{off_by_more} off by more than a minute (the largest distance from the middle of the minute shown "
      f"{worst_minutes:.2f} min); {2 * len(YEARS)} lunar years, {wrong_years} with a wrong stem-branch")

# Years out of range and junk: one line, status 2, nothing on standard output.
for program in [script] + ([window] if window else []):
    for bad in ["1900", "2201", "0", "20x4", "", "2024-2025", "-1"]:
        r = run(program, "--almanac-text", bad)
        lines = r.stderr.decode("utf-8", "replace").splitlines()
        check(r.returncode == 2 and r.stdout == b"" and len(lines) == 1 and "1901 to 2200" in lines[0],
              f"{os.path.basename(program)} --almanac-text {bad!r}: status {r.returncode}, {r.stderr!r}")

# ---- the calendar file ----

with tempfile.TemporaryDirectory() as tmp:
    path = os.path.join(tmp, "almanac.ics")
    r = run(script, "--export-ics", "2024-2026", path)
    check(r.returncode == 0 and r.stdout == b"" and r.stderr == b"", f"--export-ics: {r.returncode} {r.stderr!r}")
    if r.returncode != 0 or not os.path.exists(path):
        print(f"{len(failures)} failures")
        sys.exit(1)
    raw = open(path, "rb").read()
    again = run(script, "--export-ics", "2024-2026", "-").stdout
    check(again == raw, "the same export to standard output gives other bytes")
    if window:
        other = os.path.join(tmp, "window.ics")
        w = run(window, "--export-ics", "2024-2026", other)
        check(w.returncode == 0 and open(other, "rb").read() == raw,
              f"the window program's export differs or failed ({w.returncode}, {w.stderr!r})")
    # CRLF on every line, none longer than 75 octets, no fold inside a UTF-8 sequence.
    check(raw.endswith(b"\r\n") and b"\n" not in raw.replace(b"\r\n", b""), "a line not ended by CRLF")
    physical = raw.split(b"\r\n")[:-1]
    longest = max(len(line) for line in physical)
    check(longest <= 75, f"a line of {longest} octets")
    folded = [line for line in physical if line.startswith(b" ")]
    check(len(folded) > 0, "nothing folded: the test would not see a fold")
    for line in physical:
        try:
            line.decode("utf-8")
        except UnicodeDecodeError:
            check(False, f"a fold splits a UTF-8 sequence: {line!r}")
    calendar = icalendar.Calendar.from_ical(raw)
    check(str(calendar.get("VERSION")) == "2.0" and calendar.get("PRODID"), "VERSION 2.0 and PRODID")
    events = list(calendar.walk("VEVENT"))
    uids = [str(e["UID"]) for e in events]
    check(len(events) == 3 * (24 + 8), f"{len(events)} events, not 3 x (24 terms + 8 festivals)")
    check(len(set(uids)) == len(uids), "UIDs repeat")
    names = {}
    for e in events:
        start = e["DTSTART"]
        check(start.params.get("VALUE") == "DATE" and type(start.dt) is datetime.date,
              f"{e['UID']}: DTSTART is not a date")
        check(e.get("DTSTAMP") is not None, f"{e['UID']}: no DTSTAMP")
        names.setdefault(str(e["SUMMARY"]), []).append(start.dt)
    for k, name in enumerate(TERMS):
        days = sorted(names.get(name, []))
        check(days == [fixture[(y, k)].date() for y in (2024, 2025, 2026)], f"{name}: {days}")
    desc = {str(e["UID"]): str(e["DESCRIPTION"]) for e in events}
    check("冬至 2024-12-21 17:20" in desc.get("term-2024-24@almanac.orvantilex.invalid", ""),
          f"冬至 2024's description: {desc.get('term-2024-24@almanac.orvantilex.invalid')}")
    check(sorted(names.get("春节", [])) == [datetime.date(2024, 2, 10), datetime.date(2025, 1, 29),
                                           datetime.date(2026, 2, 17)], f"春节: {names.get('春节')}")
    # Every UID the same in an export of another span that holds the same day.
    wider = icalendar.Calendar.from_ical(run(script, "--export-ics", "2023-2024", "-").stdout)
    wider_uids = {str(e["UID"]): e["DTSTART"].dt for e in wider.walk("VEVENT")}
    same = [u for u in uids if u in wider_uids]
    check(len(same) == 32 and all(wider_uids[u] == e["DTSTART"].dt for u in same for e in events
                                  if str(e["UID"]) == u), f"UIDs of 2024 in 2023-2024: {len(same)} of 32")
    print(f"--export-ics 2024-2026: {len(events)} events read back by python3-icalendar, {len(set(uids))} UIDs, "
          f"{len(folded)} folded lines, longest {longest} octets, CRLF throughout")

    # Bad spans: one line, status 2, no file.
    for bad in ["1900-1901", "2199-2201", "2025-2024", "2024-", "x", "2024--2025", "2024-2025-2026"]:
        target = os.path.join(tmp, "bad.ics")
        r = run(script, "--export-ics", bad, target)
        lines = r.stderr.decode("utf-8", "replace").splitlines()
        check(r.returncode == 2 and len(lines) == 1 and not os.path.exists(target),
              f"--export-ics {bad!r}: status {r.returncode}, {r.stderr!r}")
    # Written as the PNG export writes: a file replaced keeps its mode; past the file size limit
    # the old file stays whole, status 1 with the reason, no temporary left.
    locked = os.path.join(tmp, "locked")
    os.mkdir(locked)
    old = os.path.join(locked, "old.ics")
    with open(old, "wb") as f:
        f.write(b"old bytes")
    os.chmod(old, 0o640)
    r = run(script, "--export-ics", "2024", old)
    check(r.returncode == 0 and os.stat(old).st_mode & 0o777 == 0o640 and open(old, "rb").read().startswith(b"BEGIN:"),
          f"a replaced file: {r.returncode} {r.stderr!r} mode {oct(os.stat(old).st_mode)}")
    with open(old, "wb") as f:
        f.write(b"old bytes")
    import resource
    limited = subprocess.run([script, "--export-ics", "2024-2026", old], capture_output=True, timeout=60,
                             preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096)))
    check(limited.returncode == 1 and b"File too large" in limited.stderr and open(old, "rb").read() == b"old bytes"
          and os.listdir(locked) == ["old.ics"],
          f"past the file size limit: {limited.returncode} {limited.stderr!r} {os.listdir(locked)}")
    full = subprocess.run([script, "--almanac-text", "2024"], stdout=open("/dev/full", "wb"), stderr=subprocess.PIPE,
                          timeout=60)
    check(full.returncode == 1 and b"No space left on device" in full.stderr,
          f"the text to a full disk: {full.returncode} {full.stderr!r}")
    r = run(script, "--export-ics", "2024", os.path.join(tmp, "missing", "x.ics"))
    check(r.returncode == 1 and b"No such file or directory" in r.stderr,
          f"a missing folder: {r.returncode} {r.stderr!r}")
    r = run(script, "--export-ics", "2024", tmp)
    check(r.returncode == 1 and b"Is a directory" in r.stderr and sorted(os.listdir(tmp)) ==
          sorted(["almanac.ics", "locked"] + (["window.ics"] if window else [])),
          f"a folder as the file: {r.returncode} {r.stderr!r} {os.listdir(tmp)}")

    # A real calendar program imports it.
    calcurse = subprocess.run(["sh", "-c", "command -v calcurse"], capture_output=True).stdout.strip()
    if not calcurse:
        print("SKIP part: calcurse is not installed, the import is not tried")
    else:
        home = os.path.join(tmp, "calcurse")
        os.mkdir(home)
        r = subprocess.run([calcurse, "-D", home, "-i", path], capture_output=True, timeout=60,
                           stdin=subprocess.DEVNULL)
        report = r.stdout.decode("utf-8", "replace")
        check(r.returncode == 0 and "96 events" in report and "0 skipped" in report, f"calcurse -i: {report!r}")
        with open(os.path.join(home, "apts"), encoding="utf-8") as f:
            imported = [line.split() for line in f]
        spring = sorted(words[0] for words in imported if words[-1] == "春节")
        check(len(imported) == 96 and spring == ["01/29/2025", "02/10/2024", "02/17/2026"],
              f"calcurse holds {len(imported)} events, 春节 on {spring}")
        print(f"calcurse -i: {report.strip().splitlines()[-1]}")

if failures:
    print(f"{len(failures)} failures")
    sys.exit(1)
print("almanac text and calendar file: all checks passed")

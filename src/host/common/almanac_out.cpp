// The almanac as text and as a calendar file: plain formatting over almanac_year's facts.
#include "host/common/almanac_out.h"

#include <cerrno>
#include <cstring>

#include "calendar/almanac.h"
#include "calendar/almanac_year.h"
#include "calendar/sexagenary.h"
#include "host/common/command_line.h"
#include "host/common/shot_png.h"

namespace {

std::string two(int n) {
    char s[32];
    std::snprintf(s, sizeof s, "%02d", n);
    return s;
}

std::string iso(const almanac_date& d) {
    char s[32];
    std::snprintf(s, sizeof s, "%04d-%02d-%02d", d.year, d.month, d.day);
    return s;
}

std::string compact(const almanac_date& d) {
    char s[32];
    std::snprintf(s, sizeof s, "%04d%02d%02d", d.year, d.month, d.day);
    return s;
}

// The day after, for an all-day event's DTEND.
almanac_date next_day(almanac_date d) {
    static const int LENGTHS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    int length = d.month == 2 && leap ? 29 : LENGTHS[d.month - 1];
    if (++d.day > length) {
        d.day = 1;
        if (++d.month > 12) {
            d.month = 1;
            d.year++;
        }
    }
    return d;
}

std::string month_name(const almanac_month_start& m) {
    return std::string(m.leap ? LUNAR_LEAP_UTF8 : "") + lunar_month_name_utf8(m.month);
}

std::string stem_branch(const almanac_lunar_year& y) {
    return std::string(sexagenary_stem_utf8(y.stem)) + sexagenary_branch_utf8(y.branch);
}

std::string moment(const almanac_term_moment& t) {
    return iso(t.date) + " " + two(t.hour) + ":" + two(t.minute);
}

// The term's ecliptic longitude: 小寒 at 285 degrees, then 15 more each.
int term_longitude(int term) {
    return (285 + 15 * term) % 360;
}

// ---- iCalendar (RFC 5545) ----

// A TEXT value: backslash, comma, semicolon and newline escaped.
std::string ics_text(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == ',' || c == ';') {
            out += '\\';
        }
        if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

void ics_line(std::string* out, const std::string& line) {
    constexpr size_t LIMIT = 75;
    size_t start = 0, room = LIMIT;
    while (line.size() - start > room) {
        size_t cut = start + room;
        while (cut > start && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) {
            cut--;  // back to the first byte of the character the limit falls in
        }
        out->append(line, start, cut - start);
        out->append("\r\n ");
        start = cut;
        room = LIMIT - 1;
    }
    out->append(line, start, std::string::npos);
    out->append("\r\n");
}

namespace {

// An all-day event. DTSTAMP is the event's own day at 00:00 UTC: the same export gives the same
// bytes, and an event that comes again in a later export is the same revision of it.
void ics_event(std::string* out, const std::string& uid, const almanac_date& day, const std::string& summary,
               const std::string& description, const char* category) {
    ics_line(out, "BEGIN:VEVENT");
    ics_line(out, "UID:" + uid);
    ics_line(out, "DTSTAMP:" + compact(day) + "T000000Z");
    ics_line(out, "DTSTART;VALUE=DATE:" + compact(day));
    ics_line(out, "DTEND;VALUE=DATE:" + compact(next_day(day)));
    ics_line(out, "SUMMARY:" + ics_text(summary));
    ics_line(out, "DESCRIPTION:" + ics_text(description));
    ics_line(out, std::string("CATEGORIES:") + category);
    ics_line(out, "TRANSP:TRANSPARENT");
    ics_line(out, "END:VEVENT");
}

const char UID_DOMAIN[] = "@almanac.orvantilex.invalid";

bool year_number(const char* text, size_t length, int* year) {
    std::string digits(text, length);
    long value = 0;
    if (!command_number(digits.c_str(), ALMANAC_OUT_FIRST, ALMANAC_OUT_LAST, &value)) {
        return false;
    }
    *year = (int)value;
    return true;
}

int said(const char* program, FILE* errors, const std::string& what, int status) {
    std::fprintf(errors, "%s: %s\n", program, what.c_str());
    return status;
}

}  // namespace

bool almanac_years(const char* text, bool range, int* from, int* to, std::string* why) {
    const char* dash = range ? std::strchr(text, '-') : nullptr;
    size_t first_length = dash ? (size_t)(dash - text) : std::strlen(text);
    const char* span = range ? "a year or a span of years FROM-TO" : "a year";
    if (!year_number(text, first_length, from) || (dash && !year_number(dash + 1, std::strlen(dash + 1), to))) {
        *why = std::string("is not ") + span + " from 1901 to 2200";
        return false;
    }
    if (!dash) {
        *to = *from;
    }
    if (*from > *to) {
        *why = "ends before it begins";
        return false;
    }
    return true;
}

std::string almanac_text(int year) {
    almanac_year facts;
    if (!almanac_year_of((int16_t)year, &facts)) {
        return std::string();
    }
    std::string out = std::to_string(year) + "\n";
    for (int i = 0; i < facts.lunar_year_count; i++) {
        const almanac_lunar_year& y = facts.lunar_years[i];
        out += "lunar year " + std::to_string(y.lunar_year) + " " + stem_branch(y) + " " +
               sexagenary_animal_utf8(y.branch) + ", begins " + iso(y.begins) + "\n";
    }
    out += "solar terms, Beijing time (UT+8)\n";
    for (int k = 0; k < ALMANAC_TERMS; k++) {
        out += std::string("  ") + almanac_term_name_utf8((int16_t)k) + " " + moment(facts.terms[k]) + "\n";
    }
    out += "festivals\n";
    for (int i = 0; i < facts.festival_count; i++) {
        const almanac_festival_day& f = facts.festivals[i];
        out += std::string("  ") + almanac_festival_name_utf8(f.festival) + " " + iso(f.date) + "\n";
    }
    out += "lunar months\n";
    for (int i = 0; i < facts.month_count; i++) {
        const almanac_month_start& m = facts.months[i];
        out += "  " + iso(m.date) + " " + month_name(m) + " " + std::to_string(m.days) + " days, lunar year " +
               std::to_string(m.lunar_year) + (m.leap ? ", leap month" : "") + "\n";
    }
    return out;
}

std::string almanac_ics(int from, int to) {
    std::string out;
    ics_line(&out, "BEGIN:VCALENDAR");
    ics_line(&out, "VERSION:2.0");
    ics_line(&out, "PRODID:-//Orvantilex//Almanac//ZH");
    ics_line(&out, "CALSCALE:GREGORIAN");
    for (int year = from; year <= to; year++) {
        almanac_year facts;
        if (!almanac_year_of((int16_t)year, &facts)) {
            continue;
        }
        for (int k = 0; k < ALMANAC_TERMS; k++) {
            const almanac_term_moment& t = facts.terms[k];
            std::string name = almanac_term_name_utf8((int16_t)k);
            ics_event(&out, "term-" + std::to_string(year) + "-" + two(k + 1) + UID_DOMAIN, t.date, name,
                      name + " " + moment(t) + " 北京时间 (UT+8), 太阳视黄经 " + std::to_string(term_longitude(k)) + "°",
                      "节气");
        }
        for (int i = 0; i < facts.festival_count; i++) {
            const almanac_festival_day& f = facts.festivals[i];
            std::string name = almanac_festival_name_utf8(f.festival);
            almanac_lunar_year y{f.lunar_year, {}, sexagenary_stem(f.lunar_year), sexagenary_branch(f.lunar_year)};
            ics_event(&out, "festival-" + std::to_string(f.lunar_year) + "-" + std::to_string(f.festival + 1) + UID_DOMAIN,
                      f.date, name, name + ", 农历" + stem_branch(y) + "年", "节日");
        }
    }
    ics_line(&out, "END:VCALENDAR");
    return out;
}

int almanac_text_command(const char* program, const char* year, FILE* out, FILE* errors) {
    int from = 0, to = 0;
    std::string why;
    if (!almanac_years(year, false, &from, &to, &why)) {
        return said(program, errors, "--almanac-text: " + command_quoted(year) + " " + why, 2);
    }
    almanac_enable(true);
    std::string text = almanac_text(from);
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
        return said(program, errors, std::string("cannot write the almanac text: ") + std::strerror(errno ? errno : EIO),
                    1);
    }
    return 0;
}

int export_ics_command(const char* program, const char* range, const char* path, FILE* errors) {
    int from = 0, to = 0;
    std::string why;
    if (!almanac_years(range, true, &from, &to, &why)) {
        return said(program, errors, "--export-ics: " + command_quoted(range) + " " + why, 2);
    }
    almanac_enable(true);
    if (!write_file_whole(path, almanac_ics(from, to), &why, shot_dash::standard_output)) {
        return said(program, errors, "cannot write the calendar file to '" + std::string(path) + "': " + why, 1);
    }
    return 0;
}

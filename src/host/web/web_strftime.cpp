// strftime for the page's build. Emscripten's own reads the format as UTF-8 text in JavaScript,
// which turns the program's GB2312 date format into replacement characters; this one copies every
// byte that is not a conversion as it is, and converts as the C library does in the "C" locale.
#include "host/web/web_strftime.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

const char* const DAYS[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const MONTHS[] = {"January", "February", "March",     "April",   "May",      "June",
                              "July",    "August",   "September", "October", "November", "December"};

// Once full is set it stays set, and web_strftime then answers 0 whatever has been written.
struct output {
    char* at;
    size_t left;  // room for characters, the terminating NUL not counted
    bool full;
};

// Copies what fits and marks the output full when something had to be cut. From then on left is 0,
// so the remaining pieces of the same conversion add nothing.
void put(output* out, const char* text, size_t length) {
    if (length > out->left) {
        out->full = true;
        length = out->left;
    }
    std::memcpy(out->at, text, length);
    out->at += length;
    out->left -= length;
}

void put_text(output* out, const char* text) {
    put(out, text, std::strlen(text));
}

// Only '0' pads with zeros, any other pad gives spaces. The widths used are at most 3 and a 64-bit
// long takes at most 20 characters, so text holds the number whole and n is its true length.
void put_number(output* out, long value, int width, char pad) {
    char text[24];
    int n = pad == '0' ? std::snprintf(text, sizeof text, "%0*ld", width, value)
                       : std::snprintf(text, sizeof text, "%*ld", width, value);
    put(out, text, (size_t)n);
}

// Weeks start at first_weekday (0 Sunday, 1 Monday); days before the first such day are week 0.
// When 1 January is a Sunday, %U gives (0 + 7 - 0) / 7 = 1 and %W gives (0 + 7 - 6) / 7 = 0.
int day_of_year_week(const std::tm* t, int first_weekday) {
    return (t->tm_yday + 7 - (t->tm_wday + 7 - first_weekday) % 7) / 7;
}

bool leap(long year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// ISO 8601 week-based year and week number.
void iso_week(const std::tm* t, long* year, int* week) {
    long y = (long)t->tm_year + 1900;
    int wday = (t->tm_wday + 6) % 7;  // Monday 0
    // A week belongs to the year that holds its Thursday, whose day of the year is tm_yday - wday
    // + 3; a seventh of that plus one is this quotient.
    int w = (t->tm_yday - wday + 10) / 7;
    // The Thursday lies in the year before, so the week is counted on from that year's days.
    // Friday 1 January 2021: (0 - 4 + 10) / 7 = 0, then (0 + 366 - 4 + 10) / 7 = 53 of 2020.
    if (w < 1) {
        y--;
        int days = leap(y) ? 366 : 365;
        w = (t->tm_yday + days - wday + 10) / 7;
    } else {
        int days = leap(y) ? 366 : 365;
        // The Thursday lies past the year's end. Tuesday 31 December 2024: w is 53, and 365 - 1 +
        // 3 = 367 is not below 366, so it is week 1 of 2025.
        if (w == 53 && t->tm_yday - wday + 3 >= days) {
            w = 1;
            y++;
        }
    }
    *year = y;
    *week = w;
}

// Composite conversions call this again with simpler letters, so padding and the check for room
// stay in one place.
void convert(output* out, char c, const std::tm* t) {
    long year = (long)t->tm_year + 1900;
    int hour12 = t->tm_hour % 12 == 0 ? 12 : t->tm_hour % 12;
    switch (c) {
    // The unsigned remainder keeps the index inside the table even when the field is negative or
    // too large.
    case 'a': put(out, DAYS[(unsigned)t->tm_wday % 7], 3); break;
    case 'A': put_text(out, DAYS[(unsigned)t->tm_wday % 7]); break;
    case 'b':
    case 'h': put(out, MONTHS[(unsigned)t->tm_mon % 12], 3); break;
    case 'B': put_text(out, MONTHS[(unsigned)t->tm_mon % 12]); break;
    case 'c':
        // The day goes through 'e', padded with a space: "Sat Feb  3 04:05:06 2024".
        convert(out, 'a', t), put_text(out, " "), convert(out, 'b', t), put_text(out, " "), convert(out, 'e', t);
        put_text(out, " "), convert(out, 'T', t), put_text(out, " "), convert(out, 'Y', t);
        break;
    case 'C': put_number(out, year / 100, 2, '0'); break;
    case 'd': put_number(out, t->tm_mday, 2, '0'); break;
    case 'D': convert(out, 'm', t), put_text(out, "/"), convert(out, 'd', t), put_text(out, "/"), convert(out, 'y', t); break;
    case 'e': put_number(out, t->tm_mday, 2, ' '); break;
    case 'F': convert(out, 'Y', t), put_text(out, "-"), convert(out, 'm', t), put_text(out, "-"), convert(out, 'd', t); break;
    case 'g':
    case 'G':
    case 'V': {
        long iso_year;
        int week;
        iso_week(t, &iso_year, &week);
        if (c == 'V') {
            put_number(out, week, 2, '0');
        } else {
            put_number(out, c == 'g' ? ((iso_year % 100) + 100) % 100 : iso_year, c == 'g' ? 2 : 1, '0');
        }
        break;
    }
    case 'H': put_number(out, t->tm_hour, 2, '0'); break;
    case 'I': put_number(out, hour12, 2, '0'); break;
    case 'j': put_number(out, t->tm_yday + 1, 3, '0'); break;
    case 'm': put_number(out, t->tm_mon + 1, 2, '0'); break;
    case 'M': put_number(out, t->tm_min, 2, '0'); break;
    case 'n': put_text(out, "\n"); break;
    case 'p': put_text(out, t->tm_hour < 12 ? "AM" : "PM"); break;
    case 'r': convert(out, 'I', t), put_text(out, ":"), convert(out, 'M', t), put_text(out, ":"), convert(out, 'S', t), put_text(out, " "), convert(out, 'p', t); break;
    case 'R': convert(out, 'H', t), put_text(out, ":"), convert(out, 'M', t); break;
    case 'S': put_number(out, t->tm_sec, 2, '0'); break;
    case 't': put_text(out, "\t"); break;
    case 'T': convert(out, 'R', t), put_text(out, ":"), convert(out, 'S', t); break;
    case 'u': put_number(out, t->tm_wday == 0 ? 7 : t->tm_wday, 1, '0'); break;
    case 'U': put_number(out, day_of_year_week(t, 0), 2, '0'); break;
    case 'w': put_number(out, t->tm_wday, 1, '0'); break;
    case 'W': put_number(out, day_of_year_week(t, 1), 2, '0'); break;
    case 'x': convert(out, 'D', t); break;
    case 'X': convert(out, 'T', t); break;
    // C's remainder keeps the sign of the year, so 100 is added before the second one: year -5
    // gives 95, not -5.
    case 'y': put_number(out, ((year % 100) + 100) % 100, 2, '0'); break;
    case 'Y': put_number(out, year, 1, '0'); break;
    case 'z': put_text(out, "+0000"); break;
    case 'Z': put_text(out, "UTC"); break;
    case '%': put_text(out, "%"); break;
    default: {
        // An unknown conversion comes out as it was written. For a '%' that ends the format c is
        // NUL, and only the '%' is put.
        char unknown[2] = {'%', c};
        put(out, unknown, c ? 2 : 1);
        break;
    }
    }
}

}  // namespace

size_t web_strftime(char* s, size_t max, const char* format, const std::tm* t) {
    if (max == 0) {
        return 0;
    }
    // One byte is held back for the NUL, so "%Y" in 2024 needs max 5; with max 4 the buffer ends
    // up holding "202" and the result is 0.
    output out = {s, max - 1, false};
    for (const char* p = format; *p && !out.full; p++) {
        if (*p != '%') {
            // Both bytes of a GB2312 character are above 0x7F, so neither can be taken for a '%'.
            put(&out, p, 1);
            continue;
        }
        p++;
        while (*p == 'E' || *p == 'O') {
            p++;  // the "C" locale has no alternative forms
        }
        convert(&out, *p, t);
        // p stands on the terminating NUL here, and the loop's p++ would step past the end of the
        // format.
        if (!*p) {
            break;
        }
    }
    *out.at = '\0';
    return out.full ? 0 : (size_t)(out.at - s);
}

#ifdef __EMSCRIPTEN__
// Takes the place of emscripten's JavaScript one: a definition here wins over its library's.
extern "C" size_t strftime(char* s, size_t max, const char* format, const struct tm* t) {
    return web_strftime(s, max, format, t);
}
#endif

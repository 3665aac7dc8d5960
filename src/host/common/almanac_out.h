// The almanac outside the picture: one Gregorian year as UTF-8 text, and a span of years as an
// iCalendar file of the solar terms and festivals. Both programs' command lines share them.
#pragma once
#include <cstdio>
#include <string>

constexpr int ALMANAC_OUT_FIRST = 1901;
constexpr int ALMANAC_OUT_LAST = 2200;

// "YEAR" or "FROM-TO", each 1901 to 2200, FROM not after TO; false with why (a phrase after the
// quoted argument) otherwise.
bool almanac_years(const char* text, bool range, int* from, int* to, std::string* why);

// The text of year 1901-2200: its lunar years with stem, branch, animal and first day, the 24
// solar terms to the minute in Beijing time, the festivals and the lunar months' first days.
std::string almanac_text(int year);

// The iCalendar 2.0 file of years from to to: each term and festival an all-day event.
std::string almanac_ics(int from, int to);

// Appends one iCalendar content line to out, folded so that no line is longer than 75 octets (a
// continuation's leading space included) and never inside a UTF-8 sequence, each ended by CRLF.
void ics_line(std::string* out, const std::string& line);

// The two command-line actions, each turning the almanac mode on first: --almanac-text YEAR to
// out, --export-ics RANGE FILE (FILE "-": standard output). Status 0, 2 for a wrong argument, 1
// when the output could not be written; the reason, one line under program's name, to errors.
int almanac_text_command(const char* program, const char* year, FILE* out, FILE* errors);
int export_ics_command(const char* program, const char* range, const char* path, FILE* errors);

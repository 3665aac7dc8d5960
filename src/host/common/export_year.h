// Printable year pages: the calendar view of one year as a PNG, drawn by the program itself on the
// headless host.
#pragma once
#include <cstdio>

constexpr int EXPORT_FIRST_YEAR = 1;
constexpr int EXPORT_LAST_YEAR = 9999;

// Runs the program on the headless host with its clock in year, switches to the calendar view and
// writes what it shows right after its first drawing to path, each pixel a scale x scale block (1
// to 8); path "-" is standard output (write_shot_png says how other names are written). Returns 0
// when the page was written, 2 for a year or scale out of range, 1 when the file could not be
// written; the reason goes to errors. Each call starts the program from its power-on, so it may be
// called again in one process.
int export_year_page(int year, int scale, const char* path, FILE* errors);

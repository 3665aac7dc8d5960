// One year's calendar page as a PNG: what the calendar view shows for that year right after its
// first drawing, each screen pixel a scale x scale block.
#pragma once
#include <cstdio>

// year 1 to 9999, scale 1 to 16. Returns the exit status for the command that asked: 0 when the
// file was written, 1 (with a message on errors) when it was not, 2 for a year or scale out of
// range.
int export_year_page(int year, int scale, const char* path, FILE* errors);

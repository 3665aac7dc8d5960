// The C library's strftime in the "C" locale, byte for byte, for the page's build (whose own
// strftime takes the format for UTF-8). Plain code, so the tests compare it with the native one.
#pragma once
#include <cstddef>
#include <ctime>

size_t web_strftime(char* s, size_t max, const char* format, const std::tm* t);

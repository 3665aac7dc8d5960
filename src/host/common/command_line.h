// What both programs' command lines share: numbers, arguments as messages show them, the words for
// what getopt_long refused, help and version on standard output, and the lines that say what was
// wrong.
#pragma once
#include <getopt.h>

#include <string>
#include <string_view>

// Digits only (no sign, no blanks), at most 9 of them, within [low, high].
bool command_number(const char* text, long low, long high, long* value);

// An argument or a script's word as a message shows it: in single quotes, with every byte that is
// not printable ASCII (one that could garble a terminal) as \xHH, and only its first 40
// characters of that when it is longer.
std::string command_quoted(std::string_view text);

// What getopt_long refused, from what it returned (code ':' or '?', with opterr 0 and an
// optstring starting with ':') and the options it was given: a value missing, a value given to an
// option that takes none, an unknown or an ambiguous option.
std::string command_refusal(int code, char** argv, const option* options);

// "PROGRAM VERSION" and a newline.
std::string command_version(const char* program);

// Writes text to standard output. 0, or 1 with a line on standard error when it could not be
// written (a full disk, a closed pipe): help that was lost is not a success.
int command_print(const char* program, const char* text);

// "PROGRAM: what" on standard error; with hint, GNU's pointer to --help after it. Returns 2, the
// status of a wrong command line.
int command_wrong(const char* program, const std::string& what, bool hint);

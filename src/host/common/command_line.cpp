#include "host/common/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef ORV_VERSION
#define ORV_VERSION "unknown"
#endif

namespace {

constexpr size_t QUOTED_MAX = 40;

const char* option_named(const option* options, int code) {
    for (const option* entry = options; entry->name; entry++) {
        if (entry->val == code && !entry->flag) {
            return entry->name;
        }
    }
    return nullptr;
}

}  // namespace

bool command_number(const char* text, long low, long high, long* value) {
    size_t length = std::strlen(text);
    if (length == 0 || length > 9 || std::strspn(text, "0123456789") != length) {
        return false;
    }
    long v = std::strtol(text, nullptr, 10);
    if (v < low || v > high) {
        return false;
    }
    *value = v;
    return true;
}

std::string command_quoted(std::string_view text) {
    std::string out = "'";
    for (unsigned char c : text) {
        char piece[8] = {(char)c, '\0'};
        if (c < 0x20 || c > 0x7E) {
            std::snprintf(piece, sizeof piece, "\\x%02X", c);
        }
        if (out.size() - 1 + std::strlen(piece) > QUOTED_MAX) {
            return out + "...'";
        }
        out += piece;
    }
    return out + "'";
}

std::string command_refusal(int code, char** argv, const option* options) {
    // optopt: the code of an option that needs a value or was given one it does not take
    // ("--mute=1"), the letter of an unknown short option, 0 for an unknown long one. Within a
    // cluster of short options optind has not moved on yet, so argv says nothing about them.
    const char* name = optopt ? option_named(options, optopt) : nullptr;
    const char* word = argv[optind - 1];
    if (code == ':') {
        bool long_word = name && std::strncmp(word, "--", 2) == 0;
        return (long_word ? "--" + std::string(name) : "-" + std::string(1, (char)optopt)) + " needs a value";
    }
    if (name) {
        return "--" + std::string(name) + " takes no value";
    }
    if (optopt) {
        return "unknown option " + command_quoted("-" + std::string(1, (char)optopt));
    }
    std::string given(word + 2, std::strcspn(word + 2, "="));
    int matches = 0;
    for (const option* entry = options; entry->name; entry++) {
        matches += std::strncmp(entry->name, given.c_str(), given.size()) == 0;
    }
    return (matches > 1 ? "ambiguous option " : "unknown option ") + command_quoted(word);
}

std::string command_version(const char* program) {
    return std::string(program) + " " ORV_VERSION "\n";
}

int command_print(const char* program, const char* text) {
    errno = 0;
    if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program,
                     std::strerror(errno ? errno : EIO));
        return 1;
    }
    return 0;
}

int command_wrong(const char* program, const std::string& what, bool hint) {
    std::fprintf(stderr, "%s: %s\n", program, what.c_str());
    if (hint) {
        std::fprintf(stderr, "Try '%s --help' for more information.\n", program);
    }
    return 2;
}

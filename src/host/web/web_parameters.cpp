#include "host/web/web_parameters.h"

#include <string_view>

#include "host/common/command_line.h"
#include "host/common/window_command.h"

namespace {

constexpr size_t NAMED_MAX = 40;  // characters of a name or value the line shows
constexpr size_t LINES_MAX = 3;   // wrong parameters the line names; the rest are counted

int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// '+' as a space and %HH as its byte. False at the first '%' that has no two hex digits after
// it, with what stands there in *bad.
bool form_decode(std::string_view text, std::string* out, std::string* bad) {
    out->clear();
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == '+') {
            *out += ' ';
        } else if (c != '%') {
            *out += c;
        } else if (i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
            *out += (char)(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            i += 2;
        } else {
            *bad = std::string(text.substr(i, 3));
            return false;
        }
    }
    return true;
}

// The length of the UTF-8 sequence at text[i], or 0 when it is not one (a stray continuation
// byte, one cut short, an overlong form, a surrogate, past U+10FFFF).
size_t utf8_length(std::string_view text, size_t i) {
    unsigned char c = (unsigned char)text[i];
    if (c < 0x80) {
        return 1;
    }
    size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > text.size()) {
        return 0;
    }
    for (size_t k = 1; k < n; k++) {
        if (((unsigned char)text[i + k] & 0xC0) != 0x80) {
            return 0;
        }
    }
    unsigned char second = (unsigned char)text[i + 1];
    if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) || (c == 0xF0 && second < 0x90) ||
        (c == 0xF4 && second > 0x8F)) {
        return 0;
    }
    return n;
}

bool is_utf8(std::string_view text) {
    for (size_t i = 0, n = 0; i < text.size(); i += n) {
        n = utf8_length(text, i);
        if (n == 0) {
            return false;
        }
    }
    return true;
}

// A name or value as the page's line shows it: in single quotes, in UTF-8, every control
// character and every byte that is not UTF-8 as its %HH, and only its first NAMED_MAX characters
// when it is longer.
std::string page_quoted(std::string_view text) {
    std::string out = "'";
    size_t shown = 0;
    for (size_t i = 0, n = 0; i < text.size(); i += n, shown++) {
        if (shown == NAMED_MAX) {
            return out + "...'";
        }
        n = utf8_length(text, i);
        unsigned char c = (unsigned char)text[i];
        if (n == 0 || c < 0x20 || c == 0x7F) {
            out += '%';
            out += "0123456789ABCDEF"[c >> 4];
            out += "0123456789ABCDEF"[c & 15];
            n = 1;
        } else {
            out.append(text.substr(i, n));
        }
    }
    return out + "'";
}

// One parameter, decoded, given to the window program's parser as its option: "" when it was
// right, else what was wrong with it.
std::string read_one(const std::string& name, const std::string& value, bool has_value, web_parameters* p) {
    if (name == "awake") {
        // The page's own: whether it keeps the screen on while the clock shows. No option of
        // the window's, so read here.
        if (!has_value) {
            return "parameter awake needs a value, on or off";
        }
        if (value != "on" && value != "off") {
            return "parameter awake: " + page_quoted(value) + " is not on or off";
        }
        p->awake = value == "on";
        return "";
    }
    std::string option;
    if (name == "almanac") {
        option = "--almanac";
    } else if (name == "daylight") {
        option = "--daylight";
    } else if (name == "mute") {
        option = "--mute";
    } else if (name == "quiet") {
        option = "--quiet-hours";
    } else {
        return "unknown parameter " + page_quoted(name) + " (almanac, daylight, mute, quiet=HH-HH, awake=off)";
    }
    std::string word = option, argument = value;
    bool separate = name == "quiet";
    if (!separate && has_value) {
        word += "=" + argument;  // "takes no value"
    }
    char program[] = "orvantilex";
    char* argv[4] = {program, &word[0], separate && has_value ? &argument[0] : nullptr, nullptr};
    int argc = separate && has_value ? 3 : 2;
    window_command command = parse_window_command(argc, argv, nullptr);
    if (command.action == window_action::error) {
        std::string why = command.error;
        if (why.compare(0, option.size(), option) == 0) {
            why = why.substr(option.size());
        }
        // The parser quotes for a terminal (\xHH); the page shows the value as it was written.
        std::string terminal = command_quoted(value), page = page_quoted(value);
        size_t at = has_value ? why.find(terminal) : std::string::npos;
        if (at != std::string::npos) {
            why.replace(at, terminal.size(), page);
        }
        return "parameter " + name + why;
    }
    if (name == "almanac") {
        p->almanac = true;
    } else if (name == "daylight") {
        p->daylight = true;
    } else if (name == "mute") {
        p->muted = true;
    } else {
        p->quiet_from = command.options.quiet_from;
        p->quiet_to = command.options.quiet_to;
    }
    return "";
}

}  // namespace

web_parameters read_web_parameters(const std::string& query) {
    if (query.size() > WEB_QUERY_MAX_BYTES) {
        return refuse_web_query(query.size());
    }
    web_parameters p;
    size_t wrong = 0;
    auto say = [&p, &wrong](const std::string& what) {
        if (wrong++ < LINES_MAX) {
            p.said += (p.said.empty() ? "" : "; ") + what;
        }
    };
    std::string_view rest = query;
    while (!rest.empty()) {
        size_t end = rest.find('&');
        std::string_view part = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (part.empty()) {
            continue;  // "?a&&b", a trailing '&': nothing, as forms have it
        }
        size_t equals = part.find('=');
        bool has_value = equals != std::string_view::npos;
        std::string name, value, bad;
        std::string_view raw_name = part.substr(0, equals);
        std::string_view raw_value = has_value ? part.substr(equals + 1) : std::string_view();
        if (!form_decode(raw_name, &name, &bad) || !form_decode(raw_value, &value, &bad)) {
            say("parameter " + page_quoted(part) + ": " + page_quoted(bad) +
                " is not a percent escape (% and two hex digits)");
        } else if (!is_utf8(name) || !is_utf8(value)) {
            std::string decoded = has_value ? name + "=" + value : name;
            say("parameter " + page_quoted(decoded) + " is not UTF-8 text once decoded");
        } else if (name.find('\0') != std::string::npos || value.find('\0') != std::string::npos) {
            // The parser reads C strings: "22-7%00x" must not pass as 22-7.
            std::string decoded = has_value ? name + "=" + value : name;
            say("parameter " + page_quoted(decoded) + " holds a NUL byte");
        } else {
            std::string why = read_one(name, value, has_value, &p);
            if (!why.empty()) {
                say(why);
            }
        }
    }
    if (wrong > LINES_MAX) {
        p.said += "; and " + std::to_string(wrong - LINES_MAX) + " more parameters wrong";
    }
    return p;
}

web_parameters refuse_web_query(size_t bytes) {
    web_parameters p;
    p.said = "the address's parameters are " + std::to_string(bytes) + " bytes, more than the " +
             std::to_string(WEB_QUERY_MAX_BYTES) + " the page reads: none of them is used";
    return p;
}

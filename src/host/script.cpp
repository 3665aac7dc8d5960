// The script language of the headless host: one command a line, turned into timed actions.
#include "host/script.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/bios_keys.h"

namespace {

constexpr int64_t CLICK_MS = 50;

// Space counts as printable here, so callers that cannot take one, such as key_action, exclude it
// themselves.
bool printable(char c) {
    return c >= 0x20 && c <= 0x7E;
}

bool blank(char c) {
    return c == ' ' || c == '\t';
}

bool same_name(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) {
        return false;
    }
    for (size_t i = 0; i < n; i++) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = (char)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = (char)(y - 'A' + 'a');
        if (x != y) {
            return false;
        }
    }
    return true;
}

// Shown in messages: the token as it is, with bytes that would garble a terminal escaped.
std::string quoted(const std::string& token) {
    std::string out = "'";
    for (unsigned char c : token) {
        if (printable((char)c)) {
            out += (char)c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out + "'";
}

// Exactly count decimal digits from s[at].
bool digits(const std::string& s, size_t at, size_t count, int* value) {
    if (at + count > s.size()) {
        return false;
    }
    int v = 0;
    for (size_t i = at; i < at + count; i++) {
        if (s[i] < '0' || s[i] > '9') {
            return false;
        }
        v = v * 10 + (s[i] - '0');
    }
    *value = v;
    return true;
}

bool whole_number(const std::string& s, long* value) {
    size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
    if (i == s.size() || s.size() - i > 9) {
        return false;
    }
    long v = 0;
    for (; i < s.size(); i++) {
        if (s[i] < '0' || s[i] > '9') {
            return false;
        }
        v = v * 10 + (s[i] - '0');
    }
    *value = s[0] == '-' ? -v : v;
    return true;
}

struct parser {
    script_timeline timeline;
    int64_t script_ms = 0;
    bool any_command = false;
    std::string reason;

    bool fail(const std::string& why) {
        reason = why;
        return false;
    }

    void add(script_action action) {
        action.at_ms = script_ms;
        timeline.actions.push_back(action);
    }

    bool count_arguments(const std::string& command, const std::vector<std::string>& args, size_t wanted,
                         const char* what) {
        if (args.size() < wanted) {
            return fail(command + ": missing " + what);
        }
        if (args.size() > wanted) {
            return fail(command + ": unexpected argument " + quoted(args[wanted]));
        }
        return true;
    }

    // clock and setclock: a local date and time, YYYY-MM-DD HH:MM:SS[.hh].
    bool date_time(const std::string& command, const std::vector<std::string>& args, host_clock_reading* reading) {
        if (!count_arguments(command, args, 2, "date and time (YYYY-MM-DD HH:MM:SS[.hh])")) {
            return false;
        }
        const std::string& date = args[0];
        const std::string& time = args[1];
        int year, month, day, hour, minute, second, hundredths = 0;
        if (date.size() != 10 || !digits(date, 0, 4, &year) || date[4] != '-' || !digits(date, 5, 2, &month) ||
            date[7] != '-' || !digits(date, 8, 2, &day)) {
            return fail(command + ": " + quoted(date) + " is not a date YYYY-MM-DD");
        }
        if (year < 1) {
            return fail(command + ": year " + date.substr(0, 4) + " is out of range (0001 to 9999)");
        }
        if (!civil_date_valid(year, month, day)) {
            return fail(command + ": no such date " + date);
        }
        if ((time.size() != 8 && time.size() != 11) || !digits(time, 0, 2, &hour) || time[2] != ':' ||
            !digits(time, 3, 2, &minute) || time[5] != ':' || !digits(time, 6, 2, &second) ||
            (time.size() == 11 && (time[8] != '.' || !digits(time, 9, 2, &hundredths)))) {
            return fail(command + ": " + quoted(time) + " is not a time HH:MM:SS or HH:MM:SS.hh");
        }
        if (hour > 23 || minute > 59 || second > 59) {
            return fail(command + ": no such time " + time);
        }
        *reading = host_clock_reading{year, (uint8_t)month, (uint8_t)day, (uint8_t)hour,
                                      (uint8_t)minute, (uint8_t)second, (uint8_t)hundredths};
        return true;
    }

    bool wait(const std::vector<std::string>& args) {
        if (!count_arguments("wait", args, 1, "number of seconds")) {
            return false;
        }
        const std::string& s = args[0];
        if (!s.empty() && s[0] == '-') {
            return fail("wait: negative time " + quoted(s));
        }
        size_t dot = s.find('.');
        std::string whole = s.substr(0, dot);
        std::string fraction = dot == std::string::npos ? "" : s.substr(dot + 1);
        bool shape = !(whole.empty() && fraction.empty()) && !(dot != std::string::npos && fraction.empty());
        for (char c : whole + fraction) {
            shape = shape && c >= '0' && c <= '9';
        }
        if (!shape) {
            return fail("wait: " + quoted(s) + " is not a number of seconds");
        }
        if (fraction.size() > 3) {
            return fail("wait: " + quoted(s) + " is finer than a millisecond");
        }
        size_t lead = whole.find_first_not_of('0');
        whole = lead == std::string::npos ? "0" : whole.substr(lead);
        long seconds = 0;
        if (whole.size() > 7 || !whole_number(whole, &seconds) || seconds > SCRIPT_MAX_WAIT_SECONDS) {
            return fail("wait: " + s + " seconds is too long (at most " + std::to_string(SCRIPT_MAX_WAIT_SECONDS) +
                        ")");
        }
        long ms = 0;
        for (size_t i = 0; i < 3; i++) {
            ms = ms * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
        }
        if (seconds == SCRIPT_MAX_WAIT_SECONDS && ms > 0) {
            return fail("wait: " + s + " seconds is too long (at most " + std::to_string(SCRIPT_MAX_WAIT_SECONDS) +
                        ")");
        }
        script_ms += (int64_t)seconds * 1000 + ms;
        return true;
    }

    bool key_action(const std::string& command, const std::string& name, script_action* action) {
        action->kind = script_action_kind::key;
        if (name.size() == 1 && printable(name[0]) && name[0] != ' ') {
            action->ascii = (uint8_t)name[0];
            action->scan = 0;
            return true;
        }
        for (const bios_key& key : BIOS_KEYS) {
            if (same_name(name, key.name)) {
                action->ascii = key.ascii;
                action->scan = key.scan;
                return true;
            }
        }
        return fail(command + ": unknown key " + quoted(name));
    }

    bool position(const std::string& command, const std::string& xs, const std::string& ys, script_action* action) {
        long x, y;
        if (!whole_number(xs, &x)) {
            return fail(command + ": x " + quoted(xs) + " is not a whole number");
        }
        if (!whole_number(ys, &y)) {
            return fail(command + ": y " + quoted(ys) + " is not a whole number");
        }
        if (x < 0 || x > 639) {
            return fail(command + ": x " + xs + " is off the screen (0 to 639)");
        }
        if (y < 0 || y > 479) {
            return fail(command + ": y " + ys + " is off the screen (0 to 479)");
        }
        action->kind = script_action_kind::mouse_move;
        action->x = (int16_t)x;
        action->y = (int16_t)y;
        return true;
    }

    bool button(const std::string& command, const std::string& name, uint16_t* bit) {
        if (same_name(name, "left")) {
            *bit = 1;
        } else if (same_name(name, "right")) {
            *bit = 2;
        } else {
            return fail(command + ": unknown button " + quoted(name) + " (left or right)");
        }
        return true;
    }

    bool command(const std::string& name, const std::string& rest, const std::vector<std::string>& args, int line) {
        script_action action;
        action.line = line;
        bool first = !any_command;
        any_command = true;
        if (name == "clock") {
            return first ? date_time(name, args, &timeline.start) : fail("clock must come before every other command");
        }
        if (name == "setclock") {
            action.kind = script_action_kind::set_clock;
            if (!date_time(name, args, &action.clock)) {
                return false;
            }
            add(action);
            return true;
        }
        if (name == "wait") {
            return wait(args);
        }
        if (name == "key") {
            if (!count_arguments(name, args, 1, "key name") || !key_action(name, args[0], &action)) {
                return false;
            }
            add(action);
            return true;
        }
        if (name == "type") {
            if (rest.empty()) {
                return fail("type: missing text");
            }
            for (size_t i = 0; i < rest.size(); i++) {
                if (!printable(rest[i])) {
                    return fail("type: character " + std::to_string(i + 1) + " is not printable ASCII");
                }
            }
            action.kind = script_action_kind::key;
            for (char c : rest) {
                action.ascii = (uint8_t)c;
                action.scan = c == ' ' ? SCAN_SPACE : 0;
                add(action);
            }
            return true;
        }
        if (name == "mouse") {
            if (!count_arguments(name, args, 2, "X and Y") || !position(name, args[0], args[1], &action)) {
                return false;
            }
            add(action);
            return true;
        }
        if (name == "press" || name == "release") {
            if (!count_arguments(name, args, 1, "button (left or right)") || !button(name, args[0], &action.button)) {
                return false;
            }
            action.kind = name == "press" ? script_action_kind::button_down : script_action_kind::button_up;
            add(action);
            return true;
        }
        if (name == "click") {
            if (args.empty()) {
                return fail("click: missing button (left or right)");
            }
            if (args.size() == 2) {
                return fail("click: give both X and Y, or neither");
            }
            if (args.size() > 3) {
                return fail("click: unexpected argument " + quoted(args[3]));
            }
            uint16_t bit;
            if (!button(name, args[0], &bit)) {
                return false;
            }
            if (args.size() == 3) {
                if (!position(name, args[1], args[2], &action)) {
                    return false;
                }
                add(action);
            }
            action.button = bit;
            action.kind = script_action_kind::button_down;
            add(action);
            script_ms += CLICK_MS;
            action.kind = script_action_kind::button_up;
            add(action);
            return true;
        }
        if (name == "shot") {
            if (!count_arguments(name, args, 1, "file name")) {
                return false;
            }
            action.kind = script_action_kind::shot;
            action.file = args[0];
            add(action);
            return true;
        }
        return fail("unknown command " + quoted(name));
    }
};

}  // namespace

script_parse_result parse_script(const char* text, size_t size) {
    parser p;
    script_parse_result result;
    size_t at = 0;
    int line_number = 0;
    while (at < size) {
        size_t end = at;
        while (end < size && text[end] != '\n') {
            end++;
        }
        std::string line(text + at, end - at);
        at = end + 1;
        line_number++;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        size_t first = 0;
        while (first < line.size() && blank(line[first])) {
            first++;
        }
        if (first == line.size() || line[first] == '#') {
            continue;
        }
        size_t name_end = first;
        while (name_end < line.size() && !blank(line[name_end])) {
            name_end++;
        }
        std::string name = line.substr(first, name_end - first);
        // type takes the rest after one space as it stands; the others take words.
        std::string rest = name_end < line.size() && line[name_end] == ' ' ? line.substr(name_end + 1) : "";
        std::vector<std::string> args;
        for (size_t i = name_end; i < line.size();) {
            while (i < line.size() && blank(line[i])) {
                i++;
            }
            size_t word = i;
            while (i < line.size() && !blank(line[i])) {
                i++;
            }
            if (i > word) {
                args.push_back(line.substr(word, i - word));
            }
        }
        if (!p.command(name, rest, args, line_number)) {
            result.error = "line " + std::to_string(line_number) + ": " + p.reason;
            return result;
        }
    }
    p.timeline.end_ms = p.script_ms;
    result.ok = true;
    result.timeline = std::move(p.timeline);
    return result;
}

static bool read_all(FILE* file, std::string* text) {
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text->append(buffer, n);
    }
    return !std::ferror(file);
}

int script_main(int argc, char** argv, void (*program)()) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvantilex-script SCRIPT   (a script file, or - for standard input)\n");
        return 2;
    }
    const char* path = argv[1];
    std::string text;
    bool from_stdin = std::strcmp(path, "-") == 0;
    FILE* file = from_stdin ? stdin : std::fopen(path, "rb");
    bool read = file && read_all(file, &text);
    int saved_errno = errno;
    if (file && !from_stdin) {
        std::fclose(file);
    }
    if (!read) {
        std::fprintf(stderr, "orvantilex-script: cannot read script '%s': %s\n", from_stdin ? "(standard input)" : path,
                     std::strerror(saved_errno));
        return 2;
    }
    script_parse_result parsed = parse_script(text.data(), text.size());
    if (!parsed.ok) {
        std::fprintf(stderr, "%s\n", parsed.error.c_str());
        return 2;
    }
    return headless_run(parsed.timeline, program, stdout, stderr);
}

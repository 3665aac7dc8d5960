// The script language of the headless host: one command a line, turned into timed actions.
#include "host/headless/script.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "host/common/command_line.h"
#include "platform/bios_keys.h"

namespace {

using text = std::string_view;

constexpr int64_t CLICK_MS = 50;
// No command takes more words than this; a longer line is not split further.
constexpr size_t MAX_WORDS = 5;

bool printable(char c) {
    return c >= 0x20 && c <= 0x7E;
}

bool blank(char c) {
    return c == ' ' || c == '\t';
}

bool same_name(text a, const char* b) {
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

std::string str(text t) {
    return std::string(t.data(), t.size());
}

// Shown in messages, as the command lines show their words.
std::string quoted(text token) {
    return command_quoted(token);
}

// Exactly count decimal digits from s[at].
bool digits(text s, size_t at, size_t count, int* value) {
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

bool whole_number(text s, long* value) {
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

// The words after the command's name: the first MAX_WORDS of them, and whether there are more.
struct words {
    text word[MAX_WORDS];
    size_t count = 0;

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    text operator[](size_t i) const { return word[i]; }
};

struct parser {
    script_timeline timeline;
    int64_t script_ms = 0;
    bool any_command = false;
    int line_number = 0;
    uint64_t bytes = 0;
    std::string error;

    bool fail(const std::string& why) {
        error = "line " + std::to_string(line_number) + ": " + why;
        return false;
    }

    // Room for count more actions, and for text_bytes more bytes of text (with their NULs).
    bool room(const std::string& command, size_t count, size_t text_bytes = 0) {
        if (timeline.actions.size() + count > SCRIPT_MAX_ACTIONS) {
            return fail(command + ": the script has more than " + std::to_string(SCRIPT_MAX_ACTIONS) + " actions");
        }
        if (text_bytes > SCRIPT_MAX_TEXT_BYTES || timeline.actions.text_bytes() + text_bytes > SCRIPT_MAX_TEXT_BYTES) {
            return fail(command + ": the script's typed texts and file names pass " +
                        std::to_string(SCRIPT_MAX_TEXT_BYTES >> 20) + " MiB");
        }
        return true;
    }

    bool add(const std::string& command, script_action action) {
        if (!room(command, 1)) {
            return false;
        }
        action.at_ms = script_ms;
        timeline.actions.push_back(action);
        return true;
    }

    bool count_arguments(const std::string& command, const words& args, size_t wanted, const char* what) {
        if (args.size() < wanted) {
            return fail(command + ": missing " + what);
        }
        if (args.size() > wanted) {
            return fail(command + ": unexpected argument " + quoted(args[wanted]));
        }
        return true;
    }

    // clock and setclock: a local date and time, YYYY-MM-DD HH:MM:SS[.hh].
    bool date_time(const std::string& command, const words& args, host_clock_reading* reading) {
        if (!count_arguments(command, args, 2, "date and time (YYYY-MM-DD HH:MM:SS[.hh])")) {
            return false;
        }
        text date = args[0];
        text time = args[1];
        int year, month, day, hour, minute, second, hundredths = 0;
        if (date.size() != 10 || !digits(date, 0, 4, &year) || date[4] != '-' || !digits(date, 5, 2, &month) ||
            date[7] != '-' || !digits(date, 8, 2, &day)) {
            return fail(command + ": " + quoted(date) + " is not a date YYYY-MM-DD");
        }
        if (year < 1) {
            return fail(command + ": year " + str(date.substr(0, 4)) + " is out of range (0001 to 9999)");
        }
        if (!civil_date_valid(year, month, day)) {
            return fail(command + ": no such date " + str(date));
        }
        if ((time.size() != 8 && time.size() != 11) || !digits(time, 0, 2, &hour) || time[2] != ':' ||
            !digits(time, 3, 2, &minute) || time[5] != ':' || !digits(time, 6, 2, &second) ||
            (time.size() == 11 && (time[8] != '.' || !digits(time, 9, 2, &hundredths)))) {
            return fail(command + ": " + quoted(time) + " is not a time HH:MM:SS or HH:MM:SS.hh");
        }
        if (hour > 23 || minute > 59 || second > 59) {
            return fail(command + ": no such time " + str(time));
        }
        *reading = host_clock_reading{year, (uint8_t)month, (uint8_t)day, (uint8_t)hour,
                                      (uint8_t)minute, (uint8_t)second, (uint8_t)hundredths};
        return true;
    }

    bool wait(const words& args) {
        if (!count_arguments("wait", args, 1, "number of seconds")) {
            return false;
        }
        text s = args[0];
        if (!s.empty() && s[0] == '-') {
            return fail("wait: negative time " + quoted(s));
        }
        size_t dot = s.find('.');
        text whole = s.substr(0, dot);
        text fraction = dot == text::npos ? text() : s.substr(dot + 1);
        bool shape = !(whole.empty() && fraction.empty()) && !(dot != text::npos && fraction.empty());
        for (text part : {whole, fraction}) {
            for (char c : part) {
                shape = shape && c >= '0' && c <= '9';
            }
        }
        if (!shape) {
            return fail("wait: " + quoted(s) + " is not a number of seconds");
        }
        if (fraction.size() > 3) {
            return fail("wait: " + quoted(s) + " is finer than a millisecond");
        }
        const std::string too_long =
            "wait: " + quoted(s) + " seconds is too long (at most " + std::to_string(SCRIPT_MAX_WAIT_SECONDS) + ")";
        size_t lead = whole.find_first_not_of('0');
        whole = lead == text::npos ? text("0") : whole.substr(lead);
        long seconds = 0;
        if (whole.size() > 7 || !whole_number(whole, &seconds) || seconds > SCRIPT_MAX_WAIT_SECONDS) {
            return fail(too_long);
        }
        long ms = 0;
        for (size_t i = 0; i < 3; i++) {
            ms = ms * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
        }
        if (seconds == SCRIPT_MAX_WAIT_SECONDS && ms > 0) {
            return fail(too_long);
        }
        script_ms += (int64_t)seconds * 1000 + ms;
        return true;
    }

    bool key_action(const std::string& command, text name, script_action* action) {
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

    bool position(const std::string& command, text xs, text ys, script_action* action) {
        long x, y;
        if (!whole_number(xs, &x)) {
            return fail(command + ": x " + quoted(xs) + " is not a whole number");
        }
        if (!whole_number(ys, &y)) {
            return fail(command + ": y " + quoted(ys) + " is not a whole number");
        }
        if (x < 0 || x > 639) {
            return fail(command + ": x " + str(xs) + " is off the screen (0 to 639)");
        }
        if (y < 0 || y > 479) {
            return fail(command + ": y " + str(ys) + " is off the screen (0 to 479)");
        }
        action->kind = script_action_kind::mouse_move;
        action->x = (int16_t)x;
        action->y = (int16_t)y;
        return true;
    }

    bool button(const std::string& command, text name, uint16_t* bit) {
        if (same_name(name, "left")) {
            *bit = 1;
        } else if (same_name(name, "right")) {
            *bit = 2;
        } else {
            return fail(command + ": unknown button " + quoted(name) + " (left or right)");
        }
        return true;
    }

    // type: the rest of the line after one space, as it stands; one action that becomes its keys
    // when it is applied.
    bool type(text rest) {
        if (rest.empty()) {
            return fail("type: missing text");
        }
        for (size_t i = 0; i < rest.size(); i++) {
            if (!printable(rest[i])) {
                return fail("type: character " + std::to_string(i + 1) + " is not printable ASCII");
            }
        }
        if (!room("type", 1, rest.size() + 1)) {
            return false;
        }
        timeline.actions.push_type(script_ms, line_number, rest.data(), rest.size());
        return true;
    }

    // shot: the rest of the line, without the blanks around it, is the file name.
    bool shot(text rest) {
        while (!rest.empty() && blank(rest.front())) {
            rest.remove_prefix(1);
        }
        while (!rest.empty() && blank(rest.back())) {
            rest.remove_suffix(1);
        }
        if (rest.empty()) {
            return fail("shot: missing file name");
        }
        for (size_t i = 0; i < rest.size(); i++) {
            unsigned char c = (unsigned char)rest[i];
            if (c < 0x20 || c == 0x7F) {
                return fail("shot: the file name " + quoted(rest) + " holds a control character (byte " +
                            std::to_string(i + 1) + ")");
            }
        }
        if (rest.size() > SCRIPT_MAX_FILE_NAME_BYTES) {
            return fail("shot: the file name " + quoted(rest) + " is longer than " +
                        std::to_string(SCRIPT_MAX_FILE_NAME_BYTES) + " bytes");
        }
        if (!room("shot", 1, rest.size() + 1)) {
            return false;
        }
        timeline.actions.push_shot(script_ms, line_number, rest.data(), rest.size());
        return true;
    }

    // One command line as the handlers of COMMANDS take it.
    struct call {
        const std::string& name;
        text after_name;  // the line after the name, as it stands
        text rest;        // the line after the one space that follows the name
        const words& args;
        bool first;  // no command came before
    };

    script_action action_here() const {
        script_action action;
        action.line = line_number;
        return action;
    }

    bool clock_command(const call& c) {
        return c.first ? date_time(c.name, c.args, &timeline.start) : fail("clock must come before every other command");
    }

    bool wait_command(const call& c) { return wait(c.args); }

    bool type_command(const call& c) { return type(c.rest); }

    bool shot_command(const call& c) { return shot(c.after_name); }

    bool setclock_command(const call& c) {
        script_action action = action_here();
        action.kind = script_action_kind::set_clock;
        return date_time(c.name, c.args, &action.clock) && add(c.name, action);
    }

    bool key_command(const call& c) {
        script_action action = action_here();
        return count_arguments(c.name, c.args, 1, "key name") && key_action(c.name, c.args[0], &action) &&
               add(c.name, action);
    }

    bool mouse_command(const call& c) {
        script_action action = action_here();
        return count_arguments(c.name, c.args, 2, "X and Y") && position(c.name, c.args[0], c.args[1], &action) &&
               add(c.name, action);
    }

    // press and release
    bool button_command(const call& c) {
        script_action action = action_here();
        if (!count_arguments(c.name, c.args, 1, "button (left or right)") || !button(c.name, c.args[0], &action.button)) {
            return false;
        }
        action.kind = c.name == "press" ? script_action_kind::button_down : script_action_kind::button_up;
        return add(c.name, action);
    }

    bool click_command(const call& c) {
        script_action action = action_here();
        if (c.args.empty()) {
            return fail("click: missing button (left or right)");
        }
        if (c.args.size() == 2) {
            return fail("click: give both X and Y, or neither");
        }
        if (c.args.size() > 3) {
            return fail("click: unexpected argument " + quoted(c.args[3]));
        }
        uint16_t bit = 0;
        if (!button(c.name, c.args[0], &bit)) {
            return false;
        }
        if (c.args.size() == 3) {
            if (!position(c.name, c.args[1], c.args[2], &action)) {
                return false;
            }
            if (!add(c.name, action)) {
                return false;
            }
        }
        action.button = bit;
        action.kind = script_action_kind::button_down;
        if (!add(c.name, action)) {
            return false;
        }
        script_ms += CLICK_MS;
        action.kind = script_action_kind::button_up;
        return add(c.name, action);
    }

    struct command_entry {
        const char* name;
        bool (parser::*run)(const call&);
    };
    static const command_entry COMMANDS[];

    bool command(const std::string& name, text after_name, text rest, const words& args);

    // One line without its line end; false (with error set) when the script is refused there.
    bool line(text line) {
        line_number++;
        bytes += line.size() + 1;
        if (bytes > SCRIPT_MAX_BYTES + 1) {  // the last line may lack its line end
            return fail("the script is longer than " + std::to_string(SCRIPT_MAX_BYTES >> 20) + " MiB");
        }
        if (line.size() > SCRIPT_MAX_LINE_BYTES) {
            return fail("the line is longer than " + std::to_string(SCRIPT_MAX_LINE_BYTES >> 20) + " MiB");
        }
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        size_t first = 0;
        while (first < line.size() && blank(line[first])) {
            first++;
        }
        if (first == line.size() || line[first] == '#') {
            return true;
        }
        size_t name_end = first;
        while (name_end < line.size() && !blank(line[name_end])) {
            name_end++;
        }
        text name = line.substr(first, name_end - first);
        if (name.size() > 16) {  // longer than any command: no need to copy it whole
            return fail("unknown command " + quoted(name));
        }
        text after_name = line.substr(name_end);
        // type takes the rest after one space as it stands; the others take words.
        text rest = name_end < line.size() && line[name_end] == ' ' ? line.substr(name_end + 1) : text();
        words args;
        for (size_t i = name_end; i < line.size() && args.count < MAX_WORDS;) {
            while (i < line.size() && blank(line[i])) {
                i++;
            }
            size_t word = i;
            while (i < line.size() && !blank(line[i])) {
                i++;
            }
            if (i > word) {
                args.word[args.count++] = line.substr(word, i - word);
            }
        }
        return command(str(name), after_name, rest, args);
    }

    void finish(script_parse_result* result) {
        timeline.end_ms = script_ms;
        result->ok = true;
        result->timeline = std::move(timeline);
    }
};

// Every command of the language, by the name that starts its line.
const parser::command_entry parser::COMMANDS[] = {
    {"clock", &parser::clock_command},
    {"wait", &parser::wait_command},
    {"type", &parser::type_command},
    {"shot", &parser::shot_command},
    {"setclock", &parser::setclock_command},
    {"key", &parser::key_command},
    {"mouse", &parser::mouse_command},
    {"press", &parser::button_command},
    {"release", &parser::button_command},
    {"click", &parser::click_command},
};

bool parser::command(const std::string& name, text after_name, text rest, const words& args) {
    bool first = !any_command;
    any_command = true;
    for (const command_entry& entry : COMMANDS) {
        if (name == entry.name) {
            return (this->*entry.run)(call{name, after_name, rest, args, first});
        }
    }
    return fail("unknown command " + quoted(name));
}

}  // namespace

script_parse_result parse_script(const char* text_bytes, size_t size) {
    parser p;
    script_parse_result result;
    size_t at = 0;
    while (at < size) {
        const void* found = std::memchr(text_bytes + at, '\n', size - at);
        size_t end = found ? (size_t)((const char*)found - text_bytes) : size;
        if (!p.line(text(text_bytes + at, end - at))) {
            result.error = p.error;
            return result;
        }
        at = end + 1;
    }
    p.finish(&result);
    return result;
}

script_parse_result read_script(FILE* file) {
    parser p;
    script_parse_result result;
    std::string pending;  // the start of a line whose end has not been read yet
    char chunk[65536];
    for (;;) {
        size_t n = std::fread(chunk, 1, sizeof chunk, file);
        if (n == 0) {
            break;
        }
        size_t scanned = pending.size();
        pending.append(chunk, n);
        size_t start = 0;
        for (;;) {
            const void* found = std::memchr(pending.data() + scanned, '\n', pending.size() - scanned);
            if (!found) {
                break;
            }
            size_t end = (size_t)((const char*)found - pending.data());
            if (!p.line(text(pending.data() + start, end - start))) {
                result.error = p.error;
                return result;
            }
            start = scanned = end + 1;
        }
        pending.erase(0, start);
        // A line that is already too long is refused now, before more of it is read.
        if (pending.size() > SCRIPT_MAX_LINE_BYTES || p.bytes + pending.size() > SCRIPT_MAX_BYTES + 1) {
            if (!p.line(text(pending.data(), pending.size()))) {
                result.error = p.error;
                return result;
            }
            pending.clear();
        }
    }
    if (std::ferror(file)) {
        result.read_errno = errno ? errno : EIO;
        return result;
    }
    if (!pending.empty() && !p.line(text(pending.data(), pending.size()))) {
        result.error = p.error;
        return result;
    }
    p.finish(&result);
    return result;
}

int script_run_file(const char* path, void (*program)(), FILE* events, FILE* errors) {
    bool from_stdin = std::strcmp(path, "-") == 0;
    FILE* file = from_stdin ? stdin : std::fopen(path, "rb");
    script_parse_result parsed;
    int saved_errno = errno;
    if (file) {
        errno = 0;
        parsed = read_script(file);
        saved_errno = parsed.read_errno;
        if (!from_stdin) {
            std::fclose(file);
        }
    }
    if (!file || saved_errno != 0) {
        std::fprintf(errors, "orvantilex-script: cannot read script '%s': %s\n",
                     from_stdin ? "(standard input)" : path, std::strerror(saved_errno));
        return 2;
    }
    if (!parsed.ok) {
        std::fprintf(errors, "%s\n", parsed.error.c_str());
        return 2;
    }
    return headless_run(parsed.timeline, program, events, errors);
}

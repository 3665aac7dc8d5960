// libFuzzer target for the script parser: any bytes at all are read without a crash or a
// sanitizer report; a refused script names a line that holds a command (or one past a length
// bound), a reason in plain ASCII and short; an accepted one gives a timeline the headless host
// can run as it stands. The stream reader gives what the parser gives.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/headless/script.h"

namespace {

// The abort is what makes libFuzzer count the input as a failure and keep it. It never returns, so
// the checks below can rely on the ones before them.
[[noreturn]] void broken(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_script: %s: %s\n", what, detail.c_str());
    std::abort();
}

bool printable(const std::string& s) {
    // Read as unsigned, so bytes from 80h up fail the upper bound instead of turning negative.
    // Tabs and line ends fail too.
    for (unsigned char c : s) {
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

bool valid_reading(const host_clock_reading& r) {
    return r.year >= 1 && r.year <= 9999 && civil_date_valid(r.year, r.month, r.day) && r.hour < 24 && r.minute < 60 &&
           r.second < 60 && r.hundredths < 100;
}

// Line n (from 1) of the text, without its line end.
bool line_of(const uint8_t* data, size_t size, long n, std::string* line) {
    size_t at = 0;
    for (long i = 1; i < n; i++) {
        while (at < size && data[at] != '\n') at++;
        if (at == size) return false;
        at++;
    }
    size_t end = at;
    while (end < size && data[end] != '\n') end++;
    if (at >= size) return false;  // past the last line
    line->assign((const char*)data + at, end - at);
    // One carriage return goes, so CRLF text gives the same line as LF text.
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return true;
}

void check_refusal(const uint8_t* data, size_t size, const std::string& error) {
    if (error.compare(0, 5, "line ") != 0) broken("no line number", error);
    size_t colon = error.find(": ", 5);
    if (colon == std::string::npos || colon == 5 || colon > 15) broken("no 'line N: '", error);
    long n = 0;
    for (size_t i = 5; i < colon; i++) {
        if (error[i] < '0' || error[i] > '9') broken("line number not a number", error);
        n = n * 10 + (error[i] - '0');
    }
    if (colon + 2 >= error.size()) broken("no reason", error);
    if (!printable(error)) broken("reason not plain ASCII", error);
    if (error.size() > 200) broken("reason too long", error.substr(0, 200));
    std::string line;
    // This comes before the exemption for length bounds, so even those refusals must name a line
    // the text has.
    if (n < 1 || !line_of(data, size, n, &line)) broken("line number past the text", error);
    if (error.find("is longer than 16 MiB") != std::string::npos ||
        error.find("script is longer") != std::string::npos) {
        return;  // a bound on any line, blank or not
    }
    size_t first = line.find_first_not_of(" \t");
    // The npos test goes first because line[first] may only be read when a non-blank was found.
    if (first == std::string::npos || line[first] == '#') broken("blamed line holds no command", error);
}

void check_timeline(const script_timeline& t) {
    if (!valid_reading(t.start)) broken("start time", "invalid");
    // Starting from 0 also rejects a negative first time. Equal times pass: 0, 500, 500 is in
    // order, 500, 400 is not.
    int64_t last = 0;
    for (const script_action& a : t.actions) {
        if (a.at_ms < last || a.at_ms > t.end_ms) broken("actions out of time order", std::to_string(a.at_ms));
        last = a.at_ms;
        // There is no default, so a kind without a case here would pass with only its time
        // checked.
        switch (a.kind) {
        case script_action_kind::mouse_move:
            if (a.x < 0 || a.x > 639 || a.y < 0 || a.y > 479) broken("pointer off the screen", std::to_string(a.x));
            break;
        case script_action_kind::button_down:
        case script_action_kind::button_up:
            if (a.button != 1 && a.button != 2) broken("button", std::to_string(a.button));
            break;
        case script_action_kind::key:
            // One zero byte is fine, since an extended key has no ASCII code and is known by its
            // scan code; only both zero leaves no key at all.
            if (a.ascii == 0 && a.scan == 0) broken("key with neither byte", "");
            break;
        case script_action_kind::shot:
            if (a.file.empty()) broken("shot without a file", "");
            // front and back need a non-empty name, which the line above ensures by aborting
            // otherwise.
            if (a.file.front() == ' ' || a.file.back() == ' ') broken("shot name with blanks around it", a.file);
            if (a.scale != 1) broken("shot scale from a script", std::to_string(a.scale));
            break;
        case script_action_kind::type:
            if (a.text.empty() || !printable(a.text)) broken("typed text", a.text);
            break;
        case script_action_kind::set_clock:
            if (!valid_reading(a.clock)) broken("setclock time", "invalid");
            break;
        }
    }
}

void check_same_as_read(const uint8_t* data, size_t size, const script_parse_result& parsed) {
    // The stream is opened for reading only, so casting const away leads to no write into the
    // fuzzer's buffer.
    FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!stream) return;  // fmemopen refuses an empty buffer on some C libraries
    script_parse_result read = read_script(stream);
    std::fclose(stream);
    // The error text is compared as well, so both must blame the same line for the same reason,
    // not merely both refuse.
    if (read.ok != parsed.ok || read.error != parsed.error) broken("reader and parser disagree", read.error);
    if (!read.ok) return;
    // Equal counts are settled first, so the loop can index both lists by the size of one.
    if (read.timeline.actions.size() != parsed.timeline.actions.size() ||
        read.timeline.end_ms != parsed.timeline.end_ms)
        broken("reader and parser timelines differ", "");
    for (size_t i = 0; i < read.timeline.actions.size(); i++) {
        script_action a = read.timeline.actions[i], b = parsed.timeline.actions[i];
        if (a.at_ms != b.at_ms || a.kind != b.kind || a.line != b.line || a.text != b.text || a.file != b.file)
            broken("reader and parser actions differ", std::to_string(i));
    }
}

}  // namespace

// A refused script is an ordinary result, held to its own rules; the run fails only when a check
// calls broken. The data has no terminating zero, so its size goes along to each reader.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    script_parse_result r = parse_script((const char*)data, size);
    if (r.ok) {
        if (!r.error.empty()) broken("accepted with an error", r.error);
        check_timeline(r.timeline);
    } else {
        check_refusal(data, size, r.error);
    }
    check_same_as_read(data, size, r);
    return 0;
}

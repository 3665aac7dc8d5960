// The script parser, the headless host's virtual clock and timeline, and the orvantilex-script
// command. Most runs use small stand-in programs in this process; the last ones run the real
// program through the harness.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "host/headless/headless_host.h"
#include "host/headless/script.h"
#include "host/common/shot_png.h"
#include "platform/vga_inspect.h"
#include "script_harness.h"

namespace {

// Passes the length along with the pointer, so a NUL byte inside the text reaches the parser
// instead of ending the script.
script_parse_result parse(const std::string& text) {
    return parse_script(text.data(), text.size());
}

struct bad_script {
    std::string text;
    std::string error;  // how the message starts
};

// The final size is reserved first because the callers build scripts of millions of lines or many
// megabytes.
std::string many(const std::string& piece, size_t count) {
    std::string out;
    out.reserve(piece.size() * count);
    for (size_t i = 0; i < count; i++) {
        out += piece;
    }
    return out;
}

TEST(ScriptParser, RejectsBadLinesWithTheirLineAndReason) {
    const bad_script cases[] = {
        {"jump 3\n", "line 1: unknown command 'jump'"},
        {"# comment\n\nWAIT 1\n", "line 3: unknown command 'WAIT'"},
        {"wait 1\nwait\n", "line 2: wait: missing number of seconds"},
        {"wait 1 2\n", "line 1: wait: unexpected argument '2'"},
        {"wait -1\n", "line 1: wait: negative time '-1'"},
        {"wait abc\n", "line 1: wait: 'abc' is not a number of seconds"},
        {"wait 1.\n", "line 1: wait: '1.' is not a number of seconds"},
        {"wait 1.2.3\n", "line 1: wait: '1.2.3' is not a number of seconds"},
        {"wait 1e3\n", "line 1: wait: '1e3' is not a number of seconds"},
        {"wait 0.0001\n", "line 1: wait: '0.0001' is finer than a millisecond"},
        {"wait 1000000.5\n", "line 1: wait: '1000000.5' seconds is too long (at most 1000000)"},
        {"wait 99999999999999999999\n", "line 1: wait: '99999999999999999999' seconds is too long"},
        {"clock 2023-02-29 00:00:00\n", "line 1: clock: no such date 2023-02-29"},
        {"clock 1900-02-29 00:00:00\n", "line 1: clock: no such date 1900-02-29"},
        {"clock 2024-04-31 00:00:00\n", "line 1: clock: no such date 2024-04-31"},
        {"clock 2024-13-01 00:00:00\n", "line 1: clock: no such date 2024-13-01"},
        {"clock 2024-00-10 00:00:00\n", "line 1: clock: no such date 2024-00-10"},
        {"clock 0000-01-01 00:00:00\n", "line 1: clock: year 0000 is out of range (0001 to 9999)"},
        {"clock 10000-01-01 00:00:00\n", "line 1: clock: '10000-01-01' is not a date YYYY-MM-DD"},
        {"clock 2024-6-15 00:00:00\n", "line 1: clock: '2024-6-15' is not a date YYYY-MM-DD"},
        {"clock 2024-06-15 24:00:00\n", "line 1: clock: no such time 24:00:00"},
        {"clock 2024-06-15 23:60:00\n", "line 1: clock: no such time 23:60:00"},
        {"clock 2024-06-15 23:59:60\n", "line 1: clock: no such time 23:59:60"},
        {"clock 2024-06-15 12:00\n", "line 1: clock: '12:00' is not a time HH:MM:SS or HH:MM:SS.hh"},
        {"clock 2024-06-15 12:00:00.5\n", "line 1: clock: '12:00:00.5' is not a time"},
        {"clock 2024-06-15\n", "line 1: clock: missing date and time"},
        {"clock 2024-06-15 12:00:00 x\n", "line 1: clock: unexpected argument 'x'"},
        {"key Enter\nclock 2024-06-15 12:00:00\n", "line 2: clock must come before every other command"},
        {"clock 2024-06-15 12:00:00\nclock 2024-06-15 12:00:00\n", "line 2: clock must come before"},
        {"wait 0\nclock 2024-06-15 12:00:00\n", "line 2: clock must come before"},
        {"key\n", "line 1: key: missing key name"},
        {"key F11\n", "line 1: key: unknown key 'F11'"},
        {"key Enter Esc\n", "line 1: key: unexpected argument 'Esc'"},
        {"key ab\n", "line 1: key: unknown key 'ab'"},
        {"key \xC3\xA9\n", "line 1: key: unknown key '\\xC3\\xA9'"},
        {"type\n", "line 1: type: missing text"},
        {"type caf\xC3\xA9\n", "line 1: type: character 4 is not printable ASCII"},
        {"mouse 640 0\n", "line 1: mouse: x 640 is off the screen (0 to 639)"},
        {"mouse 0 480\n", "line 1: mouse: y 480 is off the screen (0 to 479)"},
        {"mouse -1 5\n", "line 1: mouse: x -1 is off the screen"},
        {"mouse 1.5 5\n", "line 1: mouse: x '1.5' is not a whole number"},
        {"mouse 10\n", "line 1: mouse: missing X and Y"},
        {"mouse 1 2 3\n", "line 1: mouse: unexpected argument '3'"},
        {"press middle\n", "line 1: press: unknown button 'middle' (left or right)"},
        {"release\n", "line 1: release: missing button"},
        {"press left right\n", "line 1: press: unexpected argument 'right'"},
        {"click\n", "line 1: click: missing button"},
        {"click left 5\n", "line 1: click: give both X and Y, or neither"},
        {"click left 5 6 7\n", "line 1: click: unexpected argument '7'"},
        {"click left 5 999\n", "line 1: click: y 999 is off the screen"},
        {"click up\n", "line 1: click: unknown button 'up'"},
        {"shot\n", "line 1: shot: missing file name"},
        {"shot  \t \n", "line 1: shot: missing file name"},
        {"shot a\x01.png\n", "line 1: shot: the file name 'a\\x01.png' holds a control character (byte 2)"},
        {"shot a.png\x7F\n", "line 1: shot: the file name 'a.png\\x7F' holds a control character (byte 6)"},
        {"wait 1\r\nkey Enter\r\nbad\r\n", "line 3: unknown command 'bad'"},
        {"wait 1\nsetclock 2024-06-15\n", "line 2: setclock: missing date and time"},
        {"setclock 2023-02-29 00:00:00\n", "line 1: setclock: no such date 2023-02-29"},
        {"setclock 2024-06-15 24:00:00\n", "line 1: setclock: no such time 24:00:00"},
        {"setclock 10000-01-01 00:00:00\n", "line 1: setclock: '10000-01-01' is not a date YYYY-MM-DD"},
        {"setclock 2024-06-15 1:00:00\n", "line 1: setclock: '1:00:00' is not a time"},
    };
    for (const bad_script& c : cases) {
        script_parse_result r = parse(c.text);
        EXPECT_FALSE(r.ok) << c.text;
        // rfind with position 0 can match at the very start and nowhere else, so this asks whether
        // the message begins with the expected text. Several cases give just the start of a longer
        // message.
        EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << "script: " << c.text << "gave: " << r.error;
    }
}

// Huge tokens are quoted by their first 40 bytes; what cannot fit is refused, never taken on.
TEST(ScriptParser, RefusesWhatCannotFitAndQuotesOnlyAShortStart) {
    // The 40 quoted bytes include what comes before the filler: "jump" takes four of them, which
    // leaves 36 of the x's, hence substr(4) below.
    const std::string forty_x(40, 'x'), forty_9(40, '9'), forty_k(40, 'K');
    const bad_script cases[] = {
        {"jump" + std::string(1000, 'x') + "\n", "line 1: unknown command 'jump" + forty_x.substr(4) + "...'"},
        {"key " + std::string(100000, 'K') + "\n", "line 1: key: unknown key '" + forty_k + "...'"},
        {"wait 1\nwait " + std::string(1000000, '9') + "\n",
         "line 2: wait: '" + forty_9 + "...' seconds is too long (at most 1000000)"},
        {"wait " + std::string(10000, '.') + "\n", "line 1: wait: '" + std::string(40, '.') + "...' is not a number"},
        {"mouse " + std::string(50, '1') + " 2\n", "line 1: mouse: x '" + std::string(40, '1') + "...' is not a whole"},
        {"clock 2024-06-15 " + forty_x + "x\n", "line 1: clock: '" + forty_x + "...' is not a time"},
        {"click left 1 2 " + forty_x + "x\n", "line 1: click: unexpected argument '" + forty_x + "...'"},
        {"key a " + many("b ", 100000) + "\n", "line 1: key: unexpected argument 'b'"},
        {"shot " + std::string(4096, 'a') + "\n",
         "line 1: shot: the file name '" + std::string(40, 'a') + "...' is longer than 4095 bytes"},
        // A line, the actions, the typed texts and file names together each have a bound.
        {"key a\nwait 1\ntype " + std::string(SCRIPT_MAX_LINE_BYTES, 'a') + "\nkey b\n",
         "line 3: the line is longer than 16 MiB"},
        {"#" + std::string(SCRIPT_MAX_LINE_BYTES, ' ') + "\n", "line 1: the line is longer than 16 MiB"},
        {many("key a\n", SCRIPT_MAX_ACTIONS) + "key b\n",
         "line 2000001: key: the script has more than 2000000 actions"},
        {many("key a\n", SCRIPT_MAX_ACTIONS - 2) + "click left 5 5\n",
         "line 1999999: click: the script has more than 2000000 actions"},
        {many("type " + std::string(12 << 20, 't') + "\n", 3),
         "line 3: type: the script's typed texts and file names pass 32 MiB"},
    };
    for (const bad_script& c : cases) {
        script_parse_result r = parse(c.text);
        // These scripts run to many megabytes, so a failure prints just their first 80 bytes.
        EXPECT_FALSE(r.ok) << c.text.substr(0, 80);
        EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << "script: " << c.text.substr(0, 80) << "\ngave: " << r.error;
        // The message has to stay short even where the token at fault is a million bytes long.
        EXPECT_LT(r.error.size(), 120u) << r.error.substr(0, 200);
    }
    // Right at the bounds it is taken.
    script_parse_result full = parse(many("key a\n", SCRIPT_MAX_ACTIONS - 3) + "click left 5 5\n");
    // The keys and the three actions of the click add up to exactly SCRIPT_MAX_ACTIONS.
    ASSERT_TRUE(full.ok) << full.error;
    EXPECT_EQ(full.timeline.actions.size(), SCRIPT_MAX_ACTIONS);
    // "type " is five bytes, so the line is exactly SCRIPT_MAX_LINE_BYTES long. Its line end does
    // not count towards the bound.
    EXPECT_TRUE(parse("type " + std::string(SCRIPT_MAX_LINE_BYTES - 5, 'a') + "\n").ok);
}

// A typed text stays one action until it is applied, and a shot's name is kept once.
TEST(ScriptParser, ATypedTextIsOneActionAndAShotNameIsTheRestOfTheLine) {
    const std::string ten_mb(10u << 20, 'q');
    // The last name is surrounded by blanks and tabs, which are dropped, while the two spaces
    // inside it stay. Its three bytes E5 B9 B4 are beyond ASCII, which a shot name may hold though
    // a typed text may not.
    script_parse_result r = parse("type " + ten_mb + "\nwait 1\n" + many("shot a b.png\n", 1000) +
                                  "shot \t my  year \xE5\xB9\xB4.png \t\n");
    ASSERT_TRUE(r.ok) << r.error.substr(0, 200);
    const script_actions& actions = r.timeline.actions;
    // One type, 1000 repeated shots and the last shot. The wait makes no action of its own; it
    // moves the shots after it to 1000 ms.
    ASSERT_EQ(actions.size(), 1002u);
    EXPECT_EQ(actions[0].kind, script_action_kind::type);
    EXPECT_EQ(actions[0].text, ten_mb);
    EXPECT_EQ(actions[1].file, "a b.png");
    EXPECT_EQ(actions[1000].file, "a b.png");
    EXPECT_EQ(actions[1000].at_ms, 1000);
    EXPECT_EQ(actions[1001].file, "my  year \xE5\xB9\xB4.png");
    // The text once, the repeated name once, the last name once; each with its NUL.
    EXPECT_EQ(actions.text_bytes(), ten_mb.size() + 1 + 8 + 17);
}

// A stream is read in chunks: lines that straddle them come out as parse_script sees them, and a
// line that is too long stops the reading at once.
TEST(ScriptParser, ReadingAStreamGivesWhatParsingTheTextGives) {
    std::string text = "clock 2024-06-15 10:59:59\n";
    // The three forms rotate: a key; a comment with a CR LF end followed by a wait of 0.100 to
    // 0.999 seconds; a typed text of 1 to 300 letters followed by a shot. The varying lengths
    // spread the line ends over different places in the chunks that read_script takes.
    for (int i = 0; i < 20000; i++) {
        text += i % 3 == 0 ? "key " + std::string(1, (char)('a' + i % 26)) + "\n"
                : i % 3 == 1 ? "# " + std::string((size_t)(i % 97), '#') + "\r\nwait 0." +
                                   std::to_string(100 + i % 900) + "\n"
                             : "type " + std::string((size_t)(1 + i % 300), (char)('A' + i % 26)) + "\nshot s" +
                                   std::to_string(i % 7) + ".png\n";
    }
    text += "mouse 1 2";  // no line end
    script_parse_result parsed = parse(text);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    // Writing leaves the position at the end of the file, so without this the reader would find
    // nothing.
    std::rewind(file);
    script_parse_result read = read_script(file);
    std::fclose(file);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.timeline.end_ms, parsed.timeline.end_ms);
    EXPECT_EQ(read.timeline.start.hour, 10);
    // The sizes have to agree before the loop uses one index for both timelines.
    ASSERT_EQ(read.timeline.actions.size(), parsed.timeline.actions.size());
    for (size_t i = 0; i < parsed.timeline.actions.size(); i++) {
        script_action a = read.timeline.actions[i], b = parsed.timeline.actions[i];
        // The two are compared field by field, including the source line, so a line miscounted
        // where two chunks meet would show as well.
        ASSERT_TRUE(a.at_ms == b.at_ms && a.kind == b.kind && a.ascii == b.ascii && a.scan == b.scan && a.x == b.x &&
                    a.y == b.y && a.line == b.line && a.text == b.text && a.file == b.file)
            << "action " << i;
    }
    // The unfinished last line, "mouse 1 2", must still have become an action.
    EXPECT_EQ(read.timeline.actions.back().kind, script_action_kind::mouse_move);

    // This device supplies zero bytes without end and never a line end, so the reader can finish
    // only by its own bound on a line.
    FILE* endless = std::fopen("/dev/zero", "rb");
    ASSERT_NE(endless, nullptr);
    script_parse_result zeros = read_script(endless);
    long stopped_at = std::ftell(endless);
    std::fclose(endless);
    EXPECT_FALSE(zeros.ok);
    EXPECT_EQ(zeros.error, "line 1: the line is longer than 16 MiB");
    EXPECT_LT(stopped_at, (long)SCRIPT_MAX_LINE_BYTES + (1 << 20));
}

TEST(ScriptParser, BuildsTheTimelineOfAGoodScript) {
    script_parse_result r = parse(
        "# a comment\n"
        "  \n"
        "clock 2024-06-15 23:59:50.25\n"
        "key Enter\n"
        "wait 1.5\n"
        "type 1 +\n"
        "key F10\n"
        "key #\n"
        "key pageup\n"
        "click left 600 5\n"
        "mouse 639 479\n"
        "press right\n"
        "wait .25\n"
        "release right\n"
        "click right\n"
        "shot out/a.png\n");
    ASSERT_TRUE(r.ok) << r.error;
    const script_timeline& t = r.timeline;
    EXPECT_EQ(t.start.year, 2024);
    EXPECT_EQ(t.start.month, 6);
    EXPECT_EQ(t.start.day, 15);
    EXPECT_EQ(t.start.hour, 23);
    EXPECT_EQ(t.start.minute, 59);
    EXPECT_EQ(t.start.second, 50);
    EXPECT_EQ(t.start.hundredths, 25);
    using k = script_action_kind;
    struct expected {
        int64_t at;
        k kind;
        // A mouse_move is checked by a and b as x and y, and the button actions by a alone: 1 is
        // left, 2 is right. For type and shot neither is looked at; their text and file name are
        // checked after the loop.
        int a, b;  // ascii and scan, x and y, or button
        int line;
    };
    // A click holds its button for 50 ms, and script time moves on with it. The left click at 1500
    // releases at 1550, so the next move and press are at 1550. The wait of .25 puts the release
    // at 1800, the right click then lasts until 1850, and the shot is taken there.
    const expected want[] = {
        {0, k::key, 13, 0x1C, 4},         {1500, k::type, 0, 0, 6},        {1500, k::key, 0, 0x44, 7},
        {1500, k::key, '#', 0, 8},
        {1500, k::key, 0, 0x49, 9},       {1500, k::mouse_move, 600, 5, 10}, {1500, k::button_down, 1, 0, 10},
        {1550, k::button_up, 1, 0, 10},   {1550, k::mouse_move, 639, 479, 11}, {1550, k::button_down, 2, 0, 12},
        {1800, k::button_up, 2, 0, 14},   {1800, k::button_down, 2, 0, 15}, {1850, k::button_up, 2, 0, 15},
        {1850, k::shot, 0, 0, 16},
    };
    // Checked first, as the loop below indexes want by the number of actions parsed.
    ASSERT_EQ(t.actions.size(), sizeof want / sizeof want[0]);
    for (size_t i = 0; i < t.actions.size(); i++) {
        const script_action& a = t.actions[i];
        EXPECT_EQ(a.at_ms, want[i].at) << "action " << i;
        EXPECT_EQ(a.kind, want[i].kind) << "action " << i;
        EXPECT_EQ(a.line, want[i].line) << "action " << i;
        if (a.kind == k::key) {
            EXPECT_EQ(a.ascii, want[i].a) << "action " << i;
            EXPECT_EQ(a.scan, want[i].b) << "action " << i;
        } else if (a.kind == k::mouse_move) {
            EXPECT_EQ(a.x, want[i].a) << "action " << i;
            EXPECT_EQ(a.y, want[i].b) << "action " << i;
        } else if (a.kind != k::shot && a.kind != k::type) {
            EXPECT_EQ(a.button, want[i].a) << "action " << i;
        }
    }
    EXPECT_EQ(t.actions[1].text, "1 +");
    EXPECT_EQ(t.actions.back().file, "out/a.png");
    // The 50 ms of the last click count towards the script's end: 1500 + 50 + 250 + 50 = 1850.
    EXPECT_EQ(t.end_ms, 1850);
}

TEST(ScriptParser, TakesAnyBytesAndDefaultsTheClock) {
    // An empty script is a valid one: it starts at midnight on 2000-01-01 and ends at once.
    script_parse_result empty = parse("");
    ASSERT_TRUE(empty.ok);
    EXPECT_EQ(empty.timeline.start.year, 2000);
    EXPECT_EQ(empty.timeline.start.month, 1);
    EXPECT_EQ(empty.timeline.start.day, 1);
    EXPECT_EQ(empty.timeline.start.hour, 0);
    EXPECT_EQ(empty.timeline.end_ms, 0);
    const char with_nul[] = "wait 1\nke\0y x\n";
    // The size less one leaves out the literal's own final NUL but keeps the one inside "ke\0y",
    // which must come back quoted as \x00.
    script_parse_result r = parse_script(with_nul, sizeof with_nul - 1);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "line 2: unknown command 'ke\\x00y'");
    // The first and the last date the clock command takes, then a true leap day with the longest
    // single wait.
    EXPECT_TRUE(parse("clock 0001-01-01 00:00:00\n").ok);
    EXPECT_TRUE(parse("clock 9999-12-31 23:59:59.99\n").ok);
    EXPECT_TRUE(parse("clock 2024-02-29 00:00:00\nwait 1000000\n").ok);
    EXPECT_TRUE(parse("wait 1").ok);  // no final line end
}

// ---- Runs on the headless host, in this process -----------------------------------------------

struct captured_run {
    int status = -1;
    std::string out, err;
    int64_t elapsed_ms = -1;        // the host's virtual time when the run ended
    host_clock_reading local_time;  // and its local time then
};

captured_run run_with(const script_timeline& timeline, void (*program)(), const headless_observer* observer = nullptr) {
    captured_run run;
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    headless_host host(timeline, out, err, observer);
    run.status = host.run(program);
    run.elapsed_ms = host.elapsed_ms();
    host.local_time(&run.local_time);
    for (auto [file, text] : {std::pair<FILE*, std::string*>{out, &run.out}, {err, &run.err}}) {
        std::rewind(file);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            text->append(buffer, n);
        }
        std::fclose(file);
    }
    return run;
}

script_timeline timeline_of(const std::string& text) {
    script_parse_result r = parse(text);
    // An EXPECT because ASSERT needs a function that returns void. A script that fails to parse is
    // reported here, and the run goes on with the timeline as the parser left it.
    EXPECT_TRUE(r.ok) << r.error;
    return r.timeline;
}

std::vector<dos_time_of_day> readings;

void read_time() {
    dos_time_of_day t;
    // Reading the clock takes no virtual time; polls, delays and waits for a key are what move it
    // on.
    gettime(&t);
    readings.push_back(t);
}

// Polls the keyboard for ever and notes the clock at every poll.
void polling_program() {
    // There is no way out of this loop: the host has to end the run when the script's time is up.
    for (;;) {
        read_time();
        kbhit();
    }
}

TEST(HeadlessHost, EveryPollAdvancesVirtualTimeByOneMillisecond) {
    readings.clear();
    captured_run run = run_with(timeline_of("clock 2024-06-15 10:59:59.98\nwait 2.5\n"), polling_program);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");  // the run ended at the end of the script, not through the program
    // One reading for each millisecond from 0 to 2499. The poll that brings the clock to 2500
    // reaches the script's end and does not come back to the program.
    ASSERT_EQ(readings.size(), 2500u);
    // Reading i is taken after i polls: i ms past the start.
    for (size_t i = 0; i < readings.size(); i += 7) {
        // The start's 98 hundredths are 980 ms, so the hour turns at reading 20. Reading 21 makes
        // ms 1001, which is 11:00:00.00, and reading 1022 makes 2002, which is 11:00:02 less one
        // second, 11:00:01.00.
        int ms = 98 * 10 + (int)i;  // ms past 10:59:59
        int hour = ms >= 1000 ? 11 : 10;
        int minute = ms >= 1000 ? 0 : 59;
        int second = ms >= 1000 ? (ms - 1000) / 1000 : 59;
        EXPECT_EQ(readings[i].ti_hour, hour) << i;
        EXPECT_EQ(readings[i].ti_min, minute) << i;
        EXPECT_EQ(readings[i].ti_sec, second) << i;
        EXPECT_EQ(readings[i].ti_hund, ms % 1000 / 10) << i;
    }
}

// Takes 1450 ms in all: a tone of 500, 250 polls of 1 ms each as a pause, and a tone of 700. The
// clock is read at 0, 500 and 1450 ms.
void tone_program() {
    read_time();
    sound(900);
    delay(500);
    nosound();
    read_time();
    for (int i = 0; i < 250; i++) {
        kbhit();
    }
    sound(1400);
    delay(700);
    nosound();
    read_time();
}

TEST(HeadlessHost, TonesAreLoggedAndTakeTheirTimeAndAReturnLogsTheExit) {
    readings.clear();
    captured_run run = run_with(timeline_of("clock 2024-06-15 10:59:55\nwait 10\n"), tone_program);
    EXPECT_EQ(run.status, 0);
    // The second tone starts at 500 + 250 = 750 ms, and the exit comes 700 ms later, at 1450. The
    // exit line is there because the program returned by itself, well before the ten seconds of
    // the script were over.
    EXPECT_EQ(run.out,
              "10:59:55.00 tone 900 Hz 500 ms\n"
              "10:59:55.75 tone 1400 Hz 700 ms\n"
              "10:59:56.45 exit\n");
    ASSERT_EQ(readings.size(), 3u);
    EXPECT_EQ(readings[1].ti_hund, 50);
    EXPECT_EQ(readings[2].ti_sec, 56);
    EXPECT_EQ(readings[2].ti_hund, 45);
}

TEST(HeadlessHost, TheRunStopsInAToneThatOutlastsTheScript) {
    // The script ends at 800 ms, 50 ms into the second tone. That tone is still logged with the
    // 700 ms the program asked for, and there is no exit line because the program did not return.
    captured_run run = run_with(timeline_of("clock 2024-06-15 10:59:55\nwait 0.8\n"), tone_program);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "10:59:55.00 tone 900 Hz 500 ms\n"
              "10:59:55.75 tone 1400 Hz 700 ms\n");
}

// The characters typing_program has read, without the final Esc. The test empties it before the
// run.
std::string typed;

// Takes a tone first, then reads keys until Esc.
void typing_program() {
    sound(440);
    // One second without a single poll by the program: keys that fall due in this time have to be
    // kept for it.
    delay(1000);
    nosound();
    for (;;) {
        if (kbhit()) {
            // A key without a character, such as F1, arrives in two reads: first 0, then its scan
            // code. The 0 is noted as '@', and kbhit must report the second half as waiting too.
            int c = getch();
            if (c == 27) {
                return;
            }
            typed += c == 0 ? '@' : (char)c;
        }
    }
}

void note_time(void* context, headless_host& host, const script_action&) {
    static_cast<std::vector<int64_t>*>(context)->push_back(host.elapsed_ms());
}

TEST(HeadlessHost, KeysDueDuringADelayWaitInTheTypeAheadBuffer) {
    typed.clear();
    std::vector<int64_t> applied_at;
    headless_observer observer;
    observer.context = &applied_at;
    observer.after_action = note_time;
    // The last wait keeps the script going to 5500 ms. Without it the script would end at 500 ms,
    // in the middle of the tone, and the program would not get to read a key.
    captured_run run = run_with(timeline_of("wait 0.2\ntype abc\nkey F1\nwait 0.3\nkey Esc\nwait 5\n"), typing_program,
                                &observer);
    EXPECT_EQ(run.status, 0);
    // The typed text is reported once for each of its three characters, so "abc", F1 and Esc make
    // five entries although the script holds three actions.
    const std::vector<int64_t> due = {200, 200, 200, 200, 500};  // applied as their time came
    EXPECT_EQ(applied_at, due);
    EXPECT_EQ(typed, "abc@;");  // F1: 0, then its scan code 3Bh
    // Every key was waiting when the tone ended; reading six of them took a test and a read each.
    EXPECT_EQ(run.out,
              "00:00:00.00 tone 440 Hz 1000 ms\n"
              "00:00:01.01 exit\n");
}

// Waits in getch without polling, so the clock is read once for each key and not in between.
void blocking_program() {
    for (;;) {
        int c = getch();
        read_time();
        if (c == 'q') {
            return;
        }
    }
}

TEST(HeadlessHost, AWaitingGetchJumpsToTheNextKeyAndEndsWhenNoneIsLeft) {
    readings.clear();
    // The two keys are due at 5 and 65 seconds, and the exit is logged at 00:01:05.00. The final
    // wait leaves the script still running when the program returns.
    captured_run quits = run_with(timeline_of("wait 5\nkey a\nwait 60\nkey q\nwait 1\n"), blocking_program);
    EXPECT_EQ(quits.status, 0);
    EXPECT_EQ(quits.out, "00:01:05.00 exit\n");
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_EQ(readings[0].ti_sec, 5);
    readings.clear();
    // After the first key no other can come, so the second getch ends the run. That counts as a
    // normal end, with status 0, but has no exit line because the program did not return.
    captured_run runs_out = run_with(timeline_of("wait 5\nkey a\nwait 60\n"), blocking_program);
    EXPECT_EQ(runs_out.status, 0);
    EXPECT_EQ(runs_out.out, "");
    EXPECT_EQ(readings.size(), 1u);
}

void mouse_program() {
    for (;;) {
        // Function 3 of the DOS mouse interrupt asks for the buttons and the position. The
        // registers are set up afresh on each turn because the call puts its answer into them.
        mouse_registers regs = {3, 0, 0, 0};
        mouse_interrupt(&regs);
        // Bit 1 of bx, value 2, is the right button.
        if (regs.bx & 2) {
            return;
        }
    }
}

// What the observer of the mouse test collects: a line for each applied action, and the number of
// polls.
struct watch_log {
    std::vector<std::string> entries;
    int polls = 0;
};

void note_action(void* context, headless_host& host, const script_action& action) {
    watch_log* log = static_cast<watch_log*>(context);
    int16_t x, y;
    mouse_cursor_position(&x, &y);
    log->entries.push_back(std::to_string(host.elapsed_ms()) + " " + std::to_string((int)action.kind) + " " +
                           std::to_string(x) + "," + std::to_string(y));
}

void note_poll(void* context, headless_host&) {
    static_cast<watch_log*>(context)->polls++;
}

TEST(HeadlessHost, ATimelineFromCodeDrivesTheMouseAndTheObserverSeesEveryStep) {
    script_timeline timeline;
    timeline.start = {9999, 12, 31, 23, 59, 59, 0};
    script_action move;
    move.kind = script_action_kind::mouse_move;
    move.at_ms = 10;
    move.x = 600;
    move.y = 5;
    script_action down;
    down.kind = script_action_kind::button_down;
    down.at_ms = 2000;
    down.button = 2;
    timeline.actions = {move, down};
    timeline.end_ms = 5000;
    watch_log log;
    headless_observer observer;
    observer.context = &log;
    observer.after_action = note_action;
    observer.at_poll = note_poll;
    captured_run run = run_with(timeline, mouse_program, &observer);
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> expected = {"10 1 600,5", "2000 2 600,5"};
    EXPECT_EQ(log.entries, expected);
    EXPECT_EQ(log.polls, 2000);
    // The clock ran on past 9999-12-31 into year 10000.
    EXPECT_EQ(run.out, "00:00:01.00 exit\n");
    const host_clock_reading& now = run.local_time;
    EXPECT_EQ(now.year, 10000);
    EXPECT_EQ(now.month, 1);
    EXPECT_EQ(now.day, 1);
    EXPECT_EQ(now.second, 1);
}

void drawing_program() {
    // The display belongs to the process and not to a run, so what earlier runs left there has to
    // go first.
    vga_reset();
    for (int x = 0; x < 640; x++) {
        // Row 100 repeats the slots 0 to 15 across its 640 pixels, so each slot appears 40 times.
        vga_put_pixel(x, 100, (uint8_t)(x % 16));
    }
    vga_put_pixel(639, 479, 15);
    vga_set_dac(1, 63, 32, 0);
    // The picture is finished before the first poll, so the shot at 10 ms sees all of it. The
    // polls then carry the script's time forward to that shot.
    for (;;) {
        kbhit();
    }
}

TEST(HeadlessHost, AShotHoldsTheSlotsAndTheColoursTheyShow) {
    // A writable array, because mkdtemp replaces the X's in place with the name it chose.
    char dir_template[] = "/tmp/orv-shot-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    std::string path = std::string(dir_template) + "/screen.png";
    captured_run run = run_with(timeline_of("wait 0.01\nshot " + path + "\nwait 0.01\n"), drawing_program);
    EXPECT_EQ(run.status, 0) << run.err;
    shot_image image;
    ASSERT_TRUE(read_shot(path, &image));
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 480);
    // The display keeps its contents after the run, and nothing was drawn after the shot, so the
    // two can be compared directly.
    EXPECT_EQ(0, std::memcmp(image.slots.data(), vga_slots(), 640 * 480));
    // 640 / 16 = 40 pixels of slot 15 in row 100, and the one drawn at the bottom right corner.
    // The corners of the area are included in the count.
    EXPECT_EQ(count_slot(image, 15, 0, 0, 639, 479), 40 + 1);
    EXPECT_EQ(shot_slot(image, 639, 479), 15);
    EXPECT_EQ(shot_slot(image, 17, 100), 1);
    uint8_t dac[16][3];
    vga_slot_colours(dac);
    for (int slot = 0; slot < 16; slot++) {
        for (int c = 0; c < 3; c++) {
            // The adapter's colours run from 0 to 63 and the picture's from 0 to 255, rounded to
            // the nearest: 63 becomes 255, and 32 becomes 129.52, so 130.
            EXPECT_EQ(image.rgb[slot][c], (int)(dac[slot][c] * 255.0 / 63.0 + 0.5)) << slot << " " << c;
        }
    }
    // The file has to go first, since rmdir takes an empty folder only.
    std::remove(path.c_str());
    rmdir(dir_template);
    // A shot that cannot be written stops the run with a reason.
    captured_run failed = run_with(timeline_of("wait 0.01\nshot /nonexistent-dir/x.png\nwait 1\n"), drawing_program);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "shot /nonexistent-dir/x.png: No such file or directory\n");
}

// A log that cannot be written ends the run at its first lost line, with the reason.
TEST(HeadlessHost, ALostEventLineStopsTheRunWithAReason) {
    readings.clear();
    // Writing to this device fails with "No space left on device". With a buffered stream the
    // error appears when the buffer is flushed, so the host has to flush the line before the
    // program goes on for the count of readings below to hold.
    FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    FILE* err = std::tmpfile();
    script_timeline timeline = timeline_of("clock 2024-06-15 10:59:55\nwait 10\n");
    EXPECT_EQ(headless_run(timeline, tone_program, full, err), 1);
    std::fclose(full);
    std::rewind(err);
    char buffer[256] = {};
    // One byte less than the buffer holds, which leaves its final zero in place.
    size_t n = std::fread(buffer, 1, sizeof buffer - 1, err);
    std::fclose(err);
    EXPECT_EQ(std::string(buffer, n), "cannot write the event log: No space left on device\n");
    EXPECT_EQ(readings.size(), 1u);  // the first tone's line was lost: nothing ran after it
    // With no log at all the run goes on.
    readings.clear();
    FILE* quiet = std::tmpfile();
    // A null log means the events are dropped, which is not an error: the status is 0 and all
    // three readings of tone_program are taken.
    EXPECT_EQ(headless_run(timeline, tone_program, nullptr, quiet), 0);
    // The position in a file nobody has rewound is the number of bytes written, so 0 means no
    // complaint.
    EXPECT_EQ(std::ftell(quiet), 0);
    std::fclose(quiet);
    EXPECT_EQ(readings.size(), 3u);
}

// Scaled pictures: every slot becomes a block; a shot that cannot be put in place leaves nothing
// behind in its folder.
TEST(ShotPng, ScalesByWholeFactorsAndLeavesNoTemporaryBehind) {
    char dir_template[] = "/tmp/orv-scale-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template;
    // A picture three slots wide and two high: 0, 5, 15 above 7, 1, 9.
    uint8_t slots[3 * 2] = {0, 5, 15, 7, 1, 9};
    uint8_t rgb[16][3];
    for (int i = 0; i < 16; i++) {
        rgb[i][0] = (uint8_t)(i * 16);
        rgb[i][1] = (uint8_t)(255 - i);
        rgb[i][2] = (uint8_t)(i * 3);
    }
    // The smallest and the largest scale allowed, and one between them.
    for (int scale : {1, 2, 8}) {
        std::string path = dir + "/s" + std::to_string(scale) + ".png";
        std::string why;
        ASSERT_TRUE(write_shot_png(path.c_str(), slots, 3, 2, rgb, scale, &why)) << why;
        shot_image image;
        ASSERT_TRUE(read_shot(path, &image));
        ASSERT_EQ(image.width, 3 * scale);
        ASSERT_EQ(image.height, 2 * scale);
        for (int y = 0; y < image.height; y++) {
            for (int x = 0; x < image.width; x++) {
                // Dividing by the scale leads back to the slot a pixel came from. At scale 2,
                // pixel (5, 3) is column 2 of row 1, index 1 * 3 + 2 = 5, which is slot 9.
                ASSERT_EQ(shot_slot(image, x, y), slots[(y / scale) * 3 + x / scale]) << scale << ": " << x << "," << y;
            }
        }
        // These colours are already 8-bit values and must come back unchanged at any of the
        // scales.
        EXPECT_EQ(0, std::memcmp(image.rgb, rgb, sizeof rgb));
        std::remove(path.c_str());
    }
    std::string why;
    EXPECT_FALSE(write_shot_png((dir + "/s.png").c_str(), slots, 3, 2, rgb, 9, &why));
    EXPECT_EQ(why, "scale 9 is not 1 to 8");
    // The name is a folder: the whole picture is written, the rename fails, the temporary goes.
    ASSERT_EQ(mkdir((dir + "/taken.png").c_str(), 0755), 0);
    EXPECT_FALSE(write_shot_png((dir + "/taken.png").c_str(), slots, 3, 2, rgb, 1, &why));
    EXPECT_EQ(why, "Is a directory");
    rmdir((dir + "/taken.png").c_str());
    // rmdir refuses a folder that still holds something, so its success shows that no temporary
    // stayed behind and that the refused scale 9 made no file.
    EXPECT_EQ(rmdir(dir.c_str()), 0) << "the folder is not empty";
}

TEST(HeadlessHost, SetclockMovesTheLocalClockAndScriptTimeRunsOn) {
    readings.clear();
    std::vector<int64_t> applied_at;
    headless_observer observer;
    observer.context = &applied_at;
    observer.after_action = note_time;
    script_timeline timeline = timeline_of(
        "clock 2024-03-10 01:59:59\nwait 0.5\nsetclock 2024-03-10 03:00:00\nwait 0.5\n"
        "setclock 2024-11-03 01:59:59.90\nwait 0.2\nsetclock 2024-11-03 01:00:00\nwait 0.3\n");
    ASSERT_EQ(timeline.actions.size(), 3u);
    EXPECT_EQ(timeline.actions[1].kind, script_action_kind::set_clock);
    EXPECT_EQ(timeline.actions[1].clock.day, 3);
    EXPECT_EQ(timeline.actions[1].clock.hundredths, 90);
    captured_run run = run_with(timeline, polling_program, &observer);
    EXPECT_EQ(run.status, 0);
    const std::vector<int64_t> due = {500, 1000, 1200};
    EXPECT_EQ(applied_at, due);
    ASSERT_EQ(readings.size(), 1500u);
    struct expected {
        size_t reading;  // taken after that many polls
        int hour, minute, second, hundredths;
    };
    const expected want[] = {
        {499, 1, 59, 59, 49}, {500, 3, 0, 0, 0},     {999, 3, 0, 0, 49},  {1000, 1, 59, 59, 90},
        {1099, 1, 59, 59, 99}, {1100, 2, 0, 0, 0}, {1199, 2, 0, 0, 9},   {1200, 1, 0, 0, 0},  {1499, 1, 0, 0, 29},
    };
    for (const expected& e : want) {
        const dos_time_of_day& t = readings[e.reading];
        EXPECT_EQ(t.ti_hour, e.hour) << e.reading;
        EXPECT_EQ(t.ti_min, e.minute) << e.reading;
        EXPECT_EQ(t.ti_sec, e.second) << e.reading;
        EXPECT_EQ(t.ti_hund, e.hundredths) << e.reading;
    }
    EXPECT_EQ(run.elapsed_ms, 1500);
    const host_clock_reading& now = run.local_time;
    EXPECT_EQ(now.month, 11);
    EXPECT_EQ(now.day, 3);
}

// A host's clock and log are its own: a second host made, or run, beside it changes neither, and
// the device services are handed the running one's state.
TEST(HeadlessHost, EachHostKeepsItsOwnClockAndLog) {
    readings.clear();
    script_timeline early = timeline_of("clock 2024-06-15 10:59:55\nwait 10\n");
    script_timeline late = timeline_of("clock 2030-01-02 03:04:05\nwait 0.25\n");
    FILE* early_out = std::tmpfile();
    FILE* late_out = std::tmpfile();
    ASSERT_TRUE(early_out && late_out);
    headless_host first(early, early_out, stderr);
    headless_host second(late, late_out, stderr);
    EXPECT_EQ(first.run(tone_program), 0);
    EXPECT_EQ(second.run(polling_program), 0);
    EXPECT_EQ(first.elapsed_ms(), 1450);  // the program's own end
    EXPECT_EQ(second.elapsed_ms(), 250);
    host_clock_reading a, b;
    first.local_time(&a);
    second.local_time(&b);
    EXPECT_EQ(a.year, 2024);
    EXPECT_EQ(a.hour * 3600 + a.minute * 60 + a.second, 10 * 3600 + 59 * 60 + 56);
    EXPECT_EQ(a.hundredths, 45);
    EXPECT_EQ(b.year, 2030);
    EXPECT_EQ(b.second, 5);
    EXPECT_EQ(b.hundredths, 25);
    std::fseek(early_out, 0, SEEK_END);
    std::fseek(late_out, 0, SEEK_END);
    EXPECT_GT(std::ftell(early_out), 0);  // the tones and the exit went to the first's log
    EXPECT_EQ(std::ftell(late_out), 0);   // nothing to the second's
    std::fclose(early_out);
    std::fclose(late_out);
}

// ---- The command, through the harness ---------------------------------------------------------

TEST(ScriptCommand, ABadLineStopsBeforeTheProgramStarts) {
    // The fault is in the third line, after a valid shot. The whole script is parsed before
    // anything runs, so that shot must not be taken either.
    script_run_result r = run_script("wait 1\nshot first.png\nmouse 700 1\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "line 3: mouse: x 700 is off the screen (0 to 639)\n");
    EXPECT_EQ(r.out, "");
    shot_image image;
    EXPECT_FALSE(read_shot(r.dir + "/first.png", &image));  // nothing ran
}

TEST(ScriptCommand, AMissingScriptFileIsNamed) {
    script_run_result r = run_script("");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string missing = r.dir + "/no-such.script";
    std::string command = shell_word(ORV_SCRIPT_BIN) + " " + shell_word(missing) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512] = {};
    size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
    int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(std::string(buffer, n), "orvantilex-script: cannot read script '" + missing +
                                          "': No such file or directory\n");
}

struct command_result {
    int status = -1;
    std::string out, err;
};

// A file that cannot be opened gives an empty string. run_command relies on that when a redirect
// has left no file named out.
std::string file_text(const std::string& path) {
    std::string text;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            text.append(buffer, n);
        }
        std::fclose(file);
    }
    return text;
}

// orvantilex-script with these arguments in a fresh folder; stdout goes to out unless the
// arguments redirect it.
command_result run_command(const std::string& arguments, const std::string& redirect = "") {
    command_result result;
    script_run_result folder = run_script("");
    if (folder.status != 0) {
        result.err = folder.err;
        return result;
    }
    std::string command = "cd " + shell_word(folder.dir) + " && " + shell_word(ORV_SCRIPT_BIN) + " " + arguments +
                          " </dev/null 2>err " +
                          (redirect.empty() ? ">out" : redirect);
    int status = std::system(command.c_str());
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = file_text(folder.dir + "/out");
    result.err = file_text(folder.dir + "/err");
    return result;
}

TEST(ScriptCommand, OptionsHelpAndVersionAndWrongCommandLines) {
    struct command_case {
        const char* arguments;
        const char* redirect;
        int status;
        const char* out;   // how standard output starts
        const char* err;   // the first line of standard error, "" for none
        bool hint;         // the pointer to --help follows it (a word the command line does not take)
    };
    // The status is 2 for a command line that is refused or a script that cannot be read, and 1
    // when output cannot be written. In -xq the first letter is the one reported. The redirect >&-
    // closes standard output before the program starts, and -- ends the options, so --help after
    // it is the name of a script.
    const command_case cases[] = {
        {"--help", "", 0, "usage: orvantilex-script [OPTION]... SCRIPT\n", "", false},
        {"-h", "", 0, "usage: orvantilex-script [OPTION]... SCRIPT\n", "", false},
        {"--version", "", 0, "orvantilex-script ", "", false},
        {"--help", ">/dev/full", 1, "", "orvantilex-script: cannot write to standard output: No space left on device",
         false},
        {"--version", ">/dev/full", 1, "",
         "orvantilex-script: cannot write to standard output: No space left on device", false},
        {"--bogus run.script", "", 2, "", "orvantilex-script: unknown option '--bogus'", true},
        {"-q run.script", "", 2, "", "orvantilex-script: unknown option '-q'", true},
        {"--help=3", "", 2, "", "orvantilex-script: --help takes no value", true},
        {"--export-year 2024 -xq y.png", "", 2, "", "orvantilex-script: unknown option '-x'", true},
        {"--almanac -xq y.png", "", 2, "", "orvantilex-script: unknown option '-x'", true},
        {"", "", 2, "", "orvantilex-script: missing SCRIPT", true},
        {"a b", "", 2, "", "orvantilex-script: unexpected argument 'b'", true},
        {"--scale 2 run.script", "", 2, "", "orvantilex-script: --scale goes with --export-year", false},
        {"--export-year", "", 2, "", "orvantilex-script: --export-year needs a value", true},
        {"--export-year 2024", "", 2, "", "orvantilex-script: missing FILE", true},
        {"--export-year 0 y.png", "", 2, "", "orvantilex-script: --export-year: '0' is not a year from 1 to 9999",
         false},
        {"--export-year 10000 y.png", "", 2, "", "orvantilex-script: --export-year: '10000' is not a year", false},
        {"--export-year 20x4 y.png", "", 2, "", "orvantilex-script: --export-year: '20x4' is not a year", false},
        {"--export-year 2024 --scale 9 y.png", "", 2, "", "orvantilex-script: --scale: '9' is not a whole factor",
         false},
        {"--export-year 2024 --scale 0 y.png", "", 2, "", "orvantilex-script: --scale: '0' is not a whole factor",
         false},
        {"--export-year 2024 --scale=2 /nonexistent/y.png", "", 1, "",
         "cannot write the year page to '/nonexistent/y.png': No such file or directory", false},
        {"--export-year 2024 -", ">&-", 1, "", "orvantilex-script: standard output is closed: the page would be lost",
         false},
        {"-- --help", "", 2, "", "orvantilex-script: cannot read script '--help': No such file or directory", false},
    };
    for (const command_case& c : cases) {
        command_result r = run_command(c.arguments, c.redirect);
        EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.err;
        // A test of the start of the output, because the help text goes on after its first line.
        // Where out is "", it asks nothing of the output.
        EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << c.arguments << " printed: " << r.out;
        std::vector<std::string> err = split_lines(r.err);
        // An empty err means that nothing at all may be on standard error, and there is then no
        // first line to compare.
        if (*c.err == '\0') {
            EXPECT_EQ(r.err, "") << c.arguments;
            continue;
        }
        // err[0] below needs at least one line.
        ASSERT_FALSE(err.empty()) << c.arguments;
        EXPECT_EQ(err[0].rfind(c.err, 0), 0u) << c.arguments << " said: " << err[0];
        // What was wrong is said in one line, never followed by the whole usage.
        if (c.hint) {
            ASSERT_EQ(err.size(), 2u) << c.arguments << "\n" << r.err;
            EXPECT_EQ(err[1], "Try 'orvantilex-script --help' for more information.") << c.arguments;
        } else {
            EXPECT_EQ(err.size(), 1u) << c.arguments << "\n" << r.err;
        }
    }
    command_result version = run_command("--version");
    // The table checks how the version line begins; this checks that nothing follows it.
    EXPECT_EQ(split_lines(version.out).size(), 1u) << version.out;
}

// The real program: the pips before the hour and the tone on the hour, and Esc through its exit.
TEST(ScriptCommand, TheProgramChimesAtTheFullHourAndExitsOnEsc) {
    // The script starts seven seconds before the hour and presses Esc at 11:00:02. The wait after
    // it gives the program time to leave by itself, which is what puts the exit line in the log.
    script_run_result r = run_script("clock 2024-06-15 10:59:53\nwait 9\nkey Esc\nwait 1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = split_lines(r.out);
    // Five short tones, the long one on the hour, and the exit.
    ASSERT_EQ(lines.size(), 7u) << r.out;
    for (int i = 0; i < 5; i++) {
        // The first nine characters reach up to the point after the seconds, and the rest is taken
        // from character 11. The two digits of hundredths between them are left open.
        EXPECT_EQ(lines[i].substr(0, 9), "10:59:5" + std::to_string(5 + i) + ".") << lines[i];
        EXPECT_EQ(lines[i].substr(11), " tone 900 Hz 500 ms") << lines[i];
    }
    EXPECT_EQ(lines[5].substr(0, 9), "11:00:00.");
    EXPECT_EQ(lines[5].substr(11), " tone 1400 Hz 700 ms");
    EXPECT_EQ(lines[6].substr(0, 9), "11:00:02.");
    EXPECT_EQ(lines[6].substr(11), " exit");
}

// Every hour to the end of 9999 chimes as any other, with nothing overflowing on the way (a
// sanitizer build's report would be on standard error). The runner's virtual clock runs on past
// it, into the year the program's date line cannot name (the window's real clock is held there
// instead: tests/e2e/window_far_future.sh).
TEST(ScriptCommand, TheFarFutureChimesAsAnyTime) {
    struct far_case {
        const char* start;  // ten seconds before a full hour
        const char* last_line;
    };
    // The second, third and fourth rows lie in the first hours after well-known limits of time
    // counters: signed and unsigned 32-bit seconds since 1970, and signed 64-bit nanoseconds. The
    // last one crosses into the year 10000.
    const far_case cases[] = {
        {"1970-01-01 00:59:50", "01:00:00.00 tone 1400 Hz 700 ms"},
        {"2038-01-19 03:59:50", "04:00:00.00 tone 1400 Hz 700 ms"},
        {"2106-02-07 06:59:50", "07:00:00.00 tone 1400 Hz 700 ms"},
        {"2262-04-11 23:59:50", "00:00:00.00 tone 1400 Hz 700 ms"},
        {"5000-06-15 11:59:50", "12:00:00.00 tone 1400 Hz 700 ms"},
        {"9999-12-31 22:59:50", "23:00:00.00 tone 1400 Hz 700 ms"},
        {"9999-12-31 23:59:50", "00:00:00.00 tone 1400 Hz 700 ms"},
    };
    for (const far_case& c : cases) {
        SCOPED_TRACE(c.start);
        // The hour comes ten seconds after the start. The shot ten seconds later has the program's
        // page drawn and saved on the new date as well, and the run then goes on for another 30
        // seconds.
        script_run_result r = run_script(std::string("clock ") + c.start + "\nwait 20\nshot end.png\nwait 30\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        std::vector<std::string> lines = split_lines(r.out);
        // Five short tones and the one on the hour. There is no exit line, since no Esc is sent
        // and the script's end stops the program.
        ASSERT_EQ(lines.size(), 6u) << r.out;
        for (int i = 0; i < 5; i++) {
            // Dropping the first three characters removes the hour, so one expected text serves
            // all the rows. Here the hundredths must be exactly .00.
            EXPECT_EQ(lines[i].substr(3), "59:5" + std::to_string(5 + i) + ".00 tone 900 Hz 500 ms") << lines[i];
        }
        EXPECT_EQ(lines.back(), c.last_line);
    }
}

// The README's script example does what its names say: its shot "year 1949.png" is the page of
// 1949 (the one --export-year writes), and it runs to its end.
// The README's example, with shots put in where its comments say what the screen shows: the
// year page of 1949, the about box after the press and release (as F1 opens it, the menu bar
// aside, where the item clicked shows), and the page again after the click on the box.
TEST(ScriptCommand, TheReadmesExampleScriptDoesWhatItsNamesSay) {
    std::string readme = file_text(std::string(ORV_SOURCE_DIR) + "/README.md");
    size_t from = readme.find("\n    # start time");
    ASSERT_NE(from, std::string::npos) << "no script example in the README";
    std::vector<std::string> lines;
    for (size_t at = from + 1; readme.compare(at, 4, "    ") == 0;) {
        size_t end = readme.find('\n', at);
        lines.push_back(readme.substr(at + 4, end - at - 4));
        at = end + 1;
    }
    std::string script, before_pointer;
    bool opened = false, closed = false, pointer = false;
    for (const std::string& line : lines) {
        if (line.rfind("mouse ", 0) == 0) pointer = true;
        if (line.rfind("click ", 0) == 0 && !opened) {
            script += "shot about-open.png\n";
            opened = true;
        }
        if (line.rfind("setclock ", 0) == 0 && opened && !closed) {
            script += "shot about-closed.png\n";
            closed = true;
        }
        script += line + "\n";
        if (!pointer) before_pointer += line + "\n";
    }
    ASSERT_TRUE(opened && closed) << "the example has no click, or no setclock after it:\n" << script;
    script_run_result run = run_script(script);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    shot_image shot, page, open, about, after;
    ASSERT_TRUE(read_shot(run.dir + "/year 1949.png", &shot)) << script;
    ASSERT_EQ(run_command("--export-year 1949 " + shell_word(run.dir + "/page.png")).status, 0);
    ASSERT_TRUE(read_shot(run.dir + "/page.png", &page));
    EXPECT_EQ(count_differences(shot, page), 0);

    script_run_result f1 = run_script(before_pointer + "key F1\nwait 0.5\nshot about.png\n");
    ASSERT_EQ(f1.status, 0) << f1.err;
    ASSERT_TRUE(read_shot(f1.dir + "/about.png", &about));
    ASSERT_GT(count_differences(about, page), 0);  // F1 shows the box
    ASSERT_TRUE(read_shot(run.dir + "/about-open.png", &open));
    EXPECT_EQ(count_differences(open, about, {{0, 0, 639, 18}}), 0) << "the press and release showed no about box";
    ASSERT_TRUE(read_shot(run.dir + "/about-closed.png", &after));
    EXPECT_EQ(count_differences(after, page), 0) << "the click did not close the about box";
}

}  // namespace

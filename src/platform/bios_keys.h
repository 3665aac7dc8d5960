// The BIOS keystrokes of the keys with names: the byte getch gives first (0 for a key without an
// ASCII code, whose scan code follows) and the scan code. The program's key codes, the script
// language's key names and the window's key map all take them from here.
#pragma once
#include <cstdint>

constexpr uint8_t ASCII_BACKSPACE = 8;
constexpr uint8_t ASCII_TAB = 9;
constexpr uint8_t ASCII_ENTER = 13;
constexpr uint8_t ASCII_ESC = 27;
constexpr uint8_t ASCII_SPACE = 32;

constexpr uint8_t SCAN_ESC = 0x01;
constexpr uint8_t SCAN_BACKSPACE = 0x0E;
constexpr uint8_t SCAN_TAB = 0x0F;
constexpr uint8_t SCAN_ENTER = 0x1C;
constexpr uint8_t SCAN_SPACE = 0x39;
constexpr uint8_t SCAN_F1 = 0x3B;  // F1 to F10 in a row
constexpr uint8_t SCAN_F2 = 0x3C;
constexpr uint8_t SCAN_F10 = 0x44;
constexpr uint8_t SCAN_HOME = 0x47;
constexpr uint8_t SCAN_UP = 0x48;
constexpr uint8_t SCAN_PAGE_UP = 0x49;
constexpr uint8_t SCAN_LEFT = 0x4B;
constexpr uint8_t SCAN_RIGHT = 0x4D;
constexpr uint8_t SCAN_END = 0x4F;
constexpr uint8_t SCAN_DOWN = 0x50;
constexpr uint8_t SCAN_PAGE_DOWN = 0x51;

struct bios_key {
    const char* name;  // as scripts write it
    uint8_t ascii, scan;
};

constexpr bios_key BIOS_KEYS[] = {
    {"Enter", ASCII_ENTER, SCAN_ENTER},
    {"Esc", ASCII_ESC, SCAN_ESC},
    {"Space", ASCII_SPACE, SCAN_SPACE},
    {"Backspace", ASCII_BACKSPACE, SCAN_BACKSPACE},
    {"Tab", ASCII_TAB, SCAN_TAB},
    {"F1", 0, SCAN_F1},
    {"F2", 0, SCAN_F1 + 1},
    {"F3", 0, SCAN_F1 + 2},
    {"F4", 0, SCAN_F1 + 3},
    {"F5", 0, SCAN_F1 + 4},
    {"F6", 0, SCAN_F1 + 5},
    {"F7", 0, SCAN_F1 + 6},
    {"F8", 0, SCAN_F1 + 7},
    {"F9", 0, SCAN_F1 + 8},
    {"F10", 0, SCAN_F10},
    {"Home", 0, SCAN_HOME},
    {"Up", 0, SCAN_UP},
    {"PageUp", 0, SCAN_PAGE_UP},
    {"Left", 0, SCAN_LEFT},
    {"Right", 0, SCAN_RIGHT},
    {"End", 0, SCAN_END},
    {"Down", 0, SCAN_DOWN},
    {"PageDown", 0, SCAN_PAGE_DOWN},
};

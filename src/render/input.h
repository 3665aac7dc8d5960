// One stream of input codes from the keyboard and the mouse. It sits below the views because the
// dialogs' modal loops poll it as the main loop does.
#pragma once
#include <cstdint>

#include "platform/bios_keys.h"

constexpr int16_t INPUT_LEFT_BUTTON = -1;
constexpr int16_t INPUT_RIGHT_BUTTON = -2;
constexpr int16_t INPUT_NONE = -999;

// Key codes as the main loop and the dialogs use them: a key's byte, or 256 + scan code.
constexpr int16_t EXTENDED_KEY = 256;
constexpr int16_t KEY_BACKSPACE = ASCII_BACKSPACE;
constexpr int16_t KEY_ENTER = ASCII_ENTER;
constexpr int16_t KEY_ESC = ASCII_ESC;
constexpr int16_t KEY_SPACE = ASCII_SPACE;
constexpr int16_t KEY_F1 = EXTENDED_KEY + SCAN_F1;  // 315
constexpr int16_t KEY_F2 = EXTENDED_KEY + SCAN_F2;  // 316
constexpr int16_t KEY_HOME = EXTENDED_KEY + SCAN_HOME;  // 327
constexpr int16_t KEY_UP = EXTENDED_KEY + SCAN_UP;
constexpr int16_t KEY_PAGE_UP = EXTENDED_KEY + SCAN_PAGE_UP;
constexpr int16_t KEY_LEFT = EXTENDED_KEY + SCAN_LEFT;
constexpr int16_t KEY_RIGHT = EXTENDED_KEY + SCAN_RIGHT;  // 333
constexpr int16_t KEY_END = EXTENDED_KEY + SCAN_END;
constexpr int16_t KEY_DOWN = EXTENDED_KEY + SCAN_DOWN;
constexpr int16_t KEY_PAGE_DOWN = EXTENDED_KEY + SCAN_PAGE_DOWN;  // 337

extern int16_t mouse_x;
extern int16_t mouse_y;

int16_t poll_input(int16_t* x, int16_t* y);

// The pointer position as the program starts, (0, 0).
void input_power_on();

// What a host feeds into the device services, and what it reads back to draw over the frame.
#pragma once
#include <cstdint>

// keyboard_push stores one keystroke (ascii 0 and the scan code for a key without an ASCII code);
// a keystroke that finds the buffer full is dropped, as the BIOS does.
void keyboard_push(uint8_t ascii, uint8_t scan);
int keyboard_waiting();
// Position clamped to the screen; buttons: bit 0 left, bit 1 right.
void mouse_set_position(int16_t x, int16_t y);
void mouse_set_buttons(uint16_t buttons);

// What the host draws over the presented frame.
bool mouse_cursor_shown();
void mouse_cursor_position(int16_t* x, int16_t* y);

// The web host: the program in a browser page, built with emscripten. The page's script (web/)
// owns the canvas, the events and the audio; these files are the program's side of it.
#pragma once
#include <cstdint>

// web_screen.cpp: the emulated screen into an RGBA frame the page puts on its canvas.
// Sends what changed since the last call (the whole screen after web_screen_mark_all); nothing
// while the page is hidden.
void web_screen_present();
void web_screen_mark_all();
// Takes what the program changed in display memory or the palette since the last call, for the
// next present. True when there was anything; *palette says whether the palette changed.
bool web_screen_take_changes(bool* palette);
// Where the pointer's arrow is drawn over the frame: only while a mouse is over the canvas.
void web_screen_pointer_over(bool over);

// web_input.cpp: what the page's events queued, into the emulated keyboard and mouse.
// Takes every queued event; true when any arrived.
bool web_input_take();
// Counts a poll of the program's; true while a release waits for the program to see its press.
bool web_input_counts_poll();
void web_input_power_on();

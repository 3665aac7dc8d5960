// The window's icon, the program's emblem on a disc, built in (src/host/window/sdl/sdl_icon_data.cpp is
// written by tools/make_icon --table): ICON_SIZE rows of ICON_SIZE characters, ' ' transparent,
// '#' the disc, 'o' the emblem.
#pragma once
#include <cstdint>

extern const int ICON_SIZE;
extern const uint32_t ICON_DISC_RGB;
extern const uint32_t ICON_EMBLEM_RGB;
extern const char* const ICON_ROWS[];

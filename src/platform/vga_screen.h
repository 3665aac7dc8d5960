// The emulated adapter's screen: 640 x 480 pixels in 16 colours, 80 bytes a row in each plane,
// and the 16 x 16 tiles in which changes are tracked for the hosts.
#pragma once

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;
constexpr int SCREEN_BYTES_PER_ROW = 80;

constexpr int VGA_TILE = 16;
constexpr int VGA_TILES_X = SCREEN_WIDTH / VGA_TILE;
constexpr int VGA_TILES_Y = SCREEN_HEIGHT / VGA_TILE;

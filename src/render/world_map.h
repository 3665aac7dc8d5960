// The clock view's background: the world's land in colour 8 over rows 19 to 455.
#pragma once
#include <cstdint>

extern const uint8_t world_map_rle[];
extern const uint32_t world_map_rle_size;  // bytes, two per (value, count) pair

constexpr int16_t WORLD_MAP_FIRST_ROW = 19;
constexpr int16_t WORLD_MAP_LAST_ROW = 455;
constexpr int16_t WORLD_MAP_WORDS_PER_ROW = 40;
constexpr int16_t WORLD_MAP_BYTES_PER_ROW = 80;
constexpr uint32_t WORLD_MAP_BYTES = 437u * 80u;
constexpr int16_t WORLD_MAP_COLOUR = 8;

void draw_world_map();

// The expanding reader over any stream of (value, count) pairs: a pair gives count + 1 bytes of
// value. Past the last whole pair it gives sea (FF) and reads nothing more.
struct world_map_reader {
    const uint8_t* pairs;
    uint32_t size;  // bytes
    uint32_t next;  // offset of the next pair
    uint8_t current;
    int16_t remaining;  // -1: no run loaded
};
void world_map_reader_start(world_map_reader* reader, const uint8_t* pairs, uint32_t size);
uint8_t world_map_take_byte(world_map_reader* reader);

// draw_world_map over another stream of pairs.
void draw_world_map_from(const uint8_t* pairs, uint32_t size);

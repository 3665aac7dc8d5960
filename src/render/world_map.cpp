// The world-map background, expanded from its pairs and drawn in 16-pixel patterned pieces.
#include "render/world_map.h"

#include "platform/graphics.h"
#include "render/daylight.h"

void world_map_reader_start(world_map_reader* reader, const uint8_t* pairs, uint32_t size) {
    reader->pairs = pairs;
    reader->size = size;
    reader->next = 0;
    reader->current = 0xFF;
    reader->remaining = -1;
}

uint8_t world_map_take_byte(world_map_reader* reader) {
    if (reader->remaining < 0) {
        // A table that ends early leaves the rest of the picture as sea rather than reading on.
        if (reader->size - reader->next >= 2) {
            reader->current = reader->pairs[reader->next];
            reader->remaining = reader->pairs[reader->next + 1];
            reader->next += 2;
        } else {
            reader->current = 0xFF;
            reader->remaining = 0;
        }
    }
    reader->remaining--;
    return reader->current;
}

void draw_world_map_from(const uint8_t* pairs, uint32_t size) {
    setcolor(WORLD_MAP_COLOUR);
    world_map_reader reader;
    world_map_reader_start(&reader, pairs, size);
    bool daylight = daylight_enabled();
    if (daylight) {
        daylight_prepare(daylight_utc_now());
    }
    for (int16_t y = WORLD_MAP_FIRST_ROW; y <= WORLD_MAP_LAST_ROW; y++) {
        for (int16_t k = 0; k < WORLD_MAP_WORDS_PER_ROW; k++) {
            uint8_t hi = world_map_take_byte(&reader);
            uint8_t lo = world_map_take_byte(&reader);
            // Clear bits are land; the line sets the pattern's 1 bits, bit 15 at x = 16k.
            uint16_t pattern = (uint16_t)~(hi * 256 + lo);
            if (daylight) {
                pattern = (uint16_t)(pattern & daylight_word_mask(k, y));
            }
            if (pattern != 0) {
                setlinestyle(USERBIT_LINE, pattern, NORM_WIDTH);
                line((int16_t)(16 * k + 15), y, (int16_t)(16 * k), y);
            }
        }
    }
}

void draw_world_map() { draw_world_map_from(world_map_rle, world_map_rle_size); }

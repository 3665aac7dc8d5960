// make_icon DIR: draws the desktop icons, the studio emblem in white on a blue disc, with the
// program's own graphics kernel on the emulated screen, and writes them as DIR/orvantilex-N.png
// (N x N pixels, transparent around the disc) for the usual icon sizes.
#include <png.h>

#include <cstdio>
#include <string>

#include "platform/graphics.h"
#include "platform/vga.h"
#include "render/emblem.h"

namespace {

const int ICON_SIZES[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr int16_t DISC_COLOUR = 1;  // the standard dark blue
constexpr int16_t EMBLEM_COLOUR = 15;

// The emblem's own proportions, as the clock face shows it: 61 wide, 69 high.
constexpr int EMBLEM_WIDTH = 61;
constexpr int EMBLEM_HEIGHT = 69;

// Draws one icon at the top-left corner of a cleared screen.
void draw_icon(int size) {
    setfillstyle(SOLID_FILL, 0);
    bar(0, 0, 639, 479);
    int16_t centre = (int16_t)(size / 2);
    int16_t radius = (int16_t)((size - 1) / 2);
    setcolor(DISC_COLOUR);
    setfillstyle(SOLID_FILL, DISC_COLOUR);
    fillellipse(centre, centre, radius, radius);
    // Inside the disc: a box whose corners stay within it.
    int height = size * 5 / 8;
    int width = height * EMBLEM_WIDTH / EMBLEM_HEIGHT;
    int left = (size - width) / 2;
    int top = (size - height) / 2;
    // The figure is drawn in one-pixel lines; large icons draw it a few times, a pixel apart, so
    // that its lines keep their weight.
    int stroke = size >= 64 ? size / 64 : 1;
    for (int dy = 0; dy < stroke; dy++) {
        for (int dx = 0; dx < stroke; dx++) {
            draw_emblem((int16_t)(left + dx), (int16_t)(top + dy), (int16_t)(left + dx + width - stroke),
                        (int16_t)(top + dy + height - stroke), EMBLEM_COLOUR);
        }
    }
}

bool write_icon(const std::string& path, int size) {
    uint8_t rgb[16][3];
    vga_slot_colours_8bit(rgb);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(file);
        return false;
    }
    // setjmp stands alone in the condition: it may not be an operand of || (the C standard
    // allows it only as a whole controlling expression or compared with a constant).
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, (png_uint_32)size, (png_uint_32)size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const uint8_t* slots = vga_slots();
    png_byte row[256 * 4];
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            uint8_t slot = slots[y * SCREEN_WIDTH + x];
            for (int c = 0; c < 3; c++) {
                row[x * 4 + c] = rgb[slot][c];
            }
            row[x * 4 + 3] = slot == 0 ? 0 : 255;  // slot 0 is what lies outside the disc
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon DIR\n");
        return 2;
    }
    int16_t driver = DETECT;
    int16_t mode = 0;
    initgraph(&driver, &mode, "");
    setwritemode(COPY_PUT);
    for (int size : ICON_SIZES) {
        draw_icon(size);
        std::string path = std::string(argv[1]) + "/orvantilex-" + std::to_string(size) + ".png";
        if (!write_icon(path, size)) {
            std::fprintf(stderr, "make_icon: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}

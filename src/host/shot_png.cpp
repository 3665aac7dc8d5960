// PNG shots of the emulated screen, through libpng.
#include "host/shot_png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/vga.h"

void shot_palette(const uint8_t dac_rgb[16][3], uint8_t rgb[16][3]) {
    for (int slot = 0; slot < 16; slot++) {
        for (int c = 0; c < 3; c++) {
            rgb[slot][c] = vga_widen_dac(dac_rgb[slot][c]);
        }
    }
}

static void png_failed(png_structp png, png_const_charp message) {
    std::string* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error) {
        *error = message;
    }
    png_longjmp(png, 1);
}

static void png_warned(png_structp, png_const_charp) {}

bool write_shot_png(const char* path, const uint8_t* slots, int width, int height,
                    const uint8_t rgb[16][3], std::string* error) {
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        if (error) {
            *error = std::strerror(errno);
        }
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, png_failed, png_warned);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        if (error) {
            *error = "out of memory";
        }
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::remove(path);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int slot = 0; slot < 16; slot++) {
        palette[slot].red = rgb[slot][0];
        palette[slot].green = rgb[slot][1];
        palette[slot].blue = rgb[slot][2];
    }
    png_set_PLTE(png, info, palette, 16);
    png_write_info(png, info);
    for (int y = 0; y < height; y++) {
        png_write_row(png, slots + (size_t)y * (size_t)width);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file) != 0) {
        if (error) {
            *error = std::strerror(errno);
        }
        return false;
    }
    return true;
}

bool write_screen_shot(const char* path, std::string* error) {
    uint8_t dac_rgb[16][3];
    uint8_t rgb[16][3];
    vga_slot_colours(dac_rgb);
    shot_palette(dac_rgb, rgb);
    return write_shot_png(path, vga_slots(), SCREEN_WIDTH, SCREEN_HEIGHT, rgb, error);
}

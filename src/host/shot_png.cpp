// PNG shots of the emulated screen, through libpng.
#include "host/shot_png.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/vga_present.h"

void shot_palette(const uint8_t dac_rgb[16][3], uint8_t rgb[16][3]) {
    for (int slot = 0; slot < 16; slot++) {
        for (int c = 0; c < 3; c++) {
            rgb[slot][c] = vga_widen_dac(dac_rgb[slot][c]);
        }
    }
}

namespace {

struct png_output {
    FILE* file;
    int write_errno;  // of the first failed write, 0 while none failed
    std::string* error;
};

void png_failed(png_structp png, png_const_charp message) {
    png_output* out = static_cast<png_output*>(png_get_error_ptr(png));
    if (out->error) {
        *out->error = out->write_errno ? std::strerror(out->write_errno) : message;
    }
    png_longjmp(png, 1);
}

void png_warned(png_structp, png_const_charp) {}

void png_write_data(png_structp png, png_bytep data, size_t length) {
    png_output* out = static_cast<png_output*>(png_get_io_ptr(png));
    errno = 0;
    if (std::fwrite(data, 1, length, out->file) != length) {
        out->write_errno = errno ? errno : EIO;
        png_error(png, "write failed");
    }
}

void png_flush_data(png_structp) {}

// The folder the temporary goes to: rename() moves a file only within one file system.
std::string folder_of(const char* path) {
    const char* slash = std::strrchr(path, '/');
    if (!slash) {
        return ".";
    }
    return slash == path ? "/" : std::string(path, (size_t)(slash - path));
}

// Writes the PNG to an open file; false with error set when libpng or a write failed.
bool write_png(FILE* file, const uint8_t* slots, int width, int height, const uint8_t rgb[16][3], int scale,
               std::string* error) {
    png_output out = {file, 0, error};
    std::vector<uint8_t> row((size_t)width * (size_t)scale);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, png_failed, png_warned);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        if (error) {
            *error = "out of memory";
        }
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, png_write_data, png_flush_data);
    png_set_IHDR(png, info, (png_uint_32)(width * scale), (png_uint_32)(height * scale), 8, PNG_COLOR_TYPE_PALETTE,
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
        const uint8_t* source = slots + (size_t)y * (size_t)width;
        for (int x = 0; x < width; x++) {
            std::memset(&row[(size_t)x * (size_t)scale], source[x], (size_t)scale);
        }
        for (int copy = 0; copy < scale; copy++) {
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_shot_png(const char* path, const uint8_t* slots, int width, int height, const uint8_t rgb[16][3],
                    int scale, std::string* error) {
    std::string why;
    if (scale < 1 || scale > SHOT_MAX_SCALE) {
        if (error) {
            *error = "scale " + std::to_string(scale) + " is not 1 to " + std::to_string(SHOT_MAX_SCALE);
        }
        return false;
    }
    std::string temporary = folder_of(path) + "/.orvantilex-shot-XXXXXX";
    int fd = mkstemp(&temporary[0]);
    if (fd < 0) {
        if (error) {
            *error = std::strerror(errno);
        }
        return false;
    }
    // mkstemp makes the file private; a shot gets the modes any new file would.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        why = std::strerror(errno);
        close(fd);
    } else {
        bool written = write_png(file, slots, width, height, rgb, scale, &why);
        errno = 0;
        if (written && std::fflush(file) != 0) {
            why = std::strerror(errno ? errno : EIO);
            written = false;
        }
        errno = 0;
        if (std::fclose(file) != 0 && written) {
            why = std::strerror(errno ? errno : EIO);
            written = false;
        }
        if (written && std::rename(temporary.c_str(), path) != 0) {
            why = std::strerror(errno);
            written = false;
        }
        if (written) {
            return true;
        }
    }
    unlink(temporary.c_str());
    if (error) {
        *error = why;
    }
    return false;
}

bool write_screen_shot(const char* path, int scale, std::string* error) {
    uint8_t dac_rgb[16][3];
    uint8_t rgb[16][3];
    vga_slot_colours(dac_rgb);
    shot_palette(dac_rgb, rgb);
    return write_shot_png(path, vga_slots(), SCREEN_WIDTH, SCREEN_HEIGHT, rgb, scale, error);
}

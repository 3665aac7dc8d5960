// PNG shots of the emulated screen, through libpng.
#include "host/shot_png.h"

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

// ---- Putting the file in place ---------------------------------------------------------------
//
// A regular file (or a name that is not there yet) is replaced whole: the picture goes to a hidden
// temporary in the same folder, which is renamed over it once complete, so a reader sees the old
// file or the new one and a failure leaves the old one. Anything else that is not a folder (a
// device, a FIFO, standard output) cannot be replaced without breaking what it is, so the picture
// is written into it, as a shell's redirection would. A symbolic link is followed to the file it
// names, which is the one written.

constexpr int GUARDED_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr int GUARDED_COUNT = (int)(sizeof GUARDED_SIGNALS / sizeof GUARDED_SIGNALS[0]);
constexpr size_t TEMPORARY_SIZE = 4096;

// The temporary being written, for a signal that ends the process before it is renamed.
char pending_temporary[TEMPORARY_SIZE];
volatile sig_atomic_t temporary_pending = 0;
struct sigaction before_guard[GUARDED_COUNT];

void remove_temporary_and_go_on(int signal_number) {
    if (temporary_pending) {
        unlink(pending_temporary);
        temporary_pending = 0;
    }
    // The signal then does what it would have done without us (it is blocked until we return).
    for (int i = 0; i < GUARDED_COUNT; i++) {
        if (GUARDED_SIGNALS[i] == signal_number) {
            sigaction(signal_number, &before_guard[i], nullptr);
        }
    }
    raise(signal_number);
}

// While a temporary may exist: a signal that would end the process removes it first, and a write
// past the file size limit fails with EFBIG instead of killing the process.
class temporary_guard {
public:
    temporary_guard() {
        sigemptyset(&guarded_);
        for (int i = 0; i < GUARDED_COUNT; i++) {
            sigaddset(&guarded_, GUARDED_SIGNALS[i]);
        }
        for (int i = 0; i < GUARDED_COUNT; i++) {
            sigaction(GUARDED_SIGNALS[i], nullptr, &before_guard[i]);
            installed_[i] = before_guard[i].sa_handler != SIG_IGN;  // an ignored one stays ignored
            if (installed_[i]) {
                struct sigaction cleanup = {};
                cleanup.sa_handler = remove_temporary_and_go_on;
                cleanup.sa_mask = guarded_;
                sigaction(GUARDED_SIGNALS[i], &cleanup, nullptr);
            }
        }
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &before_xfsz_);
    }
    ~temporary_guard() {
        sigaction(SIGXFSZ, &before_xfsz_, nullptr);
        for (int i = 0; i < GUARDED_COUNT; i++) {
            if (installed_[i]) {
                sigaction(GUARDED_SIGNALS[i], &before_guard[i], nullptr);
            }
        }
    }
    temporary_guard(const temporary_guard&) = delete;
    temporary_guard& operator=(const temporary_guard&) = delete;

    // mkstemp of folder + the hidden name into pending_temporary, with no moment at which the file
    // exists and a signal would not remove it. -1 with errno set when it cannot be made.
    int make(const std::string& folder) {
        const char name[] = "/.orvantilex-shot-XXXXXX";
        if (folder.size() + sizeof name > TEMPORARY_SIZE) {
            errno = ENAMETOOLONG;
            return -1;
        }
        sigset_t old;
        sigprocmask(SIG_BLOCK, &guarded_, &old);
        std::memcpy(pending_temporary, folder.data(), folder.size());
        std::memcpy(pending_temporary + folder.size(), name, sizeof name);
        int fd = mkstemp(pending_temporary);
        int made_errno = errno;
        temporary_pending = fd >= 0;
        sigprocmask(SIG_SETMASK, &old, nullptr);
        errno = made_errno;
        return fd;
    }
    // The temporary is gone: renamed into place, or removed here.
    void done(bool remove) {
        sigset_t old;
        sigprocmask(SIG_BLOCK, &guarded_, &old);
        if (remove && temporary_pending) {
            unlink(pending_temporary);
        }
        temporary_pending = 0;
        sigprocmask(SIG_SETMASK, &old, nullptr);
    }

private:
    sigset_t guarded_;
    bool installed_[GUARDED_COUNT];
    struct sigaction before_xfsz_;
};

// The folder a file of path goes in: rename() moves a file only within one file system.
std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows symbolic links from path to the name they lead to, which is not there yet, each relative
// one from its link's folder, as open() would. False with errno set on a loop.
bool follow_links(const char* path, std::string* target) {
    std::string name = path;
    for (int hops = 0; hops < 40; hops++) {
        struct stat info;
        if (lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            *target = name;
            return true;
        }
        char link[TEMPORARY_SIZE];
        ssize_t length = readlink(name.c_str(), link, sizeof link - 1);
        if (length < 0) {
            return false;
        }
        link[length] = '\0';
        name = link[0] == '/' ? std::string(link) : folder_of(name) + "/" + link;
    }
    errno = ELOOP;
    return false;
}

// fflush and fclose, with the first failure's reason.
bool close_written(FILE* file, bool written, std::string* why) {
    errno = 0;
    if (written && std::fflush(file) != 0) {
        *why = std::strerror(errno ? errno : EIO);
        written = false;
    }
    errno = 0;
    if (std::fclose(file) != 0 && written) {
        *why = std::strerror(errno ? errno : EIO);
        written = false;
    }
    return written;
}

struct png_picture {
    const uint8_t* slots;
    int width, height;
    const uint8_t (*rgb)[3];
    int scale;
};

// Into something that is not replaced: its own bytes are the picture's.
bool write_through(int fd, const png_picture& picture, std::string* why) {
    FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!file) {
        *why = std::strerror(errno);
        if (fd >= 0) {
            close(fd);
        }
        return false;
    }
    bool written = write_png(file, picture.slots, picture.width, picture.height, picture.rgb, picture.scale, why);
    return close_written(file, written, why);
}

// A new file or a regular one: the picture whole under a temporary name, then renamed to target.
// A file replaced keeps its permissions, and its owner and group as far as this process may give
// them.
bool replace(temporary_guard& guard, const std::string& target, const struct stat* old, const png_picture& picture,
             std::string* why) {
    int fd = guard.make(folder_of(target));
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    if (old) {
        if (fchown(fd, old->st_uid, old->st_gid) != 0) {
            int ignored = fchown(fd, (uid_t)-1, old->st_gid);  // the group at least, where we are in it
            (void)ignored;
        }
        fchmod(fd, old->st_mode & 07777);  // after fchown, which may clear set-id bits
    } else {
        // mkstemp makes the file private; a new picture gets the modes any new file would.
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    bool written = write_through(fd, picture, why);
    if (written && std::rename(pending_temporary, target.c_str()) != 0) {
        *why = std::strerror(errno);
        written = false;
    }
    guard.done(!written);
    return written;
}

}  // namespace

bool write_shot_png(const char* path, const uint8_t* slots, int width, int height, const uint8_t rgb[16][3],
                    int scale, std::string* error, shot_dash dash) {
    std::string why;
    if (scale < 1 || scale > SHOT_MAX_SCALE) {
        if (error) {
            *error = "scale " + std::to_string(scale) + " is not 1 to " + std::to_string(SHOT_MAX_SCALE);
        }
        return false;
    }
    const png_picture picture = {slots, width, height, rgb, scale};
    temporary_guard guard;
    bool written = false;
    struct stat info;
    size_t length = std::strlen(path);
    if (dash == shot_dash::standard_output && std::strcmp(path, "-") == 0) {
        written = write_through(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3), picture, &why);
    } else if (stat(path, &info) == 0) {
        // Through every link, /proc's too (/dev/stdout names whatever standard output is).
        char* real = S_ISREG(info.st_mode) ? realpath(path, nullptr) : nullptr;
        if (S_ISDIR(info.st_mode)) {
            why = std::strerror(EISDIR);
        } else if (!S_ISREG(info.st_mode)) {
            written = write_through(open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC), picture, &why);
        } else if (!real) {
            why = std::strerror(errno);
        } else {
            written = replace(guard, real, &info, picture, &why);
        }
        std::free(real);
    } else if (errno != ENOENT) {
        why = std::strerror(errno);
    } else if (length > 0 && path[length - 1] == '/') {
        why = std::strerror(EISDIR);  // a name ending in a slash names a folder
    } else {
        // A new file; where a link points to a name not there yet, at that name.
        std::string target;
        if (!follow_links(path, &target)) {
            why = std::strerror(errno);
        } else {
            written = replace(guard, target, nullptr, picture, &why);
        }
    }
    if (!written && error) {
        *error = why;
    }
    return written;
}

bool write_screen_shot(const char* path, int scale, std::string* error, shot_dash dash) {
    uint8_t dac_rgb[16][3];
    uint8_t rgb[16][3];
    vga_slot_colours(dac_rgb);
    shot_palette(dac_rgb, rgb);
    return write_shot_png(path, vga_slots(), SCREEN_WIDTH, SCREEN_HEIGHT, rgb, scale, error, dash);
}

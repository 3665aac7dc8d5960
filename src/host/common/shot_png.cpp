// PNG shots of the emulated screen, through libpng.
#include "host/common/shot_png.h"

#include <fcntl.h>
#include <limits.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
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
    FILE* file;                    // where the bytes go, or where nullptr:
    std::vector<uint8_t>* memory;  // where they are kept
    int write_errno;               // of the first failed write, 0 while none failed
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
    if (!out->file) {
        try {
            out->memory->insert(out->memory->end(), data, data + length);
        } catch (const std::bad_alloc&) {  // must not unwind through libpng
            out->write_errno = ENOMEM;
        }
        if (out->write_errno) {
            png_error(png, "write failed");
        }
        return;
    }
    errno = 0;
    if (std::fwrite(data, 1, length, out->file) != length) {
        out->write_errno = errno ? errno : EIO;
        png_error(png, "write failed");
    }
}

void png_flush_data(png_structp) {}

// Writes the PNG to an open file, or where file is nullptr to the end of memory; false with error
// set when libpng or a write failed.
bool write_png(FILE* file, std::vector<uint8_t>* memory, const uint8_t* slots, int width, int height,
               const uint8_t rgb[16][3], int scale, std::string* error) {
    png_output out = {file, memory, 0, error};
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
// file or the new one and a failure leaves the old one. The folder is opened and the temporary is
// made and renamed relative to it, so a path as long as the system takes stays one it takes.
// Where a file that may be written cannot be replaced so (its folder takes no new file, a sticky
// folder keeps it for its owner, it has other hard links, something is mounted on it), it is written
// in place, as a shell's redirection would, keeping its mode, owner and links: the picture is made
// in memory and its room reserved before the first old byte is overwritten.
// Anything else that is not a folder (a device, a FIFO, standard output) cannot be replaced without
// breaking what it is, so the picture is written into it. A symbolic link is followed to the file
// it names, which is the one written.

constexpr int GUARDED_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr int GUARDED_COUNT = (int)(sizeof GUARDED_SIGNALS / sizeof GUARDED_SIGNALS[0]);
constexpr char TEMPORARY_PREFIX[] = ".orvantilex-shot-";
constexpr int TEMPORARY_LETTERS = 6;

// The temporary being written, for a signal that ends the process before it is renamed: its name
// in the folder open as pending_folder, -1 while there is none; and what the signals did before.
// A signal handler is handed nothing, so this is its one object.
struct signal_cleanup {
    char pending_temporary[sizeof TEMPORARY_PREFIX + TEMPORARY_LETTERS];
    volatile sig_atomic_t pending_folder = -1;
    struct sigaction before_guard[GUARDED_COUNT];
};
signal_cleanup cleanup_state;

void remove_temporary_and_go_on(int signal_number) {
    if (cleanup_state.pending_folder >= 0) {
        unlinkat(cleanup_state.pending_folder, cleanup_state.pending_temporary, 0);
        cleanup_state.pending_folder = -1;
    }
    // The signal then does what it would have done without us (it is blocked until we return).
    for (int i = 0; i < GUARDED_COUNT; i++) {
        if (GUARDED_SIGNALS[i] == signal_number) {
            sigaction(signal_number, &cleanup_state.before_guard[i], nullptr);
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
            sigaction(GUARDED_SIGNALS[i], nullptr, &cleanup_state.before_guard[i]);
            installed_[i] = cleanup_state.before_guard[i].sa_handler != SIG_IGN;  // an ignored one stays ignored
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
                sigaction(GUARDED_SIGNALS[i], &cleanup_state.before_guard[i], nullptr);
            }
        }
    }
    temporary_guard(const temporary_guard&) = delete;
    temporary_guard& operator=(const temporary_guard&) = delete;

    // A new private file of the hidden name in folder, named in pending_temporary, with no moment
    // at which it exists and a signal would not remove it. -1 with errno set when it cannot be made.
    int make(int folder) {
        static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        uint64_t state = (uint64_t)now.tv_nsec ^ ((uint64_t)now.tv_sec << 30) ^ ((uint64_t)getpid() << 40);
        sigset_t old;
        sigprocmask(SIG_BLOCK, &guarded_, &old);
        std::memcpy(cleanup_state.pending_temporary, TEMPORARY_PREFIX, sizeof TEMPORARY_PREFIX - 1);
        int fd = -1;
        for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
            // splitmix64: another name for each attempt, as mkstemp would try.
            state += 0x9E3779B97F4A7C15u;
            uint64_t bits = state;
            bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9u;
            bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBu;
            bits ^= bits >> 31;
            for (int i = 0; i < TEMPORARY_LETTERS; i++, bits >>= 6) {
                cleanup_state.pending_temporary[sizeof TEMPORARY_PREFIX - 1 + i] = letters[bits % (sizeof letters - 1)];
            }
            cleanup_state.pending_temporary[sizeof cleanup_state.pending_temporary - 1] = '\0';
            fd = openat(folder, cleanup_state.pending_temporary, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 && errno != EEXIST) {
                break;
            }
        }
        int made_errno = errno;
        cleanup_state.pending_folder = fd >= 0 ? folder : -1;
        sigprocmask(SIG_SETMASK, &old, nullptr);
        errno = made_errno;
        return fd;
    }
    // The temporary is gone: renamed into place, or removed here.
    void done(bool remove) {
        sigset_t old;
        sigprocmask(SIG_BLOCK, &guarded_, &old);
        if (remove && cleanup_state.pending_folder >= 0) {
            unlinkat(cleanup_state.pending_folder, cleanup_state.pending_temporary, 0);
        }
        cleanup_state.pending_folder = -1;
        sigprocmask(SIG_SETMASK, &old, nullptr);
    }

private:
    sigset_t guarded_;
    bool installed_[GUARDED_COUNT];
    struct sigaction before_xfsz_;
};

// The folder a file of path goes in ("." for none, "/" for the root) and its name there.
void split_path(const std::string& path, std::string* folder, std::string* name) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        *folder = ".";
        *name = path;
        return;
    }
    *folder = slash == 0 ? "/" : path.substr(0, slash);
    *name = path.substr(slash + 1);
}

// A folder, open (for the *at calls only), and a name in it.
struct file_place {
    int folder = -1;
    std::string name;
    file_place() = default;
    file_place(const file_place&) = delete;
    file_place& operator=(const file_place&) = delete;
    ~file_place() {
        if (folder >= 0) {
            close(folder);
        }
    }
};

// Follows symbolic links from path to the file they lead to, or the name that is not there yet,
// each relative one from its link's folder, as open() would, and opens that file's folder: rename()
// moves a file only within one file system. False with errno set on a loop or a folder that cannot
// be opened.
bool find_place(const char* path, file_place* place) {
    std::string folder, name;
    split_path(path, &folder, &name);
    int base = AT_FDCWD;
    for (int hops = 0; hops < 40; hops++) {
        int opened = openat(base, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        int open_errno = errno;
        if (base != AT_FDCWD) {
            close(base);
        }
        if (opened < 0) {
            errno = open_errno;
            return false;
        }
        base = opened;
        struct stat info;
        if (fstatat(base, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(info.st_mode)) {
            place->folder = base;
            place->name = name;
            return true;
        }
        char link[PATH_MAX];
        ssize_t length = readlinkat(base, name.c_str(), link, sizeof link - 1);
        if (length < 0) {
            int read_errno = errno;
            close(base);
            errno = read_errno;
            return false;
        }
        link[length] = '\0';
        split_path(link, &folder, &name);
    }
    close(base);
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
    const std::string* bytes;  // not null: a file made already (write_file_whole), written as it is
};

// The file's bytes to an open file, or where file is nullptr to the end of memory.
bool write_picture(FILE* file, std::vector<uint8_t>* memory, const png_picture& picture, std::string* why) {
    if (!picture.bytes) {
        return write_png(file, memory, picture.slots, picture.width, picture.height, picture.rgb, picture.scale,
                         why);
    }
    if (!file) {
        memory->assign(picture.bytes->begin(), picture.bytes->end());
        return true;
    }
    errno = 0;
    if (std::fwrite(picture.bytes->data(), 1, picture.bytes->size(), file) != picture.bytes->size()) {
        *why = std::strerror(errno ? errno : EIO);
        return false;
    }
    return true;
}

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
    bool written = write_picture(file, nullptr, picture, why);
    return close_written(file, written, why);
}

// Over the bytes of an open regular file: nothing of the old file is touched until the picture is
// whole in memory and the file may grow to its size, and the old file's longer tail is cut off last.
bool overwrite(int fd, const png_picture& picture, std::string* why) {
    std::vector<uint8_t> bytes;
    if (!write_picture(nullptr, &bytes, picture, why)) {
        return false;
    }
    const off_t size = (off_t)bytes.size();
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && (rlim_t)size > limit.rlim_cur) {
        *why = std::strerror(EFBIG);
        return false;
    }
    // A file system that cannot reserve (EOPNOTSUPP) is written all the same.
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
        *why = std::strerror(errno);
        return false;
    }
    for (off_t done = 0; done < size;) {
        ssize_t wrote = pwrite(fd, bytes.data() + done, (size_t)(size - done), done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            *why = std::strerror(wrote < 0 ? errno : EIO);
            return false;
        }
        done += wrote;
    }
    if (ftruncate(fd, size) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    return true;
}

// The regular file path names, written in place: opened by that name as a shell's redirection
// opens it, and written only while it still is a regular file.
bool write_in_place(const char* path, const png_picture& picture, std::string* why) {
    int fd = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    struct stat info;
    bool written = false;
    if (fstat(fd, &info) != 0) {
        *why = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        *why = "it is no longer a regular file";
    } else {
        written = overwrite(fd, picture, why);
    }
    if (close(fd) != 0 && written) {
        *why = std::strerror(errno);
        written = false;
    }
    return written;
}

// A new file or a regular one (old): the picture whole under a temporary name, then renamed to the
// name path leads to, or in place where that cannot be done. A file replaced keeps its permissions,
// and its owner and group as far as this process may give them.
bool replace(temporary_guard& guard, const char* path, const struct stat* old, const png_picture& picture,
             std::string* why) {
    file_place place;
    bool found = find_place(path, &place);
    if (old) {
        // Where the links' texts do not lead to the file the name opens (a /proc link to a file that
        // has been moved or deleted), that file, not whatever is at the text's place, is written.
        struct stat there;
        bool same = found && fstatat(place.folder, place.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                    there.st_dev == old->st_dev && there.st_ino == old->st_ino;
        if (!same || old->st_nlink > 1) {
            return write_in_place(path, picture, why);
        }
    } else if (!found) {
        *why = std::strerror(errno);
        return false;
    }
    int fd = guard.make(place.folder);
    if (fd < 0) {
        int made_errno = errno;
        if (old && (made_errno == EACCES || made_errno == EPERM)) {
            return write_in_place(path, picture, why);  // a folder that takes no new file
        }
        *why = std::strerror(made_errno);
        return false;
    }
    if (old) {
        if (fchown(fd, old->st_uid, old->st_gid) != 0) {
            int ignored = fchown(fd, (uid_t)-1, old->st_gid);  // the group at least, where we are in it
            (void)ignored;
        }
        fchmod(fd, old->st_mode & 07777);  // after fchown, which may clear set-id bits
    } else {
        // The temporary is private; a new picture gets the modes any new file would.
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    if (!write_through(fd, picture, why)) {
        guard.done(true);
        return false;
    }
    if (renameat(place.folder, cleanup_state.pending_temporary, place.folder, place.name.c_str()) != 0) {
        int rename_errno = errno;
        guard.done(true);
        // A sticky folder's file of another owner, or a file something is mounted on.
        if (old && (rename_errno == EPERM || rename_errno == EACCES || rename_errno == EBUSY)) {
            return write_in_place(path, picture, why);
        }
        *why = std::strerror(rename_errno);
        return false;
    }
    guard.done(false);
    return true;
}

}  // namespace

namespace {

bool write_file(const char* path, const png_picture& picture, std::string* error, shot_dash dash) {
    std::string why;
    temporary_guard guard;
    bool written = false;
    struct stat info;
    size_t length = std::strlen(path);
    if (dash == shot_dash::standard_output && std::strcmp(path, "-") == 0) {
        written = write_through(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3), picture, &why);
    } else if (stat(path, &info) == 0) {
        // Through every link, /proc's too (/dev/stdout names whatever standard output is).
        if (S_ISDIR(info.st_mode)) {
            why = std::strerror(EISDIR);
        } else if (!S_ISREG(info.st_mode)) {
            written = write_through(open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC), picture, &why);
        } else {
            written = replace(guard, path, &info, picture, &why);
        }
    } else if (errno != ENOENT) {
        why = std::strerror(errno);
    } else if (length > 0 && path[length - 1] == '/') {
        why = std::strerror(EISDIR);  // a name ending in a slash names a folder
    } else {
        // A new file; where a link points to a name not there yet, at that name.
        written = replace(guard, path, nullptr, picture, &why);
    }
    if (!written && error) {
        *error = why;
    }
    return written;
}

}  // namespace

bool write_shot_png(const char* path, const uint8_t* slots, int width, int height, const uint8_t rgb[16][3],
                    int scale, std::string* error, shot_dash dash) {
    if (scale < 1 || scale > SHOT_MAX_SCALE) {
        if (error) {
            *error = "scale " + std::to_string(scale) + " is not 1 to " + std::to_string(SHOT_MAX_SCALE);
        }
        return false;
    }
    return write_file(path, png_picture{slots, width, height, rgb, scale, nullptr}, error, dash);
}

bool write_file_whole(const char* path, const std::string& bytes, std::string* error, shot_dash dash) {
    return write_file(path, png_picture{nullptr, 0, 0, nullptr, 1, &bytes}, error, dash);
}

bool write_screen_shot(const char* path, int scale, std::string* error, shot_dash dash) {
    uint8_t dac_rgb[16][3];
    uint8_t rgb[16][3];
    vga_slot_colours(dac_rgb);
    shot_palette(dac_rgb, rgb);
    return write_shot_png(path, vga_slots(), SCREEN_WIDTH, SCREEN_HEIGHT, rgb, scale, error, dash);
}

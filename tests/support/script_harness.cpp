// Runs orvantilex-script in a child process and reads its PNG shots with libpng.
#include "script_harness.h"

#include <fcntl.h>
#include <ftw.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The vector is built on the first call, and fresh_directory makes that call before it registers
// the exit handler. Exit work runs in reverse order, so the handler still finds the vector alive.
std::vector<std::string>& made_directories() {
    static std::vector<std::string> directories;
    return directories;
}

int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
    return std::remove(path);
}

void remove_made_directories() {
    for (const std::string& dir : made_directories()) {
        // FTW_DEPTH visits a directory's contents before the directory itself, which remove can
        // delete only when empty. FTW_PHYS keeps the walk from following symbolic links out of the
        // tree.
        nftw(dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
}

std::string fresh_directory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/orv-script-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so it needs a writable,
    // zero-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        return "";
    }
    if (!std::getenv("ORV_KEEP_SCRIPT_DIRS")) {
        // The list is empty only before the first directory is recorded, so the handler is
        // registered once.
        if (made_directories().empty()) {
            std::atexit(remove_made_directories);
        }
        made_directories().push_back(name.data());
    }
    return name.data();
}

bool write_file(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Buffered bytes may reach the disk only at the close, so its result counts too. It stands
    // first in the condition so that the file is closed even after a short write.
    return std::fclose(file) == 0 && ok;
}

}  // namespace

script_run_result run_script(const std::string& script_text, int timeout_seconds,
                             const std::vector<std::string>& options) {
    script_run_result result{-1, "", "", fresh_directory()};
    if (result.dir.empty()) {
        result.err = "run_script: cannot make a temporary directory";
        return result;
    }
    const std::string script_path = result.dir + "/run.script";
    if (!write_file(script_path, script_text)) {
        result.err = "run_script: cannot write " + script_path;
        return result;
    }
    // Made before the fork: the child only execs.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(ORV_SCRIPT_BIN));
    for (const std::string& option : options) {
        argv.push_back(const_cast<char*>(option.c_str()));
    }
    // The bare name is enough because the child changes to result.dir first. For the same reason
    // ORV_SCRIPT_BIN has to be a path that still holds after that change.
    argv.push_back(const_cast<char*>("run.script"));
    argv.push_back(nullptr);
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
        result.err = "run_script: pipe failed";
        return result;
    }
    pid_t child = fork();
    if (child < 0) {
        result.err = "run_script: fork failed";
        return result;
    }
    if (child == 0) {
        // From here on the child's own messages go into the pipes too, so a failed start can be
        // read in result.err beside status 127.
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(out_pipe[1]);
        close(err_pipe[0]);
        close(err_pipe[1]);
        int null_input = open("/dev/null", O_RDONLY);
        if (null_input >= 0) {
            dup2(null_input, 0);
        }
        if (chdir(result.dir.c_str()) != 0) {
            // _exit skips the exit handlers. A plain exit would run remove_made_directories in the
            // child and delete directories the parent still uses.
            _exit(127);
        }
        execv(ORV_SCRIPT_BIN, argv.data());
        std::fprintf(stderr, "run_script: cannot start %s: %s\n", ORV_SCRIPT_BIN, std::strerror(errno));
        _exit(127);
    }
    // The parent must give up its copies of the write ends. While one is open, read never reports
    // the end of the output and the loop would last until the deadline.
    close(out_pipe[1]);
    close(err_pipe[1]);

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_pipes = 2;
    bool timed_out = false;
    // Both pipes are drained together. Reading one to its end first could leave the child blocked
    // on the other once that was full.
    while (open_pipes > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        // One wait lasts a second at most, then the deadline is looked at again. With 250 ms left
        // it waits just those 250.
        int ready = poll(fds, 2, (int)std::min<long long>(left.count(), 1000));
        if (ready < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; i++) {
            // A hang-up can be reported while output is still in the pipe, so it only leads to
            // another read. The end is taken from read returning 0.
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                char buffer[65536];
                ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    sinks[i]->append(buffer, (size_t)n);
                } else if (n == 0 || errno != EINTR) {
                    close(fds[i].fd);
                    // poll passes over negative descriptors, so the other pipe can go on alone.
                    fds[i].fd = -1;
                    open_pipes--;
                }
            }
        }
    }
    if (timed_out) {
        kill(child, SIGKILL);
    }
    // Pipes are still open here when the loop ended on the deadline or on a poll error.
    for (pollfd& fd : fds) {
        if (fd.fd >= 0) {
            close(fd.fd);
        }
    }
    int wait_status = 0;
    // The child is waited for even after a kill, or it would remain as a zombie. A signal may
    // interrupt the wait, which then starts again.
    while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
    }
    // Tested first, because the SIGKILL sent above would otherwise be reported as 128 + 9 = 137.
    if (timed_out) {
        result.status = -1;
        result.err += "\nrun_script: killed after " + std::to_string(timeout_seconds) + " s\n";
    } else if (WIFEXITED(wait_status)) {
        result.status = WEXITSTATUS(wait_status);
    } else if (WIFSIGNALED(wait_status)) {
        result.status = 128 + WTERMSIG(wait_status);
    }
    return result;
}

bool read_shot(const std::string& path, shot_image* image) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::fclose(file);
        return false;
    }
    // An error in any libpng call below jumps back to this point, so the reader and the file are
    // released here. The image is filled in as decoding goes on and may be partly overwritten when
    // false is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // The rows are read in a single pass, which an interlaced picture would not allow.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_set_packing(png);  // narrower depths to one byte per pixel
    // Brings the info up to date with the packing asked for above, and has to come before the
    // first row is read.
    png_read_update_info(png, info);
    image->width = (int)png_get_image_width(png, info);
    image->height = (int)png_get_image_height(png, info);
    image->slots.assign((size_t)image->width * (size_t)image->height, 0);
    std::memset(image->rgb, 0, sizeof image->rgb);
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries)) {
        // The image keeps 16 colours, and palette entries beyond those are dropped.
        for (int i = 0; i < entries && i < 16; i++) {
            image->rgb[i][0] = palette[i].red;
            image->rgb[i][1] = palette[i].green;
            image->rgb[i][2] = palette[i].blue;
        }
    }
    for (int y = 0; y < image->height; y++) {
        png_read_row(png, image->slots.data() + (size_t)y * (size_t)image->width, nullptr);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

uint8_t shot_slot(const shot_image& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
        return 255;
    }
    return image.slots[(size_t)y * (size_t)image.width + (size_t)x];
}

int count_slot(const shot_image& image, uint8_t slot, int left, int top, int right, int bottom) {
    int count = 0;
    // Clipped at all four sides: left -5 starts at 0, and a right edge past the picture stops at
    // width - 1. A rectangle wholly outside gives 0.
    for (int y = top < 0 ? 0 : top; y <= bottom && y < image.height; y++) {
        for (int x = left < 0 ? 0 : left; x <= right && x < image.width; x++) {
            count += image.slots[(size_t)y * (size_t)image.width + (size_t)x] == slot;
        }
    }
    return count;
}

// Only slot numbers are compared. Two pictures with equal slots but different palettes give 0.
int count_differences(const shot_image& a, const shot_image& b, const std::vector<shot_rect>& ignore) {
    if (a.width != b.width || a.height != b.height) {
        return -1;
    }
    int count = 0;
    for (int y = 0; y < a.height; y++) {
        for (int x = 0; x < a.width; x++) {
            size_t i = (size_t)y * (size_t)a.width + (size_t)x;
            if (a.slots[i] == b.slots[i]) {
                continue;
            }
            bool ignored = false;
            for (const shot_rect& r : ignore) {
                // Rectangles may overlap, since a pixel is left out as soon as one of them holds
                // it.
                ignored = ignored || (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom);
            }
            count += !ignored;
        }
    }
    return count;
}

// Empty lines are kept, but a final line end adds none: "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

std::string shell_word(const std::string& text) {
    std::string word = "'";
    for (char c : text) {
        if (c == '\'') {
            word += "'\\''";
        } else {
            word += c;
        }
    }
    return word + "'";
}

bool has_exit_line(const std::string& out) {
    for (const std::string& line : split_lines(out)) {
        // The time takes 11 characters and " exit" another 5, hence 16. The digits themselves are
        // not checked.
        if (line.size() == 16 && line.compare(11, 5, " exit") == 0) {
            return true;
        }
    }
    return false;
}

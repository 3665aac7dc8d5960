// The screen as a PNG: 8-bit indexed, each pixel its palette slot 0-15, the PLTE the 16 colours
// the slots show. The cursor is not part of it.
#pragma once
#include <cstdint>
#include <string>

constexpr int SHOT_MAX_SCALE = 8;

// What a file name of "-" means: a file of that name (a script's shot), or standard output (the
// year page export's command line).
enum class shot_dash { file_name, standard_output };

// DAC components 0-63 to 0-255, rounded to nearest.
void shot_palette(const uint8_t dac_rgb[16][3], uint8_t rgb[16][3]);

// slots: width x height bytes, row-major, each 0-15. Each becomes a scale x scale block (1 to
// SHOT_MAX_SCALE). Where path leads (through symbolic links):
// - a regular file or nothing yet: the picture is written to a hidden temporary in that folder and
//   renamed to the name once it is whole, so the name holds the old file or the whole new one,
//   never a part. A replaced file keeps its permissions, and its owner and group where the process
//   may set them; a new one gets 0666 less the umask. On any failure, and on SIGTERM, SIGINT,
//   SIGHUP or SIGQUIT meanwhile, the temporary is removed; a write past the file size limit fails
//   with "File too large" instead of ending the process. The temporary is made in the folder opened,
//   so any path the system takes may be written.
// - a regular file that may be written but not so replaced (its folder takes no new file, a sticky
//   folder keeps it for its owner, it has other hard links, something is mounted on it, or the
//   links' texts do not lead to it): written in place, keeping its mode, owner and links, its old
//   bytes overwritten only once the picture is whole in memory and the room for it reserved.
// - a folder (or a name ending in "/"): refused, "Is a directory".
// - anything else (a device, a FIFO; standard output for "-" when dash says so): written into.
// error says why when false is returned.
bool write_shot_png(const char* path, const uint8_t* slots, int width, int height, const uint8_t rgb[16][3],
                    int scale, std::string* error, shot_dash dash = shot_dash::file_name);

// Any file's bytes, written exactly as write_shot_png writes a picture (the same placing, the same
// failures); the calendar file export uses it.
bool write_file_whole(const char* path, const std::string& bytes, std::string* error,
                      shot_dash dash = shot_dash::file_name);

// The emulated screen as it is now.
bool write_screen_shot(const char* path, int scale, std::string* error, shot_dash dash = shot_dash::file_name);

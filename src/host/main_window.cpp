// orvantilex: the program in a desktop window.
#include "app/main_loop.h"
#include "platform/civil_date.h"
#include "platform/device_inputs.h"
#include "platform/host_interface.h"
#include "host/sdl_host.h"
#include "platform/vga.h"

int main() {
    sdl_host_options options;
    if (!sdl_host_open(options)) {
        return 1;
    }
    platform_use_host(sdl_host());
    int status = 0;
    try {
        orvantilex_main();
    } catch (const host_stop& stop) {
        status = stop.status;  // the window was closed
    }
    platform_use_host(nullptr);
    sdl_host_close();
    return status;
}

// orvantilex-script SCRIPT: the program on the headless host, fed by a script.
#include "app/main_loop.h"
#include "host/script.h"

int main(int argc, char** argv) {
    return script_main(argc, argv, orvantilex_main);
}

// Tessarvane: the presentation's entry point.
#include "app/main_loop.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    int code = runProgram(argc, argv);
    platformShutdown();
    return code;
}

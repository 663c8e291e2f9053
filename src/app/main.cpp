// Tessarvane: the presentation's entry point.
#include "app/main_loop.h"
#include "platform/process_end.h"

int main(int argc, char** argv) {
    endProcess(runProgram(argc, argv));
}

#include "app/shutdown.h"

#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>

void endProcess(int exitCode) {
    std::fflush(stdout);
    std::fflush(stderr);
    platformShutdown();
    std::exit(exitCode);
}

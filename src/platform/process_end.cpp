#include "platform/process_end.h"

#include "platform/message_box.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>

namespace {

ShutdownRoutine shutdownRoutine = nullptr;
bool runFailed = false; // the shutdown routine found the run cut short

void runShutdownRoutine() {
    // Taken before it runs: a failure reported from inside the shutdown cannot start it again.
    ShutdownRoutine routine = shutdownRoutine;
    shutdownRoutine = nullptr;
    if (routine != nullptr && routine()) {
        runFailed = true;
    }
}

} // namespace

void setShutdownRoutine(ShutdownRoutine routine) {
    shutdownRoutine = routine;
}

void endProcess(int exitCode) {
    runShutdownRoutine();
    std::fflush(stdout);
    std::fflush(stderr);
    platformShutdown();
    std::exit(exitCode == 0 && runFailed ? 1 : exitCode);
}

void endProcessWithMessage(const char* caption, const char* text, int exitCode) {
    runShutdownRoutine();
    showMessageBox(caption, text, MessageBoxStyle::OkInformation);
    endProcess(exitCode);
}

#include "app/main_loop.h"

#include "app/frame_driver_seam.h"
#include "app/gl_window.h"
#include "app/settings.h"
#include "app/setup_dialog.h"
#include "platform/platform.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// Asset paths are relative to the run directory, so the program works from there.
bool enterRunDirectory(const std::string& requested) {
    std::string dir = requested.empty() ? platformProgramDirectory() : requested;
    if (dir.empty()) {
        return true;
    }
    std::error_code error;
    std::filesystem::current_path(dir, error);
    if (error) {
        std::fprintf(stderr, "tessarvane: cannot use '%s' as the run directory: %s\n", dir.c_str(),
                     error.message().c_str());
        return false;
    }
    return true;
}

} // namespace

int runProgram(int argc, const char* const* argv) {
    CommandLine choices;
    std::string error;
    if (!parseCommandLine(argc, argv, choices, error)) {
        std::fprintf(stderr, "tessarvane: %s\n\n", error.c_str());
        printUsage(stderr);
        return 2;
    }
    if (choices.help) {
        printUsage(stdout);
        return 0;
    }
    if (!enterRunDirectory(choices.dataDir)) {
        return 2;
    }
    return winMain(choices);
}

int winMain(const CommandLine& choices) {
    setupDialogPresets.music = choices.music;
    setupDialogPresets.windowed = choices.windowed;
    bool dialogWanted = demoSettings.showSetupDialog;
    if (demoSettings.releaseBuild) {
        applyReleaseOverride(demoSettings);
        dialogWanted = true;
    }
    if (dialogWanted && !choices.skipDialog) {
        showSetupDialog();
    } else if (choices.skipDialog) {
        demoSettings.musicEnabled = choices.music;
        demoSettings.fullscreen = !choices.windowed;
    }
    if (!createGlWindow(kWindowTitle, kWindowWidth, kWindowHeight, kWindowBits,
                        demoSettings.fullscreen)) {
        return 0;
    }
    return runMessageLoop();
}

void runIdleTurn() {
    if (demoSettings.windowActive) {
        runFrame();
    }
    if (keys[kKeyEscape] && !quitting) {
        quitting = true;
        quitStart = presentationTime;
    }
    platformSwapBuffers(glWindow());
}

int runMessageLoop() {
    platformSuppressScreenSaver(true);
    clearQuitMessage();
    for (;;) {
        PlatformEvent event;
        if (platformPollEvent(event)) {
            handleWindowEvent(event);
            if (quitMessagePosted()) {
                break;
            }
            continue;
        }
        runIdleTurn();
    }
    platformSuppressScreenSaver(false);
    killGlWindow();
    return quitMessageCode();
}

#include "app/main_loop.h"

#include "app/frame_driver_seam.h"
#include "app/gl_window.h"
#include "app/settings.h"
#include "app/setup_dialog.h"
#include "audio/music_player.h"
#include "driver/capture_run.h"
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

// The presentation rendered frame by frame into the capture target instead of played.
int runCapture(const CaptureOptions& options) {
    // A capture that stops at the missing track would end with nothing written, and the track's
    // own failure exit (code 0) would pass it off as a success: say so before anything starts.
    std::error_code missing;
    if (demoSettings.musicEnabled && !std::filesystem::is_regular_file(kMusicFile, missing)) {
        std::fprintf(stderr,
                     "tessarvane: capture: the music track \"%s\" is missing from the run "
                     "directory; add it, or capture without sound with --no-music\n",
                     kMusicFile);
        return 1;
    }
    CaptureSink sink;
    if (!beginCaptureRun(sink, options)) {
        return 1;
    }
    if (!createGlWindow(kWindowTitle, kWindowWidth, kWindowHeight, kWindowBits,
                        demoSettings.fullscreen)) {
        return abandonCaptureRun(sink);
    }
    return runCaptureLoop(sink);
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
    resolveDeveloperFilesDir(choices.developer);
    resolveCapturePath(choices.captureOptions);
    if (!enterRunDirectory(choices.dataDir)) {
        return 2;
    }
    return winMain(choices);
}

int winMain(const CommandLine& given) {
    CommandLine choices = given;
    if (choices.capture) {
        // Nobody is there to answer a dialog, and frames are read back at the window's size.
        choices.skipDialog = true;
        choices.windowed = true;
    }
    setupDialogPresets.music = choices.music;
    setupDialogPresets.windowed = choices.windowed;
    applyDeveloperOptions(choices.developer, demoSettings);
    bool dialogWanted = demoSettings.showSetupDialog;
    if (demoSettings.releaseBuild) {
        applyReleaseOverride(demoSettings);
        dialogWanted = true;
    }
    applySceneChoice(choices, demoSettings);
    if (dialogWanted && !choices.skipDialog) {
        showSetupDialog();
    } else if (choices.skipDialog && demoSettings.releaseBuild) {
        demoSettings.musicEnabled = choices.music;
        demoSettings.fullscreen = !choices.windowed;
    }
    if (!demoSettings.releaseBuild && !choices.music) {
        // A developer run has no dialog and stays windowed; silencing it still works.
        demoSettings.musicEnabled = false;
    }
    if (choices.capture) {
        return runCapture(choices.captureOptions);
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

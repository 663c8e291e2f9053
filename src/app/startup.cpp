/*
 * Runs the one-time start-up inside window creation. initGlDefaults fixes GL state, then initDemo
 * builds the loading screen, the shared render target and textures, then either the previewed
 * scene or the full set. It starts the music at the start time and restarts the clock. It also
 * warns when the extension string lacks fragment programs, and picks where the presentation clock
 * starts.
 */
#include "app/startup.h"

#include "app/developer_aids.h"
#include "app/frame_driver_seam.h"
#include "app/gl_window.h"
#include "app/settings.h"
#include "driver/frame_clock.h"
#include "framework/demo_context.h"
#include "framework/frame_inputs.h"
#include "framework/scene_schedule.h"
#include "platform/message_box.h"

#include <GL/gl.h>

#include <cstring>

double loadDuration = 0.0;

bool warnIfNoFragmentPrograms(const char* extensions) {
    // A plain substring match; a null extension string counts as missing, and the box only warns
    // while start-up continues.
    if (extensions && std::strstr(extensions, "fragment_program")) {
        return false;
    }
    showMessageBox(kWindowTitle,
                   "Graphics card does not support fragment programs. \n \nCards supported are: "
                   "\n-------------------------- \n NVidia Geforce FX+ \n Radeon 9500+ \n \n The "
                   "demo will NOT play properly \n Proceed at your own (planet) risk.",
                   MessageBoxStyle::OkInformation);
    return true;
}

bool initGlDefaults() {
    setGpuProgramOptions();
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    initDemo();
    return true;
}

double presentationStartTime() {
    // A full run such as runMode 1 starts at 0; only a preview, runMode -1, starts at the
    // previewed scene's first active time.
    if (demoSettings.runMode != -1) {
        return 0.0;
    }
    return scheduleEntry(demoSettings.previewScene).firstActive;
}

void initDemo() {
    if (demoSettings.loadReportEnabled) {
        openLoadReport(demoContext,
                       developerFilePath(demoSettings.developerFilesDir, kLoadReportName));
    }
    demoContext.renderTargetMode = 2;
    buildLoadingScreen(demoContext);
    initSharedRenderTarget(demoContext);
    warnIfNoFragmentPrograms(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
    cameraMarkText.clear();
    loadSharedTextures(demoContext);
    if (demoSettings.runMode == -1) {
        buildPreviewScenes(demoContext);
    }
    // Taken after the preview build, so loadDuration covers the presentation scenes and the music
    // start and seek only.
    double loadStart = clockElapsed();
    if (demoSettings.runMode != -1) {
        buildPresentationScenes(demoContext);
    }
    const double startTime = presentationStartTime();
    if (demoSettings.musicEnabled) {
        startMusic();
        if (startTime > 0.0) {
            seekMusic(startTime);
        }
    }
    loadDuration = clockElapsed() - loadStart;
    if (demoSettings.loadReportEnabled) {
        writeLoadReport(demoContext, loadDuration);
    }
    // Restarted after loading so the load time does not count as a frame step; prevClock is read
    // right after, so runFrame's first step stays small.
    clockRestart();
    prevClock = clockElapsed();
    if (demoSettings.perfLogEnabled) {
        openFrameRateLog(demoContext,
                         developerFilePath(demoSettings.developerFilesDir, kFrameRateLogName),
                         kFrameRateLogSeconds);
    }
    // Matches the music's seek position, so clock and track start together.
    presentationTime = startTime;
    frameInputs.freeX = 0.0;
    frameInputs.freeY = 0.0;
    frameInputs.freeZ = 0.0;
}

/*
 * Runs one frame of the presentation. It measures the step from the clock, pulls it toward the
 * music position, feeds cursor and wheel into frameInputs, advances presentationTime and
 * warpedTime, and renders the scheduled scenes through the offscreen target. The driver's state
 * lives in the globals declared in the header: runFrame updates them in a fixed order and
 * resetFrameDriver zeroes them. The clock, cursor, music and process ending go through
 * frameDriverServices. After rendering, a frame may jump to a start section, fade the music at its
 * end, end the presentation or run the quit fade.
 */
#include "driver/frame_driver.h"

#include "app/developer_aids.h"
#include "app/gl_window.h"
#include "app/settings.h"
#include "app/shutdown.h"
#include "audio/music_player.h"
#include "driver/capture.h"
#include "driver/frame_clock.h"
#include "framework/demo_context.h"
#include "framework/frame_inputs.h"
#include "framework/handover.h"
#include "framework/scene.h"
#include "framework/scene_table.h"
#include "platform/cursor.h"
#include "render/primitives.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstring>

double presentationTime = 0.0;
double timeStep = 0.0;
double prevClock = 0.0;
double musicTime = 0.0;
double warpedTime = 0.0;
double fpsAccum = 0.0;
int32_t fpsFrames = 0;
int32_t frameCounter = 0;
double prevCursorX = 0.0;
double prevCursorY = 0.0;

namespace {

// These scale the cursor's offset from (400, 300), or its travel, into camera values: a cursor at
// x = 500 with the left button up gives lookX = 100 × 0.0175 = 1.75.
constexpr double kLookXScale = 0.0175;
constexpr double kLookYScale = 7.0 / 300.0;
constexpr double kCursorCentreX = 400.0;
constexpr double kCursorCentreY = 300.0;
// A wheel of 0.1 gives a factor of 1 + 0.1 × 20 = 3, so the warped clock and the scenes' step run
// three times as fast.
constexpr double kWarpFactor = 20.0;
constexpr double kFpsWindow = 2.0;  // seconds
constexpr double kQuitDone = 0.999; // the fade counts as black from here
constexpr double kFadeQuadHalfSize = 50.0;

void handOverMarks(const char* text) {
    handOverCameraMarks(text, demoSettings.developerFilesDir);
}

[[noreturn]] void exitProcess(int code) {
    endProcess(code);
}

// Both ways the presentation ends: the capture (if any) is finished while the track is still
// loaded, since a video takes its sound from it; then the music closes and the window goes.
void endPresentation() {
    const bool captured = captureFinishActive();
    if (demoSettings.musicEnabled) {
        frameDriverServices.musicClose();
    }
    frameDriverServices.releaseWindow();
    frameDriverServices.endProcess(captured ? 0 : 1);
}

void readMouseCamera(double cursorX, double cursorY) {
    // With the left button up, the cursor sets the look offsets and the wheel directly. With it
    // down, the look offsets keep their last values. The free camera's x and y then move by the
    // cursor's travel since the last completed frame only while the right button is held too, and
    // freeZ follows the wheel.
    if (!leftButtonDown) {
        frameInputs.lookX = (cursorX - kCursorCentreX) * kLookXScale;
        frameInputs.lookY = (cursorY - kCursorCentreY) * kLookYScale;
        frameInputs.wheel = wheelAccum;
        return;
    }
    if (rightButtonDown) {
        frameInputs.freeX += (cursorX - prevCursorX) * kLookXScale;
        frameInputs.freeY += (cursorY - prevCursorY) * kLookYScale;
    }
    frameInputs.freeZ = wheelAccum;
}

void renderScene(Scene* scene) {
    if (scene != nullptr) {
        scene->render(&timeStep, *sceneTable.target, demoContext, &frameInputs);
    }
}

void dispatchScenes() {
    if (demoSettings.runMode == kPreviewRunMode) {
        glClear(GL_COLOR_BUFFER_BIT);
        // timeStep is scaled in place, after presentationTime has already advanced by the unscaled
        // step. In preview the wheel keeps warping it even in a release build.
        timeStep = (frameInputs.wheel * kWarpFactor + 1.0) * timeStep;
        // Scenes draw through the offscreen buffer; until it exists there is nothing to render.
        if (sceneTable.target != nullptr) {
            renderScene(scheduledScene(demoSettings.previewScene));
        }
        return;
    }
    // A release build ignores the wheel here, so the factor stays 1. The look offsets are zeroed
    // before any scene reads them.
    if (demoSettings.releaseBuild) {
        frameInputs.wheel = 0.0;
    }
    frameInputs.lookX = 0.0;
    frameInputs.lookY = 0.0;
    timeStep = (frameInputs.wheel * kWarpFactor + 1.0) * timeStep;
    if (sceneTable.target != nullptr) {
        for (Scene* scene : scenesInRenderOrder()) {
            renderScene(scene);
        }
    }
}

void jumpToStartSection() {
    const int32_t section = demoSettings.startSection;
    if (section >= 1 && section <= 5) {
        // The sections are numbered 1..5 against the five-entry table. Any other value leaves
        // presentationTime as it is, and the music is still seeked to it.
        presentationTime = kStartSectionTimes[section - 1];
    }
    frameDriverServices.musicSeek(presentationTime);
}

// Multiplies the finished frame by 1 - q with a quad that covers the view.
void darkenFrame(double q) {
    // Saving all attributes and the matrix keeps the blend, lighting, colour and texture changes
    // below out of later drawing.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushMatrix();
    glLoadIdentity();
    gluLookAt(0.0, 3.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0);
    glEnable(GL_BLEND);
    // With this blend the destination becomes dest × (1 − q): at q = 0.25 a white pixel ends at
    // 0.75.
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    glDisable(GL_LIGHTING);
    glColor3f(static_cast<float>(q), static_cast<float>(q), static_cast<float>(q));
    glDisable(GL_TEXTURE_2D);
    const double angle = 0.0;
    const double halfSize = kFadeQuadHalfSize;
    drawBillboard(&angle, &halfSize, &halfSize);
    glPopMatrix();
    glPopAttrib();
}

// Returns false when the fade has finished and the process was asked to end.
bool runQuitFade() {
    const double q = quitFadeAmount(presentationTime, quitStart, demoSettings.quitFadeRate,
                                    demoSettings.developerMode);
    if (demoSettings.musicEnabled) {
        // The volume follows the fade: q = 0.6 gives 255 − 153 = 102.
        frameDriverServices.musicSetVolume(static_cast<int>(255.0 - 255.0 * q));
    }
    darkenFrame(q);
    // The marks are handed over before endPresentation, because that call does not return in a
    // real run.
    if (q > kQuitDone) {
        frameDriverServices.copyCameraMarks(cameraMarkText.c_str());
        endPresentation();
        return false;
    }
    return true;
}

} // namespace

FrameDriverServices defaultFrameDriverServices() {
    FrameDriverServices services;
    services.readClock = clockElapsed;
    services.readCursor = platformCursorPosition;
    services.musicPosition = musicPosition;
    services.musicSpectrum = musicSpectrum;
    services.musicSeek = musicSeek;
    services.musicSetVolume = musicSetVolume;
    services.musicClose = musicClose;
    services.copyCameraMarks = handOverMarks;
    services.releaseWindow = killGlWindow;
    services.endProcess = exitProcess;
    return services;
}

FrameDriverServices frameDriverServices = defaultFrameDriverServices();

int endOfMusicVolume(double t) {
    // The volume stays full up to and at kMusicFadeStart, and also for a NaN t, which fails the
    // comparison. Example: t = 468.0 gives f = 1.1 × 0.39 = 0.429, then 255 − 109.395 = 145.605,
    // truncated to 145.
    if (!(t > kMusicFadeStart)) {
        return 255;
    }
    const double f = std::clamp((t - kMusicFadeStart) * kMusicFadeRate, 0.0, 1.0);
    return static_cast<int>(255.0 - 255.0 * f);
}

double quitFadeAmount(double t, double quitStartTime, double rate, bool developer) {
    if (developer) {
        return 1.0;
    }
    // A time before quitStartTime clamps to 0, so there is no darkening. At 1.5 s after it with
    // rate 0.4 the result is 0.6.
    return std::clamp((t - quitStartTime) * rate, 0.0, 1.0);
}

void runFrame() {
    FrameDriverServices& services = frameDriverServices;
    double cursorX = 0.0;
    double cursorY = 0.0;
    services.readCursor(&cursorX, &cursorY);

    timeStep = services.readClock() - prevClock;
    prevClock = services.readClock();
    // Only the measured step is clamped to 0; the music correction is added afterwards.
    if (timeStep < 0.0) {
        timeStep = 0.0;
    }
    if (demoSettings.musicEnabled) {
        musicTime = services.musicPosition();
        // Example: music at 10.2 s and presentation at 10.0 s add 0.2 × 0.05 = 0.01 s to this
        // step.
        if (!demoSettings.developerMode) {
            // Pulled toward the music, never set to it; the corrected step may be negative.
            timeStep += (musicTime - presentationTime) * kSyncPull;
        }
    }
    fpsAccum += timeStep;
    if (demoSettings.perfLogEnabled) {
        recordFrameStep(demoContext, timeStep, presentationTime);
    }
    frameCounter += 1;
    fpsFrames += 1;
    // Once more than 2 s have collected, both window counts restart.
    if (fpsAccum > kFpsWindow) {
        fpsFrames = 0;
        fpsAccum = 0.0;
    }
    readMouseCamera(cursorX, cursorY);
    demoContext.textureBase = 0;

    presentationTime += timeStep;
    // This uses the wheel as read this frame, before dispatchScenes may zero it in a release
    // build.
    warpedTime += (frameInputs.wheel * kWarpFactor + 1.0) * timeStep;
    if (demoSettings.musicEnabled) {
        // This copies sizeof frameInputs.spectrum bytes, so the player's buffer must hold at least
        // that many.
        std::memcpy(frameInputs.spectrum, services.musicSpectrum(), sizeof frameInputs.spectrum);
    }
    dispatchScenes();
    if (activeCapture != nullptr) {
        captureWatchSchedule(*activeCapture, presentationTime);
    }

    if (demoSettings.developerMode && demoSettings.musicEnabled && frameInputs.wheel > 0.05) {
        services.musicSeek(warpedTime);
    }
    // This runs only in the first frame, after that frame has already rendered.
    if (demoSettings.startSection > -1 && frameCounter == 1) {
        jumpToStartSection();
    }
    if (!demoSettings.releaseBuild) {
        TitleReadoutSource readout;
        readout.inputs = &frameInputs;
        readout.leftButtonDown = leftButtonDown;
        readout.presentationTime = presentationTime;
        readout.fpsFrames = fpsFrames;
        readout.fpsAccum = fpsAccum;
        readout.aux = frameInputs.aux;
        updateTitleReadout(readout);
    }
    if (demoSettings.releaseBuild && demoSettings.musicEnabled &&
        presentationTime > kMusicFadeStart) {
        services.musicSetVolume(endOfMusicVolume(presentationTime));
    }
    // Both early returns skip saving the cursor. With a test's endProcess that returns, the frame
    // simply stops here.
    if (demoEnded) {
        endPresentation();
        return;
    }
    if (quitting && !runQuitFade()) {
        return;
    }
    prevCursorX = cursorX;
    prevCursorY = cursorY;
}

// Each frame depends on the previous frame's clock reading, cursor and counters, so this must run
// between presentations in one process.
void resetFrameDriver() {
    presentationTime = 0.0;
    timeStep = 0.0;
    prevClock = 0.0;
    musicTime = 0.0;
    warpedTime = 0.0;
    fpsAccum = 0.0;
    fpsFrames = 0;
    frameCounter = 0;
    prevCursorX = 0.0;
    prevCursorY = 0.0;
}

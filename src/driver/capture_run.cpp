#include "driver/capture_run.h"

#include "app/gl_window.h"
#include "app/settings.h"
#include "audio/music_player.h"
#include "driver/frame_driver.h"

#include <cstdio>
#include <string>

namespace {

// The picture is made from time alone: mouse input would make two captures differ.
bool affectsThePicture(const PlatformEvent& event) {
    return event.kind == PlatformEventKind::ButtonDown ||
           event.kind == PlatformEventKind::ButtonUp || event.kind == PlatformEventKind::Wheel;
}

void takeEvents() {
    PlatformEvent event;
    while (platformPollEvent(event)) {
        if (!affectsThePicture(event)) {
            handleWindowEvent(event);
        }
    }
}

int finishCapture(bool written) {
    if (written) {
        written = captureFinishActive();
    }
    if (demoSettings.musicEnabled) {
        musicClose();
    }
    killGlWindow();
    return written ? 0 : 1;
}

} // namespace

void captureCursorPosition(double* x, double* y) {
    *x = kWindowWidth / 2.0;
    *y = kWindowHeight / 2.0;
}

bool beginCaptureRun(CaptureSink& sink, const CaptureOptions& options) {
    std::string error;
    if (!captureBeginRun(sink, options, error)) {
        std::fprintf(stderr, "tessarvane: %s\n", error.c_str());
        return false;
    }
    frameDriverServices.readCursor = captureCursorPosition;
    return true;
}

int abandonCaptureRun(CaptureSink& sink) {
    captureAbort(sink);
    activeCapture = nullptr;
    std::fprintf(stderr, "tessarvane: capture: no window to render into\n");
    return 1;
}

int runCaptureLoop(CaptureSink& sink) {
    clearQuitMessage();
    for (;;) {
        takeEvents();
        if (quitMessagePosted()) {
            // The window was closed: keep what was captured so far.
            return finishCapture(true);
        }
        captureBeforeFrame(presentationTime);
        runFrame();
        int width = kWindowWidth;
        int height = kWindowHeight;
        platformWindowSize(glWindow(), &width, &height);
        std::string error;
        const CaptureStep step = captureAfterFrame(sink, presentationTime, width, height, error);
        if (step == CaptureStep::Failed) {
            std::fprintf(stderr, "tessarvane: %s\n", error.c_str());
            captureAbort(sink);
            activeCapture = nullptr;
            return finishCapture(false);
        }
        if (step == CaptureStep::Done ||
            (sink.options.to < 0 && captureReachedNaturalEnd(sink, presentationTime))) {
            return finishCapture(true);
        }
        if (keys[kKeyEscape] && !quitting) {
            quitting = true;
            quitStart = presentationTime;
        }
        platformSwapBuffers(glWindow());
    }
}

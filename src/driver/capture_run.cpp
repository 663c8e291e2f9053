#include "driver/capture_run.h"

#include "app/gl_window.h"
#include "app/settings.h"
#include "audio/music_player.h"
#include "driver/frame_driver.h"
#include "framework/scene_table.h"
#include "platform/process_end.h"

#include <csignal>
#include <cstdio>
#include <string>

namespace {

// The signal that asked a capture to stop (0: none yet). The handler only notes it; the capture
// loop ends the run in order after the frame it is drawing.
volatile std::sig_atomic_t stopSignal = 0;

void noteStopSignal(int signal) {
    stopSignal = signal;
}

// SIGINT, SIGTERM and SIGHUP end a capture cleanly (instead of the window-close event SDL would
// make of the first two, which looks like a normal end). Installed before SDL starts, which then
// leaves them alone. A second signal of the same kind ends the process at once.
void catchStopSignals() {
    stopSignal = 0;
    struct sigaction action {};
    action.sa_handler = noteStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
}

const char* signalName(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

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

void releasePresentation() {
    if (demoSettings.musicEnabled) {
        musicClose();
    }
    killGlWindow();
}

int finishCapture(bool written) {
    if (written) {
        written = captureFinishActive();
    }
    releasePresentation();
    return written ? 0 : 1;
}

// A signal ends the capture in order: what was read back is written, the encoder is stopped and
// reaped, temporary files go, and the exit code says which signal it was (128 + its number).
int interruptCapture(CaptureSink& sink, int signal) {
    activeCapture = nullptr;
    captureInterrupt(sink, signalName(signal), presentationTime, musicPlayer.samples.data(),
                     musicPlayer.samples.size(), kMusicRate);
    releasePresentation();
    return 128 + signal;
}

// Loading the whole presentation takes a while: a signal then ends the run between two load
// steps, through the process's one way out.
void stopLoadingOnSignal() {
    if (stopSignal == 0 || activeCapture == nullptr) {
        return;
    }
    CaptureSink& sink = *activeCapture;
    activeCapture = nullptr;
    loadStepWatcher = nullptr;
    const int signal = stopSignal;
    std::fprintf(stderr, "capture: interrupted by %s while loading: nothing was written\n",
                 signalName(signal));
    captureAbort(sink);
    endProcess(128 + signal);
}

// The end of the track is known once it is loaded: a range past it is cut there.
bool fitRangeToTrack(CaptureSink& sink) {
    if (!demoSettings.musicEnabled) {
        return true;
    }
    std::string error;
    if (captureFitToEnd(sink.options, musicLength(), error)) {
        sink.expectedEnd = captureExpectedEnd(musicLength());
        return true;
    }
    std::fprintf(stderr, "tessarvane: %s\n", error.c_str());
    return false;
}

} // namespace

void captureCursorPosition(double* x, double* y) {
    *x = kWindowWidth / 2.0;
    *y = kWindowHeight / 2.0;
}

bool beginCaptureRun(CaptureSink& sink, const CaptureOptions& options) {
    std::string error;
    CaptureOptions fitted = options;
    const double trackLength = demoSettings.musicEnabled ? -1.0 : 0.0; // not loaded yet
    if (!captureFitToEnd(fitted, trackLength, error) || !captureBeginRun(sink, fitted, error)) {
        std::fprintf(stderr, "tessarvane: %s\n", error.c_str());
        return false;
    }
    catchStopSignals();
    loadStepWatcher = stopLoadingOnSignal;
    frameDriverServices.readCursor = captureCursorPosition;
    return true;
}

int abandonCaptureRun(CaptureSink& sink) {
    loadStepWatcher = nullptr;
    captureAbort(sink);
    activeCapture = nullptr;
    std::fprintf(stderr, "tessarvane: capture: no window to render into\n");
    return 1;
}

int runCaptureLoop(CaptureSink& sink) {
    loadStepWatcher = nullptr;
    clearQuitMessage();
    if (!fitRangeToTrack(sink)) {
        captureAbort(sink);
        activeCapture = nullptr;
        return finishCapture(false);
    }
    for (;;) {
        if (stopSignal != 0) {
            return interruptCapture(sink, stopSignal);
        }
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

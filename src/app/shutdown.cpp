#include "app/shutdown.h"

#include "app/gl_window.h"
#include "audio/music_player.h"
#include "driver/capture.h"

#include <cstdio>

bool shutdownPresentation() {
    // A capture still open here was cut short by a failure: stop its encoder and drop its
    // temporary files (frames already written stay), and let the exit code say it failed.
    const bool captureCutShort = activeCapture != nullptr;
    if (captureCutShort) {
        captureAbort(*activeCapture);
        activeCapture = nullptr;
        std::fprintf(stderr, "tessarvane: capture: stopped early by a failure\n");
    }
    musicClose();
    killGlWindow();
    return captureCutShort;
}

// Stand-in for the frame driver until it exists: each frame is cleared, and a quit request ends
// the run at once (no fade yet).
#include "app/frame_driver_seam.h"

#include "app/gl_window.h"
#include "app/settings.h"
#include "app/shutdown.h"
#include "timing/frame_clock.h"

#include <GL/gl.h>

double presentationTime = 0.0;
double prevClock = 0.0;

void runFrame() {
    double now = clockElapsed();
    double step = now - prevClock;
    prevClock = clockElapsed();
    presentationTime += step > 0.0 ? step : 0.0;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (quitting) {
        killGlWindow();
        endProcess(0);
    }
}

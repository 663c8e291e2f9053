// The capture mode's main loop: the presentation on the fixed capture step, every frame read back
// from the window into the capture sink instead of being shown in real time.
#pragma once

#include "driver/capture.h"

// Before the window opens (so that start-up already sees the fixed clock and the virtual music
// clock): opens the capture target. False with a message on stderr when it cannot be used.
bool beginCaptureRun(CaptureSink& sink, const CaptureOptions& options);

// Runs frames until the capture is complete: at `to`, when the presentation ends (the frame
// driver then finishes the capture and ends the process) or when the quit fade has run. Returns
// the exit code: 0 when every frame was written, 1 on a failure (reported on stderr).
int runCaptureLoop(CaptureSink& sink);

// When the window could not be opened: the capture is dropped and the run has failed.
int abandonCaptureRun(CaptureSink& sink);

// Holds the cursor at the window's centre so that mouse movement cannot change a captured frame.
void captureCursorPosition(double* x, double* y);

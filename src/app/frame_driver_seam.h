// What the message loop and the start-up sequence need from the frame driver. Until the frame
// driver exists, frame_driver_stub.cpp stands in for it; the real one replaces that file.
#pragma once

extern double presentationTime; // the presentation clock, seconds
extern double prevClock;        // frame-clock reading at the end of the last step measurement

// One frame: measure the step, render, and end the process when the quit fade or the
// presentation is over.
void runFrame();

// The application's part of every exit (see platform/process_end.h).
#pragma once

#include "platform/process_end.h"

// Closes the music and releases the window (killGlWindow: the desktop's display mode and the
// cursor come back). Safe to run when neither is held, and more than once. A capture still open
// was cut short: it is stopped, and the result (true) makes the exit code say the run failed.
bool shutdownPresentation();

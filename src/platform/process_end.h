// The one way out of the process. Whoever ends it -- the dialog's Quit, a start-up failure deep
// inside loading, the end of the presentation, the return from main -- calls endProcess, so that
// every exit leaves the desktop as it was found: the shutdown routine the application registered
// runs first (music closed, display mode and cursor restored, window released), then SDL is shut
// down and the process exits with the code.
#pragma once

// Returns true when what it released shows that the run failed although the exit code says
// success (a capture cut short): the process then exits with 1 instead of 0.
using ShutdownRoutine = bool (*)();

// The application's release of what it holds; run once, by the first endProcess (null: none).
void setShutdownRoutine(ShutdownRoutine routine);

// Runs the shutdown routine, shuts SDL down and exits with the code.
[[noreturn]] void endProcess(int exitCode);

// A failure that ends the process with a message: the presentation is released first, so that the
// box is not hidden behind a full-screen window at a mode the desktop does not use, then the box
// (information style) is shown and the process ends as endProcess does.
[[noreturn]] void endProcessWithMessage(const char* caption, const char* text, int exitCode);

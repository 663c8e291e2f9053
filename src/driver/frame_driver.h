// The frame driver: once per idle turn it measures the step, keeps the presentation clock in step
// with the music, fills the frame inputs, renders the scenes in their fixed order, fades the music
// at its end and runs the quit fade. The caller swaps the buffers afterwards.
#pragma once

#include <cstdint>

// ---- state owned by the frame driver (all 0 at start) -------------------------------------------
extern double presentationTime; // the presentation clock, seconds; 0 after initDemo
extern double timeStep;         // this frame's step; every scene's render gets a pointer to it
extern double prevClock;        // frame-clock reading at the end of the last step measurement
extern double musicTime;        // music position read this frame (seconds)
extern double warpedTime;       // developer clock, (1 + 20 wheel) times as fast as the picture
extern double fpsAccum;         // seconds in the current frame-rate window (at most 2 s)
extern int32_t fpsFrames;       // frames in the same window
extern int32_t frameCounter;    // frames since start; 1 during the first frame
extern double prevCursorX;      // cursor position at the end of the previous frame
extern double prevCursorY;

// Presentation times the developer start section jumps to (sections 1..5).
constexpr double kStartSectionTimes[5] = {32.2, 74.1, 130.0, 209.0, 296.88};
constexpr double kMusicFadeStart = 466.9; // end-of-music fade, presentation seconds
constexpr double kMusicFadeRate = 0.39;   // per second: the fade takes about 2.56 s
constexpr double kSyncPull = 0.05;        // share of the music gap closed per frame
constexpr double kMusicSeekRate = 44100.0;

// What runFrame reaches outside its own state. The defaults are the frame clock, the screen
// cursor, the music player and the real ending; tests put fakes in their place, and the capture
// run holds the cursor still.
struct FrameDriverServices {
    double (*readClock)();
    void (*readCursor)(double* x, double* y);
    double (*musicPosition)();
    const float* (*musicSpectrum)();
    void (*musicSeek)(double seconds);
    void (*musicSetVolume)(int volume);
    void (*musicClose)();
    // The hand-over at the end of the quit fade: clipboard, marks file and stderr.
    void (*copyCameraMarks)(const char* text);
    void (*releaseWindow)(); // killGlWindow
    // Ends the process with the code. Never returns in a real run; when a test's stand-in does,
    // runFrame returns at once.
    void (*endProcess)(int code);
};

extern FrameDriverServices frameDriverServices;
FrameDriverServices defaultFrameDriverServices();

// One frame. Called by the main loop on every idle turn while the window is active; never
// re-entered. Ends the process when the presentation is over or the quit fade has finished.
void runFrame();

// Puts the frame driver's state back to its start values (tests run several presentations in one
// process).
void resetFrameDriver();

// The volume after the end-of-music fade at presentation time t (255 before 466.9 s).
int endOfMusicVolume(double t);
// The quit fade's darkness at presentation time t, 0 (none) .. 1 (black).
double quitFadeAmount(double t, double quitStartTime, double rate, bool developer);

// What the scene benchmarks share: a headless 800 x 600 window with the offscreen buffer, the
// wall and processor clocks, frames per second over 1-second wall-clock windows, the pipeline
// savings named in a list, and the one benchmark every scene is played through
// (runSceneBenchmark: bench_scene and the bench_<scene> programs).
#pragma once

#include "render/pipeline_savings.h"

#include <chrono>
#include <string>
#include <vector>

using BenchClock = std::chrono::steady_clock;

double secondsSince(BenchClock::time_point start);
// Processor time of this process over all its threads (llvmpipe's included): on a shared, loaded
// machine it moves much less than wall-clock time.
double processorSeconds();

// The offscreen video driver unless one is chosen, an 800 x 600 window with its context, and the
// offscreen buffer (with the 1024 x 1024 storage of earlier builds when `nominalStorage`).
bool openBenchWindow(bool nominalStorage = false);

struct FpsWindow {
    double fps;
    double sceneTime; // the scene's time when the window ended
};

// Frames counted into consecutive 1-second wall-clock windows.
struct FpsWindows {
    std::vector<FpsWindow> windows;
    int frames = 0;
    BenchClock::time_point start = BenchClock::now();

    void restart();
    void frameDone(double sceneTime);
    double median() const;
    // The first of the slowest windows.
    FpsWindow worst() const;
};

// The middle value (upper middle for an even count) and the lowest; 0 for none.
double medianOf(std::vector<double> values);
double lowestOf(const std::vector<double>& values);

// A set of pipeline savings from a list such as "all,-strip" or "none,composite": the words are
// the savings' short names (skip, strip, composite, stencil, region, storage, trim, fog, final),
// each switched on, or off with a leading '-', on top of the words before it. `bigStorage` is the
// 1024 x 1024 storage of earlier builds (the 'storage' saving off).
struct SavingsSetup {
    PipelineSavings savings;
    bool bigStorage = false;
    std::string text;
};
// False (with a message on stderr) for a word that names no saving.
bool parseSavings(const std::string& list, SavingsSetup& out);
// The short names, for usage texts.
const char* savingsNames();

// One scene played as the program plays it: each frame advances the presentation by the time
// the previous frame took and reads the music's spectrum at that time; the frame ends with
// glFinish offscreen, or with the buffer swap in a real window (--window). Prints the frames per
// second over 1-second windows (median, worst and where), the slowest five windows with what
// they draw (the items the scene reports) and the milliseconds per pass and per item of sampled
// frames. `fixedScene` is the scene of a bench_<scene> program (null: --scene NAME is required).
// Returns the process exit code.
int runSceneBenchmark(const char* program, const char* fixedScene, int argc, char** argv);

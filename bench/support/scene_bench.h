// What the scene benchmarks share: a headless 800 x 600 window with the offscreen buffer, the
// wall and processor clocks, and frames per second over 1-second wall-clock windows.
#pragma once

#include <chrono>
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

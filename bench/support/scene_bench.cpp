#include "support/scene_bench.h"

#include "platform/platform.h"
#include "render/render_target.h"

#include <GL/gl.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>

double secondsSince(BenchClock::time_point start) {
    return std::chrono::duration<double>(BenchClock::now() - start).count();
}

double processorSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

bool openBenchWindow(bool nominalStorage) {
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    }
    if (!platformInitVideo()) {
        return false;
    }
    PlatformWindow* window =
        platformCreateWindow("bench", 0, 0, 800, 600, false, PixelFormatRequest{});
    if (window == nullptr || !platformCreateContext(window) || !platformMakeCurrent(window)) {
        return false;
    }
    glViewport(0, 0, 800, 600);
    return nominalStorage ? tryCreateOffscreenBuffer(renderTarget, kOffscreenSize, kOffscreenSize)
                          : tryCreateOffscreenBuffer(renderTarget);
}

void FpsWindows::restart() {
    frames = 0;
    start = BenchClock::now();
}

void FpsWindows::frameDone(double sceneTime) {
    ++frames;
    const double seconds = secondsSince(start);
    if (seconds >= 1.0) {
        windows.push_back({frames / seconds, sceneTime});
        restart();
    }
}

double FpsWindows::median() const {
    std::vector<double> fps;
    for (const FpsWindow& w : windows) {
        fps.push_back(w.fps);
    }
    return medianOf(fps);
}

FpsWindow FpsWindows::worst() const {
    FpsWindow lowest{0.0, 0.0};
    for (size_t i = 0; i < windows.size(); ++i) {
        if (i == 0 || windows[i].fps < lowest.fps) {
            lowest = windows[i];
        }
    }
    return lowest;
}

double medianOf(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double lowestOf(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

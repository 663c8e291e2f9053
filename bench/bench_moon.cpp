// The moon scene on llvmpipe at 800 x 600 over its whole run (local 0 to the hand-over at 61.2 s,
// presentation 112.8 to 167.4 s), played as the frame driver plays a preview of it: the window
// cleared, the scene rendered, each frame's step the time the previous frame took, so the scene
// covers its minute in whatever number of frames the machine manages. glFinish ends every frame,
// so the figures are rendering time.
//
// Prints the frames per second of every 1-second wall-clock window (median and worst, and the
// local time of the worst), then where a frame's time goes: every 10th frame is timed step by
// step (the scene's step probe finishes the GL work after each layer and pipeline step), summed
// per step over the run and per ten-second stretch of local time.
//
// Run from anywhere: it loads the stand-in pack from the build's run directory (or --data DIR).
// --step S plays on a fixed step of S seconds instead (the same frames every run, for timing the
// whole program against a variant); --seconds S stops after S seconds of local time.
//   SDL_VIDEODRIVER=offscreen build/bench/bench_moon [--seconds S] [--step S] [--data DIR]
#include "framework/demo_context.h"
#include "framework/frame_inputs.h"
#include "framework/handover.h"
#include "platform/platform.h"
#include "render/render_target.h"
#include "scenes/moon/moon_scene.h"

#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool openWindow() {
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
    return tryCreateOffscreenBuffer(renderTarget);
}

constexpr int kStretches = 7; // ten seconds of local time each

struct StepTimes {
    std::array<double, kMoonStepCount> seconds{};
    Clock::time_point last;
    int stretch = 0;
    std::array<std::array<double, kMoonStepCount>, kStretches> byStretch{};
    std::array<int, kStretches> framesInStretch{};
};

StepTimes timing;
bool timingThisFrame = false;

void timeStep(MoonStep step) {
    if (!timingThisFrame) {
        return;
    }
    glFinish();
    const auto now = Clock::now();
    const double s = std::chrono::duration<double>(now - timing.last).count();
    timing.seconds[static_cast<size_t>(step)] += s;
    timing.byStretch[timing.stretch][static_cast<size_t>(step)] += s;
    timing.last = now;
}

} // namespace

int main(int argc, char** argv) {
    double runSeconds = 1e9;
    double fixedStep = 0.0;
    const char* dataDir = TV_RUN_DIR;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            runSeconds = std::atof(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--step") == 0) {
            fixedStep = std::atof(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--data") == 0) {
            dataDir = argv[i + 1];
        }
    }
    if (!openWindow()) {
        std::fprintf(stderr, "bench_moon: no GL window or offscreen buffer\n");
        return 1;
    }
    if (chdir(dataDir) != 0) {
        std::fprintf(stderr, "bench_moon: no run directory %s\n", dataDir);
        return 1;
    }
    DemoContext& ctx = demoContext;
    ctx.loadFilmTexture();
    glClear(GL_DEPTH_BUFFER_BIT);
    MoonScene scene;
    scene.load(ctx);
    setHandoverFlags(true, true, false, false, false, false);
    FrameInputs inputs;
    for (int i = 0; i < kSpectrumBins; ++i) {
        inputs.spectrum[i] = 0.08f;
    }
    moonStepProbe = timeStep;

    struct Window {
        double fps;
        double localTime;
    };
    std::vector<Window> windows;
    double step = 0.0;
    double presentation = 0.0;
    int frames = 0;
    int timed = 0;
    int windowFrames = 0;
    const auto runStart = Clock::now();
    auto windowStart = runStart;
    while (!moonDone && scene.localTime < runSeconds) {
        const auto frameStart = Clock::now();
        timingThisFrame = frames % 10 == 5;
        if (timingThisFrame) {
            timing.stretch = std::min(kStretches - 1, static_cast<int>(scene.localTime / 10.0));
            timing.framesInStretch[timing.stretch] += 1;
            timing.last = frameStart;
            ++timed;
        }
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        double passed = step;
        scene.render(&passed, renderTarget, ctx, &inputs);
        glFinish();
        step = fixedStep > 0.0 ? fixedStep : secondsSince(frameStart);
        presentation += passed;
        ++frames;
        ++windowFrames;
        const double windowSeconds = secondsSince(windowStart);
        if (windowSeconds >= 1.0) {
            windows.push_back({windowFrames / windowSeconds, scene.localTime});
            windowFrames = 0;
            windowStart = Clock::now();
        }
    }
    const double total = secondsSince(runStart);
    std::vector<Window> sorted = windows;
    std::sort(sorted.begin(), sorted.end(),
              [](const Window& a, const Window& b) { return a.fps < b.fps; });
    const double median = sorted.empty() ? 0.0 : sorted[sorted.size() / 2].fps;
    const Window worst = sorted.empty() ? Window{0.0, 0.0} : sorted.front();
    std::printf("moon scene, 800 x 600, local 0 .. %.1f s (presentation %.1f s): %d frames in "
                "%.1f s wall\n",
                scene.localTime, presentation, frames, total);
    std::printf("fps over 1-second windows: median %.1f, worst %.1f (ending at local %.1f s), "
                "%zu windows\n",
                median, worst.fps, worst.localTime, windows.size());
    if (timed == 0) {
        return 0;
    }
    double sum = 0.0;
    for (double s : timing.seconds) {
        sum += s;
    }
    std::printf("where a frame's time goes (mean of %d timed frames, %.2f ms a frame with the "
                "finishes):\n",
                timed, sum / timed * 1000.0);
    std::printf("  %-22s %7s", "step", "all");
    for (int k = 0; k < kStretches; ++k) {
        std::printf("  %2d-%-2ds", 10 * k, 10 * k + 10);
    }
    std::printf("\n");
    for (int i = 0; i < kMoonStepCount; ++i) {
        std::printf("  %-22s %6.2f ", moonStepName(static_cast<MoonStep>(i)),
                    timing.seconds[i] / timed * 1000.0);
        for (int k = 0; k < kStretches; ++k) {
            const int n = std::max(1, timing.framesInStretch[k]);
            std::printf(" %6.2f ", timing.byStretch[k][i] / n * 1000.0);
        }
        std::printf("\n");
    }
    std::printf("  (ms; the stretches are 10 s of local time)\n");
    return 0;
}

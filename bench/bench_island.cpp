// The island scene on llvmpipe at 800 x 600 over its whole run (local 0 to 63.85 s, presentation
// 46.0 to 116.6 s), played as the frame driver plays it: each frame's step is the time the
// previous frame took, so the scene covers its run in whatever number of frames the machine
// manages. glFinish ends every frame, so the figures are rendering time.
//
// Prints the frames per second of every 1-second wall-clock window (median and worst, and the
// scene time of the worst), the processor time a frame takes over all threads (llvmpipe's
// included: on a shared, loaded machine that figure moves much less than the wall-clock ones),
// the mean frame time by stretch of the scene, and where a frame's time goes: every 10th frame
// ends each pass and each item of the scene pass with glFinish and times it.
//
// Run from anywhere: it loads the stand-in pack from the build's run directory.
//   SDL_VIDEODRIVER=offscreen build/bench/bench_island [--seconds S]
#include "framework/demo_context.h"
#include "framework/frame_inputs.h"
#include "framework/handover.h"
#include "platform/platform.h"
#include "render/pipeline_savings.h"
#include "render/render_target.h"
#include "scenes/island/island_scene.h"
#include "support/scene_bench.h"

#include <GL/gl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Processor seconds of the whole process so far, user and system, all threads.
// Milliseconds by pass and item over the sampled frames, in the order first seen.
struct Pieces {
    std::vector<std::pair<std::string, double>> ms;
    BenchClock::time_point mark;
    bool sampling = false;

    void add(const std::string& name, double value) {
        for (auto& entry : ms) {
            if (entry.first == name) {
                entry.second += value;
                return;
            }
        }
        ms.emplace_back(name, value);
    }
    double sinceMark() {
        glFinish();
        const auto now = BenchClock::now();
        const double elapsed = std::chrono::duration<double, std::milli>(now - mark).count();
        mark = now;
        return elapsed;
    }
};

Pieces pieces;

void observe(const char* name, bool item) {
    if (pieces.sampling) {
        pieces.add(item ? std::string("  ") + name : std::string(name), pieces.sinceMark());
    }
}

// Stretches of the scene with what they show, for the frame times by stretch.
struct Stretch {
    const char* name;
    double from, to; // local seconds
    double seconds = 0.0;
    int frames = 0;
};

} // namespace

int main(int argc, char** argv) {
    double runSeconds = kIslandEndTime;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            runSeconds = std::atof(argv[i + 1]);
        }
    }
    if (!openBenchWindow()) {
        std::fprintf(stderr, "bench_island: no GL window or offscreen buffer\n");
        return 1;
    }
    if (chdir(TV_RUN_DIR) != 0) {
        std::fprintf(stderr, "bench_island: no run directory %s\n", TV_RUN_DIR);
        return 1;
    }
    DemoContext& ctx = demoContext;
    ctx.loadFilmTexture();
    IslandScene scene;
    const auto loadStart = BenchClock::now();
    scene.load(ctx);
    const double loadSeconds = secondsSince(loadStart);
    logoDone = true;
    FrameInputs inputs;
    for (int i = 0; i < kSpectrumBins; ++i) {
        inputs.spectrum[i] = 0.08f;
    }

    std::vector<Stretch> stretches = {
        {"fly-in (0-13)", 0.0, 13.0},           {"paths, spirals (13-19)", 13.0, 19.0},
        {"vines, flowers (19-34)", 19.0, 34.0}, {"saw swing (34-46)", 34.0, 46.0},
        {"cut, sparks (46-51.8)", 46.0, 51.81}, {"water, fade (51.8-63.85)", 51.81, 64.0}};
    FpsWindows windows;
    double step = 0.0;
    int frames = 0;
    passObserver = observe;
    int sampled = 0;
    const double cpuStart = processorSeconds();
    const auto runStart = BenchClock::now();
    windows.restart();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    while (scene.localTime <= runSeconds) {
        const double t = scene.localTime;
        const auto frameStart = BenchClock::now();
        glClear(GL_COLOR_BUFFER_BIT); // what the frame driver's preview does before the scene
        double passed = step;
        pieces.sampling = frames % 10 == 0;
        pieces.mark = frameStart;
        scene.render(&passed, renderTarget, ctx, &inputs);
        if (pieces.sampling) {
            pieces.add("grain, glows (rest)", pieces.sinceMark());
            ++sampled;
        }
        glFinish();
        const double frameSeconds = secondsSince(frameStart);
        step = frameSeconds;
        ++frames;
        for (Stretch& s : stretches) {
            if (t >= s.from && t < s.to) {
                s.seconds += frameSeconds;
                s.frames += 1;
            }
        }
        windows.frameDone(scene.localTime);
    }
    const double total = secondsSince(runStart);
    const double cpu = processorSeconds() - cpuStart;
    const FpsWindow worst = windows.worst();
    std::printf(
        "island scene, 800 x 600, local 0 .. %.2f s: %d frames in %.1f s wall (load %.2f s)\n",
        scene.localTime, frames, total, loadSeconds);
    std::printf(
        "fps over 1-second windows: median %.1f, worst %.1f (window ending at local %.1f s; "
        "%zu windows)\n",
        windows.median(), worst.fps, worst.sceneTime, windows.windows.size());
    std::printf("processor time per frame, all threads: %.1f ms\n", 1000.0 * cpu / frames);
    std::printf("mean frame time by stretch:\n");
    for (const Stretch& s : stretches) {
        if (s.frames > 0) {
            std::printf("  %-26s %6.2f ms (%d frames)\n", s.name, 1000.0 * s.seconds / s.frames,
                        s.frames);
        }
    }
    if (sampled > 0) {
        std::printf("where a frame's time goes (mean of %d sampled frames, ms):\n", sampled);
        for (const auto& [name, ms] : pieces.ms) {
            std::printf("  %-28s %7.2f\n", name.c_str(), ms / sampled);
        }
    }
    passObserver = nullptr;
    return 0;
}

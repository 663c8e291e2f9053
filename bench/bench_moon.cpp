// The moon scene on llvmpipe at 800 x 600 over its whole run (local 0 to the hand-over at 61.2 s,
// presentation 112.8 to 167.4 s), played as the frame driver plays a preview of it: the window
// cleared, the scene rendered, each frame's step the time the previous frame took, so the scene
// covers its minute in whatever number of frames the machine manages. glFinish ends every frame,
// so the figures are rendering time.
//
// Prints the frames per second of every 1-second wall-clock window (median and worst, and the
// local time where the worst ended), then where a frame's time goes: every 10th frame is timed
// piece by piece through the pass observer (the scene reports the end of each of its layers, the
// shared passes the end of the scene pass, each glow step and the composite; what follows the
// composite is the grain, and with no grain after 50.9 s the composite too), per piece over the
// run and per ten seconds of local time.
//
// Run from anywhere: it loads the stand-in pack from the build's run directory (or --data DIR).
// --step S plays on a fixed step of S seconds instead (the same frames every run, for timing the
// whole program against a variant); --seconds S stops at S seconds of local time; --no-savings
// draws without the pipeline savings.
//   SDL_VIDEODRIVER=offscreen build/bench/bench_moon [--seconds S] [--step S] [--data DIR]
//       [--no-savings]
#include "framework/demo_context.h"
#include "framework/frame_inputs.h"
#include "framework/handover.h"
#include "platform/platform.h"
#include "render/pipeline_savings.h"
#include "render/render_target.h"
#include "scenes/moon/moon_scene.h"
#include "support/scene_bench.h"

#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kStretches = 7; // ten seconds of local time each

// Milliseconds per piece, in the order the pieces first report, over the timed frames.
struct Piece {
    std::string name;
    double all = 0.0;
    std::array<double, kStretches> byStretch{};
};

struct Timing {
    std::vector<Piece> pieces;
    std::array<int, kStretches> framesInStretch{};
    int frames = 0;
    int stretch = 0;
    bool on = false;
    BenchClock::time_point mark;
};

Timing timing;

void addTime(const std::string& name) {
    glFinish();
    const auto now = BenchClock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - timing.mark).count();
    timing.mark = now;
    auto it = std::find_if(timing.pieces.begin(), timing.pieces.end(),
                           [&](const Piece& p) { return p.name == name; });
    if (it == timing.pieces.end()) {
        timing.pieces.push_back(Piece{name});
        it = timing.pieces.end() - 1;
    }
    it->all += ms;
    it->byStretch[timing.stretch] += ms;
}

void observe(const char* name, bool) {
    if (timing.on) {
        addTime(name);
    }
}

} // namespace

int main(int argc, char** argv) {
    double runSeconds = 1e9;
    double fixedStep = 0.0;
    const char* dataDir = TV_RUN_DIR;
    bool noSavings = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-savings") == 0) {
            noSavings = true;
            pipelineSavings = kNoSavings;
        } else if (i + 1 < argc && std::strcmp(argv[i], "--seconds") == 0) {
            runSeconds = std::atof(argv[++i]);
        } else if (i + 1 < argc && std::strcmp(argv[i], "--step") == 0) {
            fixedStep = std::atof(argv[++i]);
        } else if (i + 1 < argc && std::strcmp(argv[i], "--data") == 0) {
            dataDir = argv[++i];
        }
    }
    if (!openBenchWindow()) {
        std::fprintf(stderr, "bench_moon: no GL window or offscreen buffer\n");
        return 1;
    }
    if (chdir(dataDir) != 0) {
        std::fprintf(stderr, "bench_moon: no run directory %s\n", dataDir);
        return 1;
    }
    DemoContext& ctx = demoContext;
    ctx.loadFilmTexture();
    // The loading screen leaves the depth buffer cleared; the depth textures are copied from it.
    glClear(GL_DEPTH_BUFFER_BIT);
    MoonScene scene;
    scene.load(ctx);
    setHandoverFlags(true, true, false, false, false, false);
    FrameInputs inputs;
    for (int i = 0; i < kSpectrumBins; ++i) {
        inputs.spectrum[i] = 0.08f;
    }
    passObserver = observe;

    FpsWindows windows;
    double step = 0.0;
    int frames = 0;
    const auto runStart = BenchClock::now();
    windows.restart();
    while (!moonDone && scene.localTime < runSeconds) {
        const auto frameStart = BenchClock::now();
        timing.on = frames % 10 == 5;
        if (timing.on) {
            timing.stretch = std::min(kStretches - 1, static_cast<int>(scene.localTime / 10.0));
            timing.framesInStretch[timing.stretch] += 1;
            timing.frames += 1;
            timing.mark = frameStart;
        }
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        double passed = step;
        scene.render(&passed, renderTarget, ctx, &inputs);
        if (timing.on) {
            addTime("grain and the rest");
            timing.on = false;
        }
        glFinish();
        step = fixedStep > 0.0 ? fixedStep : secondsSince(frameStart);
        ++frames;
        windows.frameDone(scene.localTime);
    }
    passObserver = nullptr;
    const double total = secondsSince(runStart);
    const FpsWindow worst = windows.worst();
    std::printf("%s\n", noSavings ? "without the pipeline savings" : "with the pipeline savings");
    std::printf("moon scene, 800 x 600, local 0 .. %.1f s: %d frames in %.1f s wall\n",
                scene.localTime, frames, total);
    std::printf("fps over 1-second windows: median %.1f, worst %.1f (ending at local %.1f s), "
                "%zu windows\n",
                windows.median(), worst.fps, worst.sceneTime, windows.windows.size());
    if (timing.frames == 0) {
        return 0;
    }
    double sum = 0.0;
    for (const Piece& p : timing.pieces) {
        sum += p.all;
    }
    std::printf("where a frame's time goes: ms per timed frame (%d frames, %.2f ms each with "
                "a finish after every piece)\n",
                timing.frames, sum / timing.frames);
    std::printf("  %-22s %6s", "piece", "all");
    for (int k = 0; k < kStretches; ++k) {
        std::printf("  %2d-%-2ds", 10 * k, 10 * k + 10);
    }
    std::printf("\n");
    for (const Piece& p : timing.pieces) {
        std::printf("  %-22s %6.2f", p.name.c_str(), p.all / timing.frames);
        for (int k = 0; k < kStretches; ++k) {
            std::printf("  %6.2f", p.byStretch[k] / std::max(1, timing.framesInStretch[k]));
        }
        std::printf("\n");
    }
    std::printf("  (the stretches are ten seconds of local time; a glow step reports twice)\n");
    return 0;
}

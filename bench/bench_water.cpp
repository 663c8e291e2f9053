// The water scene on llvmpipe at 800 x 600 over its whole run (local 0 to 92 s), played as the
// frame driver plays it: each frame's step is the time the previous frame took (the scene then
// scales it by its speed bumps), so the scene covers its minute and a half in whatever number of
// frames the machine manages. glFinish ends every frame, so the figures are rendering time.
//
// Prints the frames per second of every 1-second wall-clock window (median and worst), then
// where the time goes: the mean frame time in each 10-second stretch of scene time, and for
// frames sampled every 15th, the offscreen pass with an empty receiver (clears and copy) against
// the whole frame.
//
// With --step S every frame advances the scene by S instead, so two builds render the same
// frames and their times compare on a noisy machine.
//
// Run from anywhere: it loads the stand-in pack from the build's run directory.
//   SDL_VIDEODRIVER=offscreen build/bench/bench_water [--seconds S] [--step S]
#include "framework/demo_context.h"
#include "framework/frame_inputs.h"
#include "framework/handover.h"
#include "platform/platform.h"
#include "render/passes.h"
#include "render/render_target.h"
#include "scenes/water/water_scene.h"
#include "support/scene_bench.h"

#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// CPU time of the whole process, llvmpipe's rendering threads included: on a shared machine it
// shows the work a frame costs when the wall clock mostly shows the machine's load.
void emptyReceiver(DemoContext&) {}

struct Stretch {
    double seconds = 0.0;
    int frames = 0;
};

} // namespace

int main(int argc, char** argv) {
    double runSeconds = kWaterEndTime;
    double fixedStep = 0.0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            runSeconds = std::atof(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--step") == 0) {
            fixedStep = std::atof(argv[i + 1]);
        }
    }
    if (!openBenchWindow()) {
        std::fprintf(stderr, "bench_water: no GL window or offscreen buffer\n");
        return 1;
    }
    if (chdir(TV_RUN_DIR) != 0) {
        std::fprintf(stderr, "bench_water: no run directory %s\n", TV_RUN_DIR);
        return 1;
    }
    DemoContext& ctx = demoContext;
    ctx.loadFilmTexture();
    auto scene = std::make_unique<WaterScene>();
    scene->load(ctx);
    twirlDone = true;
    FrameInputs inputs;
    for (int i = 0; i < kSpectrumBins; ++i) {
        inputs.spectrum[i] = 0.08f;
    }

    FpsWindows windows;
    std::vector<Stretch> stretches(10);
    double passSeconds = 0.0;
    double sampledFrameSeconds = 0.0;
    int samples = 0;
    double step = 1.0 / 60.0;
    int frames = 0;
    const auto runStart = BenchClock::now();
    const double cpuStart = processorSeconds();
    windows.restart();
    while (scene->localTime < runSeconds && scene->localTime <= kWaterEndTime) {
        const double t = scene->localTime;
        const auto frameStart = BenchClock::now();
        double passed = step;
        scene->render(&passed, renderTarget, ctx, &inputs);
        glFinish();
        const double frameSeconds = secondsSince(frameStart);
        step = fixedStep > 0.0 ? fixedStep : frameSeconds;
        ++frames;
        Stretch& stretch = stretches[std::min(static_cast<size_t>(t / 10.0), stretches.size() - 1)];
        stretch.seconds += frameSeconds;
        stretch.frames += 1;
        windows.frameDone(scene->localTime);
        if (frames % 15 == 0) {
            const CameraRecord camera = sceneCamera(ctx);
            const auto start = BenchClock::now();
            renderShadowedScene(ctx, renderTarget, nullptr, emptyReceiver, 0, 32, 0, camera, camera,
                                kWaterScreenCopy);
            glFinish();
            passSeconds += secondsSince(start);
            restoreWindowProjection(ctx, renderTarget);
            sampledFrameSeconds += frameSeconds;
            ++samples;
        }
    }
    const double total = secondsSince(runStart);
    const double cpu = processorSeconds() - cpuStart;
    std::printf("water scene, 800 x 600, local 0 .. %.1f s: %d frames in %.1f s wall\n",
                scene->localTime, frames, total);
    std::printf("fps over 1-second windows: median %.1f, worst %.1f (%zu windows)\n",
                windows.median(), windows.worst().fps, windows.windows.size());
    std::printf("process CPU time per frame (all threads): %.1f ms\n",
                frames > 0 ? cpu / frames * 1000.0 : 0.0);
    std::printf("ms per frame by 10-second stretch of scene time:");
    for (size_t s = 0; s < stretches.size(); ++s) {
        if (stretches[s].frames > 0) {
            std::printf(" %zu0s %.1f", s, stretches[s].seconds / stretches[s].frames * 1000.0);
        }
    }
    std::printf("\n");
    if (samples > 0) {
        std::printf("mean of %d sampled frames: frame %.2f ms, of which an empty offscreen pass "
                    "(clears and copy) %.2f ms\n",
                    samples, sampledFrameSeconds / samples * 1000.0,
                    passSeconds / samples * 1000.0);
    }
    return 0;
}

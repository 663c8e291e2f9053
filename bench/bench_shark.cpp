// The shark scene on llvmpipe at 800 x 600 over its run (local -3 s to the end of the fade at
// 141.3 s, or --seconds of it), played as the frame driver plays it: each frame's step is the time
// the previous frame took (scaled by the scene's speed bumps), so the scene covers its run in
// whatever number of frames the machine manages. glFinish ends every frame, so the figures are
// rendering time.
//
// Prints the frames per second of every 1-second wall-clock window (median and worst), the same
// for each 20-second stretch of the scene clock, then where a frame's time goes, sampled every
// 20th frame on the live scene state: the offscreen pass with both layer routines, the glow steps,
// and the rest (title strip, ripple, window composite, grain, bars and fade).
//
// Run from anywhere: it loads the stand-in pack from the build's run directory.
//   SDL_VIDEODRIVER=offscreen build/bench/bench_shark [--seconds S]
#include "framework/demo_context.h"
#include "framework/frame_inputs.h"
#include "framework/handover.h"
#include "platform/platform.h"
#include "render/passes.h"
#include "render/post_effects.h"
#include "render/render_target.h"
#include "scenes/common/scene_helpers.h"
#include "scenes/shark/shark_scene.h"
#include "support/scene_bench.h"

#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

struct Breakdown {
    double content = 0.0;
    double glow = 0.0;
    double frame = 0.0;
    int samples = 0;
};

// Times the pieces of one frame on the scene's current state (the pass draws the same frame
// again; the layers' own state changes by one more capture and one more tree-A retraction).
void samplePieces(SharkScene& scene, DemoContext& ctx, double frameSeconds, Breakdown& out) {
    const double t = scene.localTime;
    const CameraRecord camera = sceneCamera(ctx);
    auto start = BenchClock::now();
    activeSharkScene = &scene;
    renderShadowedScene(ctx, renderTarget, nullptr, drawSharkReceivers, 0, 32, 0, camera, camera,
                        kSharkScreenCopy);
    glFinish();
    out.content += secondsSince(start);

    start = BenchClock::now();
    ctx.screenCopySize = 800;
    runGlowFeedback(ctx, renderTarget, kSharkScreenCopy, scene.slot(kSharkGlowA), 128, 0.8,
                    static_cast<int32_t>(3.0 * clamp01(t - 0.2)), scene.slot(kSharkBlurProgram));
    if (t > 3.0 && t < 24.0) {
        runGlowFeedback(ctx, renderTarget, scene.slot(kSharkCapture), scene.slot(kSharkGlowB), 128,
                        0.7, 1, scene.slot(kSharkBlurProgram));
    }
    ctx.screenCopySize = 512;
    glFinish();
    out.glow += secondsSince(start);
    restoreWindowProjection(ctx, renderTarget);
    out.frame += frameSeconds;
    out.samples += 1;
}

} // namespace

int main(int argc, char** argv) {
    double runSeconds = 1000.0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            runSeconds = std::atof(argv[i + 1]);
        }
    }
    if (!openBenchWindow()) {
        std::fprintf(stderr, "bench_shark: no GL window or offscreen buffer\n");
        return 1;
    }
    if (chdir(TV_RUN_DIR) != 0) {
        std::fprintf(stderr, "bench_shark: no run directory %s\n", TV_RUN_DIR);
        return 1;
    }
    DemoContext& ctx = demoContext;
    ctx.loadFilmTexture();
    SharkScene scene;
    scene.load(ctx);
    setHandoverFlags(true, true, true, true, true, false);
    FrameInputs inputs;
    for (int i = 0; i < kSpectrumBins; ++i) {
        inputs.spectrum[i] = 0.08f;
    }

    FpsWindows windows;
    Breakdown pieces;
    double step = 0.0;
    int frames = 0;
    const auto runStart = BenchClock::now();
    windows.restart();
    while (!demoEnded && scene.localTime - kSharkStartTime < runSeconds) {
        const auto frameStart = BenchClock::now();
        double passed = step;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); // the logo scene's clear
        scene.render(&passed, renderTarget, ctx, &inputs);
        glFinish();
        const double frameSeconds = secondsSince(frameStart);
        step = frameSeconds;
        ++frames;
        windows.frameDone(scene.localTime);
        if (frames % 20 == 0 && scene.localTime > 0.0 && !demoEnded) {
            samplePieces(scene, ctx, frameSeconds, pieces);
        }
    }
    const double total = secondsSince(runStart);
    std::printf("shark scene, 800 x 600, local -3 .. %.1f s: %d frames in %.1f s wall\n",
                scene.localTime, frames, total);
    std::printf("fps over 1-second windows: median %.1f, worst %.1f (%zu windows)\n",
                windows.median(), windows.worst().fps, windows.windows.size());
    std::map<int, std::vector<double>> stretchFps; // by 20-second stretch of the scene clock
    for (const FpsWindow& w : windows.windows) {
        stretchFps[static_cast<int>(std::floor(w.sceneTime / 20.0))].push_back(w.fps);
    }
    for (const auto& [stretch, fps] : stretchFps) {
        std::printf("  local %4d .. %4d s: median %.1f, worst %.1f\n", stretch * 20,
                    stretch * 20 + 20, medianOf(fps), lowestOf(fps));
    }
    std::printf("branches at the end: tree A %d, tree B %d\n", scene.branchCountA,
                scene.branchCountB);
    if (pieces.samples > 0) {
        const double n = pieces.samples;
        const double frame = pieces.frame / n * 1000.0;
        const double content = pieces.content / n * 1000.0;
        const double glow = pieces.glow / n * 1000.0;
        std::printf("mean of %d sampled frames: frame %.2f ms = offscreen pass with layers %.2f + "
                    "glow %.2f + strip, ripple, composite, grain, bars and fade %.2f ms\n",
                    pieces.samples, frame, content, glow, std::max(0.0, frame - content - glow));
    }
    return 0;
}

// The logo scene on llvmpipe at 800 x 600 over its whole run (presentation 0 to 54.9 s), played
// as the frame driver plays it: each frame's step is the time the previous frame took, so the
// scene covers its minute in whatever number of frames the machine manages. glFinish ends every
// frame, so the figures are rendering time.
//
// Prints the frames per second of every 1-second wall-clock window (median and worst), then
// where a frame's time goes, sampled every 20th frame on the live scene state: the beam network
// update (on a copy), the offscreen content pass, the two glow steps, and the rest (the window
// composite, grain and bars) as the frame time minus those.
//
// --no-savings draws as the pipeline did before its savings (every saving off, the offscreen
// buffer's storage 1024 x 1024), for a before-and-after pair of runs; bench_ab measures the
// difference more reliably on a loaded machine.
//
// Run from anywhere: it loads the stand-in pack from the build's run directory.
//   SDL_VIDEODRIVER=offscreen build/bench/bench_logo [--seconds S] [--no-savings]
#include "framework/demo_context.h"
#include "framework/frame_inputs.h"
#include "framework/handover.h"
#include "platform/platform.h"
#include "render/passes.h"
#include "render/pipeline_savings.h"
#include "render/post_effects.h"
#include "render/render_target.h"
#include "scenes/logo/logo_scene.h"
#include "support/scene_bench.h"

#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Breakdown {
    double update = 0.0;
    double content = 0.0;
    double glow = 0.0;
    double frame = 0.0;
    int samples = 0;
};

// Times the pieces of one frame on the scene's current state.
void samplePieces(LogoScene& scene, DemoContext& ctx, double frameSeconds, Breakdown& out) {
    BeamNetwork copy = scene.network;
    auto start = BenchClock::now();
    copy.update(0.25 / 30.0);
    out.update += secondsSince(start);

    const CameraRecord camera = sceneCamera(ctx);
    start = BenchClock::now();
    renderShadowedScene(ctx, renderTarget, nullptr, drawLogoScene, 0, 32, 0, camera, camera,
                        scene.slot(kLogoScreenCopy));
    glFinish();
    out.content += secondsSince(start);

    start = BenchClock::now();
    ctx.screenCopySize = 800;
    runGlowFeedback(ctx, renderTarget, scene.slot(kLogoScreenCopy), scene.slot(kLogoGlowA), 128,
                    0.8, 3, scene.slot(kLogoBlurProgram));
    ctx.screenCopySize = 512;
    runGlowFeedback(ctx, renderTarget, scene.slot(kLogoGlowA), scene.slot(kLogoGlowB), 128, 0.8, 2,
                    scene.slot(kLogoCircularBlurProgram));
    glFinish();
    out.glow += secondsSince(start);
    restoreWindowProjection(ctx, renderTarget);
    out.frame += frameSeconds;
    out.samples += 1;
}

} // namespace

int main(int argc, char** argv) {
    double runSeconds = 54.9;
    bool noSavings = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-savings") == 0) {
            noSavings = true;
            pipelineSavings = kNoSavings;
        }
    }
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            runSeconds = std::atof(argv[i + 1]);
        }
    }
    if (!openBenchWindow(noSavings)) {
        std::fprintf(stderr, "bench_logo: no GL window or offscreen buffer\n");
        return 1;
    }
    if (chdir(TV_RUN_DIR) != 0) {
        std::fprintf(stderr, "bench_logo: no run directory %s\n", TV_RUN_DIR);
        return 1;
    }
    DemoContext& ctx = demoContext;
    ctx.loadFilmTexture();
    LogoScene scene;
    scene.load(ctx);
    FrameInputs inputs;
    for (int i = 0; i < kSpectrumBins; ++i) {
        inputs.spectrum[i] = 0.08f;
    }

    FpsWindows windows;
    Breakdown pieces;
    double presentation = 0.0;
    double step = 0.0;
    int frames = 0;
    const auto runStart = BenchClock::now();
    windows.restart();
    while (presentation < runSeconds) {
        const auto frameStart = BenchClock::now();
        double passed = step;
        scene.render(&passed, renderTarget, ctx, &inputs);
        glFinish();
        const double frameSeconds = secondsSince(frameStart);
        step = frameSeconds;
        presentation += passed;
        ++frames;
        windows.frameDone(presentation);
        if (frames % 20 == 0 && scene.localTime < kLogoEndTime) {
            samplePieces(scene, ctx, frameSeconds, pieces);
        }
    }
    const double total = secondsSince(runStart);
    std::printf("%s\n", noSavings ? "without the pipeline savings" : "with the pipeline savings");
    std::printf("logo scene, 800 x 600, presentation 0 .. %.1f s: %d frames in %.1f s wall\n",
                presentation, frames, total);
    std::printf("fps over 1-second windows: median %.1f, worst %.1f (%zu windows)\n",
                windows.median(), windows.worst().fps, windows.windows.size());
    std::printf("beams at the end: %zu\n", scene.network.beams.size());
    std::printf("fps by window (presentation time at its end):");
    for (const FpsWindow& w : windows.windows) {
        std::printf(" %.0f@%.1f", w.fps, w.sceneTime);
    }
    std::printf("\n");
    if (pieces.samples > 0) {
        const double n = pieces.samples;
        const double frame = pieces.frame / n * 1000.0;
        const double update = pieces.update / n * 1000.0;
        const double content = pieces.content / n * 1000.0;
        const double glow = pieces.glow / n * 1000.0;
        std::printf("mean of %d sampled frames: frame %.2f ms = beam update %.2f + offscreen "
                    "content pass %.2f + glow %.2f + composite, grain and bars %.2f ms\n",
                    pieces.samples, frame, update, content, glow,
                    std::max(0.0, frame - update - content - glow));
    }
    return 0;
}

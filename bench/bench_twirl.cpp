// The twirl scene on llvmpipe at 800 x 600 over its whole run (local 0 to 87.8 s, presentation
// 167.4 to 247 s), played as the frame driver plays it: the window cleared as the logo scene
// clears it, each frame's step the time the previous frame took, so the scene covers its 88
// seconds in whatever number of frames the machine manages. glFinish ends every frame, so the
// figures are rendering time.
//
// Prints the frames per second of every 1-second wall-clock window (median and worst, and the
// scene time of the worst), then where a frame's time goes: every 10th frame is timed stage by
// stage as the scene and the shared passes report them (the scene's content items, then "scene
// pass" for the rest of the pass, "glow", "composite" up to the grain), with glFinish after each
// so that the stages do not overlap: mean milliseconds per stage. The grain comes last.
//
// Run from anywhere: it loads the stand-in pack from the build's run directory.
//   SDL_VIDEODRIVER=offscreen build/bench/bench_twirl [--seconds S]
#include "framework/demo_context.h"
#include "framework/frame_inputs.h"
#include "framework/handover.h"
#include "platform/platform.h"
#include "render/pipeline_savings.h"
#include "render/render_target.h"
#include "scenes/twirl/twirl_scene.h"
#include "support/scene_bench.h"

#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Stage timing of the sampled frames, in the order the stages first appear.
struct StageTimes {
    std::vector<std::string> order;
    std::map<std::string, double> seconds;
    BenchClock::time_point last;
    int samples = 0;
};
StageTimes stages;

void timeStage(const char* stage, bool /*item*/) {
    glFinish();
    const auto now = BenchClock::now();
    const std::string name(stage);
    if (stages.seconds.find(name) == stages.seconds.end()) {
        stages.order.push_back(name);
    }
    stages.seconds[name] += std::chrono::duration<double>(now - stages.last).count();
    stages.last = BenchClock::now();
}

} // namespace

int main(int argc, char** argv) {
    double runSeconds = kTwirlEndTime;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            runSeconds = std::atof(argv[i + 1]);
        }
    }
    if (!openBenchWindow()) {
        std::fprintf(stderr, "bench_twirl: no GL window or offscreen buffer\n");
        return 1;
    }
    if (chdir(TV_RUN_DIR) != 0) {
        std::fprintf(stderr, "bench_twirl: no run directory %s\n", TV_RUN_DIR);
        return 1;
    }
    DemoContext& ctx = demoContext;
    ctx.loadFilmTexture();
    setHandoverFlags(true, true, true, false, false, false);
    static TwirlScene scene;
    scene.load(ctx);
    FrameInputs inputs;
    for (int i = 0; i < kSpectrumBins; ++i) {
        inputs.spectrum[i] = 0.08f;
    }

    FpsWindows windows;
    double step = 0.0;
    int frames = 0;
    const auto runStart = BenchClock::now();
    windows.restart();
    while (scene.localTime <= runSeconds && scene.localTime <= kTwirlEndTime) {
        const bool sampled = frames % 10 == 9;
        passObserver = sampled ? timeStage : nullptr;
        const auto frameStart = BenchClock::now();
        stages.last = frameStart;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        double passed = step;
        scene.render(&passed, renderTarget, ctx, &inputs);
        glFinish();
        if (sampled) {
            timeStage("grain", false);
            stages.samples += 1;
        }
        step = secondsSince(frameStart);
        ++frames;
        windows.frameDone(scene.localTime);
    }
    passObserver = nullptr;
    const double total = secondsSince(runStart);
    const FpsWindow worst = windows.worst();
    std::printf("twirl scene, 800 x 600, local 0 .. %.1f s: %d frames in %.1f s wall\n",
                scene.localTime, frames, total);
    if (!windows.windows.empty()) {
        std::printf("fps over 1-second windows: median %.1f, worst %.1f (window ending at local "
                    "%.1f s; %zu windows)\n",
                    windows.median(), worst.fps, worst.sceneTime, windows.windows.size());
    }
    if (stages.samples > 0) {
        double sum = 0.0;
        for (const auto& name : stages.order) {
            sum += stages.seconds[name];
        }
        std::printf("mean of %d sampled frames (glFinish after each stage): %.2f ms\n",
                    stages.samples, sum / stages.samples * 1000.0);
        for (const auto& name : stages.order) {
            std::printf("  %-26s %6.2f ms\n", name.c_str(),
                        stages.seconds[name] / stages.samples * 1000.0);
        }
    }
    return 0;
}

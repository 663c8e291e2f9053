// The bare frame pipeline every scene pays, on the real offscreen buffer at 800 x 600: an empty
// shadowed scene pass (clears and the screen copy), two 128 x 128 glow feedback steps with two
// blur passes each, then in the window a screen-copy billboard and the film grain. glFinish ends
// every frame, so the figure is rendering time, not command submission.
//
// BM_FullScreenBlendedQuad is the unit the pipeline is also reported in: one blended, textured
// quad over the whole 800 x 600 window. The "quads" counter of BM_BarePipeline is the frame time
// in those units (measured in the same run; the frame's fixed glFinish cost included).
//
// Run with SDL_VIDEODRIVER=offscreen (set here when absent) for llvmpipe without a display.
#include <benchmark/benchmark.h>

#include "framework/demo_context.h"
#include "platform/platform.h"
#include "render/effects.h"
#include "render/passes.h"
#include "render/post_effects.h"
#include "render/primitives.h"
#include "render/render_target.h"

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int32_t kScreenCopy = 1;
constexpr int32_t kGlowWorkA = 2;
constexpr int32_t kGlowWorkB = 3;
constexpr int32_t kDepth = 4;
constexpr int32_t kSceneEffect = 600; // empty pair: no receivers draw in the bare pipeline
constexpr int32_t kBlurEffect = 610;
// The view's half-extent at distance 3 (beyond the 1.5 near plane): 3 tan(37.5 degrees).
constexpr float kFillDistance = 3.0f;
constexpr double kFillSize = 3.0 * 0.76732698797896;

double quadMilliseconds = 0.0;

void makeTexture(int32_t slot, int size) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    std::vector<unsigned char> texels(static_cast<size_t>(size) * size * 3);
    for (size_t i = 0; i < texels.size(); ++i) {
        texels[i] = static_cast<unsigned char>((i * 2654435761u) >> 24);
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    demoContext.textureNames[slot] = name;
}

bool setUpPipeline() {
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
    if (!tryCreateOffscreenBuffer(renderTarget)) {
        return false;
    }
    makeTexture(kScreenCopy, 1024);
    makeTexture(kGlowWorkA, 128);
    makeTexture(kGlowWorkB, 128);
    makeTexture(kFilmTextureSlot, 256);
    makeTexture(kDepth, 32);
    const std::string blur = std::string(TV_SOURCE_DIR) + "/data/cgeffects/fragment_Blur256.cpp";
    loadFragmentEffect(demoContext, blur.c_str(), kBlurEffect);
    return demoContext.cgPrograms[kBlurEffect] != 0;
}

void drawScreenCopy(DemoContext& ctx) {
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    bindTexture(ctx, kScreenCopy);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -kFillDistance);
    const double angle = 0.0;
    drawScreenCopyBillboard(800, &angle, &kFillSize, &kFillSize);
}

void barePipelineFrame(DemoContext& ctx) {
    const CameraRecord camera = sceneCamera(ctx);
    renderShadowedScene(ctx, renderTarget, nullptr, nullptr, kDepth, 32, kSceneEffect, camera,
                        camera, kScreenCopy);
    ctx.screenCopySize = 800;
    runGlowFeedback(ctx, renderTarget, kScreenCopy, kGlowWorkA, 128, 0.8, 2, kBlurEffect);
    ctx.screenCopySize = 512;
    runGlowFeedback(ctx, renderTarget, kGlowWorkA, kGlowWorkB, 128, 0.8, 2, kBlurEffect);
    restoreWindowProjection(ctx, renderTarget);
    drawScreenCopy(ctx);
    drawGrain(0.3, ctx);
    glDisable(GL_BLEND);
    glFinish();
}

void fullScreenBlendedQuads(DemoContext& ctx, int64_t quads) {
    restoreWindowProjection(ctx, renderTarget);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    for (int64_t i = 0; i < quads; ++i) {
        drawScreenCopy(ctx);
    }
    glDisable(GL_BLEND);
    glFinish();
}

// Frames of 1 and of 9 quads: the difference over 8 is one quad's cost without the fixed cost
// of ending a frame (glFinish), which the pipeline pays once as well.
double framesMilliseconds(benchmark::State& state, void (*frame)(DemoContext&, int64_t),
                          int64_t quads) {
    DemoContext& ctx = demoContext;
    frame(ctx, quads);
    const auto start = std::chrono::steady_clock::now();
    int64_t frames = 0;
    for (auto _ : state) {
        frame(ctx, quads);
        ++frames;
    }
    const std::chrono::duration<double, std::milli> spent =
        std::chrono::steady_clock::now() - start;
    return spent.count() / static_cast<double>(frames);
}

double oneQuadFrameMs = 0.0;

void BM_FullScreenBlendedQuad(benchmark::State& state) {
    const double ms = framesMilliseconds(state, fullScreenBlendedQuads, state.range(0));
    state.counters["ms"] = ms;
    if (state.range(0) == 1) {
        oneQuadFrameMs = ms;
    } else if (oneQuadFrameMs > 0.0) {
        quadMilliseconds = (ms - oneQuadFrameMs) / static_cast<double>(state.range(0) - 1);
        state.counters["ms_per_quad"] = quadMilliseconds;
    }
}
BENCHMARK(BM_FullScreenBlendedQuad)->Arg(1)->Arg(9)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BarePipeline(benchmark::State& state) {
    const double frameMs = framesMilliseconds(
        state, [](DemoContext& ctx, int64_t) { barePipelineFrame(ctx); }, 1);
    state.counters["fps"] = 1000.0 / frameMs;
    state.counters["ms"] = frameMs;
    if (quadMilliseconds > 0.0) {
        state.counters["quads"] = frameMs / quadMilliseconds;
    }
}
BENCHMARK(BM_BarePipeline)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!setUpPipeline()) {
        std::fprintf(stderr, "bench_pipeline: no GL window, offscreen buffer or blur effect\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

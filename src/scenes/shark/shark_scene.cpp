#include "scenes/shark/shark_scene.h"

#include "assets/textures.h"
#include "framework/demo_context.h"
#include "framework/handover.h"
#include "math/constants.h"
#include "math/random.h"
#include "math/spline.h"
#include "render/composite.h"
#include "render/effects.h"
#include "render/passes.h"
#include "render/pipeline_savings.h"
#include "render/post_effects.h"
#include "render/primitives.h"
#include "render/render_target.h"
#include "scenes/common/scene_helpers.h"
#include "scenes/shark/shark_finale.h"
#include "scenes/shark/shark_layers_a.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <string>

SharkScene* activeSharkScene = nullptr;
double sharkPassTime = 0.0;

namespace {

constexpr int32_t kSkyBoxSlot = 480; // the twirl scene's night sky, six faces
constexpr int32_t kBirdSlot = 350;   // the moon scene's bird frames, eight

// The window state the strip is drawn over: the window's context with the scene perspective,
// additive blending, no depth test. The strip is drawn before anything else of the frame, so it
// cannot rely on what the previous frame left (in the presentation that is the water scene's).
void setStripWindowState(DemoContext& ctx, const RenderTarget& target) {
    ctx.nearPlane = 0.01;
    ctx.farPlane = 90.0;
    restoreWindowProjection(ctx, target);
    resetFixedState();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
}

// The title strip: fades in over the first three seconds of the clock, stays until 6.7 s, fades
// out by 9.5 s and drifts sideways by 0.08 units per second.
void drawTitleStrip(SharkScene& scene, DemoContext& ctx, const RenderTarget& target) {
    const double c = scene.clockSum;
    const double v = clamp01(1.4 * std::sin(kPi * clamp01((c + 3.0) * 0.08)));
    if (v <= 0.0) {
        return; // adds nothing
    }
    setStripWindowState(ctx, target);
    disableProfiles(ctx);
    glPushMatrix();
    grey(v);
    glLoadIdentity();
    gluLookAt(0.08 * c, 0.0, 0.6, 0.08 * c, 0.0, 0.0, 0.0, 1.0, 0.0);
    bindTexture(ctx, scene.slot(kSharkTitleStrip));
    glEnable(GL_TEXTURE_2D);
    const double angle = 0.0;
    const double sx = 0.7644;
    const double sy = 0.98;
    drawBillboard(&angle, &sx, &sy);
    glPopMatrix();
}

// The sky box and the bird frames belong to the twirl and moon scenes, which load after this
// one in the presentation. When they were not loaded at all (a preview of this scene alone),
// they are loaded here, once, before the first frame that could draw them. No loading screen
// is drawn for them.
void loadBorrowedTextures(DemoContext& ctx) {
    const ProgressCallback progress = ctx.progressCallback;
    ctx.progressCallback = nullptr;
    if (textureNameOf(ctx, kSkyBoxSlot) == 0) {
        const char* faces[6] = {"posx", "negx", "posy", "negy", "posz", "negz"};
        for (int32_t k = 0; k < 6; ++k) {
            const std::string path = std::string("textures/1night_") + faces[k] + ".jpg";
            ctx.loadTexture(path.c_str(), kSkyBoxSlot + k);
        }
    }
    if (textureNameOf(ctx, kBirdSlot) == 0) {
        for (int32_t k = 0; k < 8; ++k) {
            const std::string path = "textures/bird" + std::to_string(k) + ".jpg";
            ctx.loadTexture(path.c_str(), kBirdSlot + k);
        }
    }
    ctx.progressCallback = progress;
}

// One ripple step every rippleInterval of scene time (at most one per frame), uploaded as an
// n x n image growing from nothing at 95 s to the whole 512 x 512 picture at 100 s.
void stepRipple(SharkScene& scene, DemoContext& ctx, double t, double step) {
    bindTexture(ctx, scene.slot(kSharkRipple));
    scene.rippleClock += step;
    if (!(scene.rippleClock > 0.0)) {
        return;
    }
    scene.rippleClock -= scene.rippleInterval;
    const struct {
        int32_t radius;
        double amount;
    } drops[3] = {{3, 1.4}, {2, 1.1}, {1, 1.1}};
    for (const auto& drop : drops) {
        const int32_t row = static_cast<int32_t>(505.0 * randomUnit()) + 5;
        const int32_t column = static_cast<int32_t>(505.0 * randomUnit()) + 5;
        scene.ripple.drop(column, row, drop.radius, drop.amount);
    }
    scene.ripple.propagate(0.96);
    scene.ripple.shade(1.0);
    const int32_t n = static_cast<int32_t>(kSharkRippleSize * clamp01((t - 95.0) * 0.2));
    // The first n x n pixels of the 512-wide image, read as rows of n (tightly packed).
    uploadRgbTexture(textureNameOf(ctx, scene.slot(kSharkRipple)), n, n, scene.ripple.image.data());
}

} // namespace

// The camera key chain: key 0 tracks along x, later keys are blended in one after another.
void setSharkCamera(DemoContext& ctx, double t) {
    setCameraKey(ctx,
                 cameraKey(1.98 * t - 7.5, -3.0 * ease(0.04 * t, 2.0), 9.0,
                           1.98 * t - 7.5 - 5.0 * ease(0.04 * t, 3.0), 0.0, 0.0, 0.0, 1.0, 0.0));
    {
        const double a = -0.4 * t - 16.9;
        blendCameraKey(ctx, cameraKeyWeight(t, 17.0, 0.1, 3.0),
                       cameraKey(19.0 + 12.0 * std::cos(a), -2.0, 12.0 * std::sin(a), 19.0, 0.0,
                                 0.0, 0.0, 1.0, 0.0));
    }
    {
        const double v = 1.68 * (t - 24.0);
        blendCameraKey(ctx, cameraKeyWeight(t, 22.0, 0.14, 3.0),
                       cameraKey(20.0 - v, -2.0, -9.0 - 4.0 / (std::max(0.0, v) + 1.0), 23.0 - v,
                                 -2.0, 0.0, 0.0, 1.0, 0.0));
    }
    {
        const double p = 0.4 * (t - 28.0);
        const double q = std::pow(0.2 * std::max(0.0, t - 36.0), 2.0);
        const double r = std::max(0.0, t - 41.0);
        blendCameraKey(ctx, cameraKeyWeight(t, 26.0, 0.22, 3.0),
                       cameraKey(12.0 - p, 0.05 * p + 0.1 * q - 2.0, -8.0 - 0.3 * q,
                                 13.0 - p - 0.05 * r * r, -2.4, 0.0, 0.0, 1.0, 0.0));
    }
    {
        const double a = 3.8 - 0.13 * (t - 42.0) - 0.8 * ease(0.13 * (t - 56.0), 1.0) -
                         1.8 * ease(0.19 * (t - 67.0), 2.0);
        const double b = 1.0 + 1.3 * ease(0.12 * (t - 54.5), 1.0);
        const double c = 1.18 * ease(0.09 * (t - 60.0), 1.0);
        // The second term's argument is not clamped above: from 76 s it swings between 0 and 2.
        const double d =
            ease(0.1 * (t - 61.0), 1.0) - 2.0 * easePulse(std::max(0.0, 0.15 * (t - 76.0)), 1.0);
        blendCameraKey(ctx, cameraKeyWeight(t, 34.0, 0.052, 2.0),
                       cameraKey(0.42 * b * std::sin(a) + 7.4, -2.02 - c,
                                 0.4 * b * std::cos(a) - 4.42, 7.4, d - c - 2.1, -4.4, 0.0, 1.0,
                                 0.0));
    }
    const double s = std::max(0.0, t - 85.0);
    blendCameraKey(ctx, cameraKeyWeight(t, 82.0, 0.2, 2.0),
                   cameraKey(1.0 - std::pow(0.5 * s, 2.0), 10.0 + 0.4 * std::max(0.0, t - 82.0),
                             1.9, 0.0, 0.0, -2.0, 0.0, 0.0, 1.0));
    {
        const double m = std::min(1000.0, std::max(0.0, (t - 92.0) * 0.5));
        blendCameraKey(ctx, cameraKeyWeight(t, 87.5, 0.12, 2.0),
                       cameraKey(m * m - 3.0, 13.0 + 1.2 * s, m * m - 4.47, 0.0, 6.0 + 1.2 * s,
                                 -4.8, 0.0, 0.0, 1.0));
    }
    {
        const double e = ease(0.1 * (t - 102.0), 1.0);
        const double d = 1.9 * ease(0.07 * (t - 111.0), 1.0);
        blendCameraKey(ctx, cameraKeyWeight(t, 91.0, 0.13, 2.0),
                       cameraKey(-6.0 - 0.5 * d, 26.0 + 4.4 * e - 0.7 * s, 2.0 * d - 2.47, 0.0,
                                 29.0 - 0.7 * s, d - 2.8, 0.0, 0.0, 1.0));
    }
}

double sharkFovAdjust(double t) {
    return 5.0 * ease((t - 89.0) * 0.2, 2.0);
}

namespace {

void runGlowPasses(SharkScene& scene, DemoContext& ctx, const RenderTarget& target, double t) {
    ctx.screenCopySize = 800;
    runGlowFeedback(ctx, target, kSharkScreenCopy, scene.slot(kSharkGlowA), 128, 0.8,
                    static_cast<int32_t>(3.0 * clamp01(t - 0.2)), scene.slot(kSharkBlurProgram));
    ctx.screenCopySize = 512;
    if (t > 3.0 && t < 24.0) {
        ctx.screenCopySize = 800;
        runGlowFeedback(ctx, target, scene.slot(kSharkCapture), scene.slot(kSharkGlowB), 128, 0.7,
                        1, scene.slot(kSharkBlurProgram));
        ctx.screenCopySize = 512;
    }
}

// The screen copy, its music-driven wavy copies and the glow, added onto the window inside the
// letterbox band. All four add, so the copy and the glow go as one composite before the strips.
void composeWindow(SharkScene& scene, DemoContext& ctx, const RenderTarget& target, double t) {
    restoreWindowProjection(ctx, target);
    disableProfiles(ctx);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    lookAtWindowOverlay();
    glEnable(GL_TEXTURE_2D);
    const double g = 1.0 - clamp01((t - 130.0) * 0.1);
    const double q = clamp01(t - 1.2);
    const double level =
        0.2 * q + 0.45 * (ease((t - 19.0) * 0.3, 1.0) + 0.19 * ease((t - 82.0) * 0.4, 1.0) +
                          1.4 * ease((t - 107.0) * 0.2, 1.0));
    CompositeLayer layers[2];
    layers[0].texture = kSharkScreenCopy;
    layers[0].copySize = 800;
    layers[0].red = layers[0].green = layers[0].blue = g;
    layers[1].texture = scene.slot(kSharkGlowA);
    layers[1].red = layers[1].green = layers[1].blue = level;
    for (CompositeLayer& layer : layers) {
        layer.sx = 1.3;
        layer.sy = 1.3;
    }
    drawCompositeLayers(ctx, layers, q > 0.01 ? 2 : 1);

    if (g > 0.0) {
        bindTexture(ctx, kSharkScreenCopy);
        const double full = 1.3;
        glPushMatrix();
        grey(g);
        const double wide = 14.4 * g;
        drawWavyScreenStrip(800, &full, &full, scene.inputs.spectrum, 50, 330, &wide, 40);
        glColor3f(static_cast<float>(0.7 * g), 0.0f, 0.0f);
        const double tremble = 33.0 * g;
        drawWavyScreenStrip(800, &full, &full, scene.inputs.spectrum, 50, 170, &tremble, 4);
        glPopMatrix();
    }
    glDisable(GL_SCISSOR_TEST);
}

// Multiplies the window by 1 - f: black at 139.75 s.
void fadeToBlack(double t) {
    glBlendFunc(GL_ZERO, GL_SRC_COLOR);
    glEnable(GL_BLEND);
    const double f = (t - kSharkFadeStart) * kSharkFadeRate;
    if (clamp01(f) > 0.001) {
        glDisable(GL_TEXTURE_2D);
        glPushMatrix();
        grey(1.0 - clamp01(f));
        const double angle = 0.0;
        const double size = 1.5;
        drawBillboard(&angle, &size, &size);
        glPopMatrix();
    }
}

} // namespace

void sharkPacingInPlace(double t, double& step) {
    if (t > 24.0 && t < 46.0) {
        step *= 1.0 + 0.05 * speedBump((t - 24.0) / 22.0, 6.0);
    }
    if (t > 59.0 && t < 79.0) {
        step *= 1.0 + 0.07 * speedBump((t - 59.0) * 0.05, 5.0);
    }
    if (t > 73.0 && t < 85.0) {
        step *= 1.0 + 0.4 * speedBump((t - 73.0) / 12.0, 5.0);
    }
    if (t > 54.5 && t < 64.0) {
        step *= 1.0 + 0.155 * speedBump((t - 54.5) / 9.5, 2.0);
    }
    if (t > 51.5 && t < 63.0) {
        step *= 1.0 + 0.055 * speedBump((t - 51.5) / 11.5, 2.0);
    }
    if (t > 46.5 && t < 56.0) {
        step *= 1.0 + 0.055 * speedBump((t - 46.5) / 9.5, 1.0);
    }
    if (t > 0.0 && t < 10.0) {
        step *= 1.0 - 0.35 * std::sin(kPi * clamp01(0.1 * t));
    }
}

namespace {

bool endFadeComplete(double t) {
    return (t - kSharkFadeStart) * kSharkFadeRate > kSharkFadeEnd;
}

// Starts with its clock at -3 s in the frame after waterDone (it is rendered before the water
// scene) and ends the presentation once the end fade is complete.
constexpr SceneClockRule kSharkClock = [] {
    SceneClockRule rule =
        chainedSceneClock(&waterDone, &demoEnded, kNeverEnds, kNeverEnds, sharkPacingInPlace);
    rule.start = {kSharkStartTime, kSharkStartTime, -1};
    rule.pastHandOver = endFadeComplete;
    rule.endsAtHandOver = true;
    return rule;
}();

} // namespace

SharkScene::SharkScene() : ClockedScene(kSharkClock) {}

void SharkScene::growTrees(double t, double step) {
    if (t > -0.5 && t < 20.0) {
        growBranchTree(branchTreeA, branchCountA, step);
    }
    if (t > 23.0 && t < 42.0) {
        growBranchTree(branchTreeB, branchCountB, step);
    }
}

void drawSharkReceivers(DemoContext& ctx) {
    if (activeSharkScene == nullptr) {
        return;
    }
    drawSharkLayersA(*activeSharkScene, ctx);
    drawSharkLayersB(*activeSharkScene, ctx);
}

void SharkScene::render(double* timeStep, RenderTarget& target, DemoContext& ctx,
                        FrameInputs* frame) {
    if (!advanceClock(timeStep, ctx, frame) || ctx.clockOnly) {
        return;
    }
    const double t = localTime;
    const double step = scaledStep;
    const ActiveSceneScope<SharkScene> active(activeSharkScene, *this);
    sharkPassTime = t;
    ctx.sceneStep = step;
    drawTitleStrip(*this, ctx, target);
    itemEnded("title strip");
    if (t < 0.0) {
        return;
    }
    if (!borrowedTexturesChecked) {
        borrowedTexturesChecked = true;
        loadBorrowedTextures(ctx);
    }

    growTrees(t, step);

    ctx.nearPlane = 0.01;
    ctx.farPlane = 90.0;
    restoreWindowProjection(ctx, target);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glPushMatrix();
    seedRandom(seedFromValue(t * 10000000.0));
    if (t > 89.0) {
        stepRipple(*this, ctx, t, step);
    }
    setSharkCamera(ctx, t);

    // The letterbox: from 24 s the whole window composite stays inside rows 100 .. 498.
    if (ctx.renderTargetMode == 2) {
        glScissor(0, 100, 800, 399);
    }
    if (t > 24.0) {
        glEnable(GL_SCISSOR_TEST);
    }
    setShiftedLightCamera(ctx);

    ctx.fovAdjust = sharkFovAdjust(t);
    const CameraRecord camera = sceneCamera(ctx);
    renderShadowedScene(ctx, target, nullptr, drawSharkReceivers, 0, 32, 0, camera, camera,
                        kSharkScreenCopy);
    ctx.fovAdjust = 0.0;
    runGlowPasses(*this, ctx, target, t);

    composeWindow(*this, ctx, target, t);
    if (t > 86.0) {
        seedRandom(seedFromValue(t * 10000000.0));
        drawGrainAdditive(0.25 * clamp01((t - 86.0) * 0.3), 1.0, ctx);
    }
    drawLetterboxBars(1.4 - ease((t - 22.0) * 0.45, 2.0));
    fadeToBlack(t);
    glBlendFunc(GL_ONE, GL_ONE);
    glPopMatrix();
    frame->aux = localTime;
}

Scene* makeSharkScene() {
    return new SharkScene();
}

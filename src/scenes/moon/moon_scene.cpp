/*
 * Loads and runs the moon scene. load fills the textures, effects, wire paths, moon scatter points
 * and spring threads in an order with dependencies: the anchors come before the wire paths, and
 * the scatter points before the threads hung from them. Each render advances the scene clock,
 * steps the threads, places the camera, draws the shadowed pass through drawMoonReceiver, then
 * runs two glow feedback passes and composes the screen copy, glows and grain onto the window. The
 * receiver reaches the scene only through activeMoonScene, which is held for the length of render.
 */
#include "scenes/moon/moon_scene.h"

#include "framework/demo_context.h"
#include "framework/handover.h"
#include "math/constants.h"
#include "math/random.h"
#include "render/camera.h"
#include "render/composite.h"
#include "render/effects.h"
#include "render/particles.h"
#include "render/passes.h"
#include "render/pipeline_savings.h"
#include "render/post_effects.h"
#include "render/primitives.h"
#include "render/render_target.h"
#include "scenes/common/scene_helpers.h"
#include "scenes/moon/moon_layers.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>

// Starts null, so drawMoonReceiver draws nothing outside a render.
MoonScene* activeMoonScene = nullptr;

namespace {

// Seconds at which the picture leaves its blue night tint (and flock A leaves), and at which the
// last act starts (flock B, the roses, the final dolly).
constexpr double kDawnTime = 5.05;
constexpr double kLastActTime = 54.2;

// Pacing handed to the scene clock: it scales the frame's step in place. The factors multiply; for
// example, at t = 10 the result is 1.095 × 1.17 ≈ 1.28. The two sine factors are humps that start
// at 47 s and 54 s and return to 1 once their clamp reaches 1, about 3.57 s later. The first
// raises the step by up to 23 %, and the second lowers it by up to 20 %.
void moonPacingInPlace(double t, double& step) {
    if (t > 5.05 && t < 54.2) {
        step *= 1.095;
    }
    if (t < 17.0) {
        step *= 1.17 - 0.17 * clamp01(t - 14.0);
    }
    step *= 1.0 + 0.23 * std::sin(kPi * clamp01((t - 47.0) * 0.28));
    step *= 1.0 - 0.2 * std::sin(kPi * clamp01((t - 54.0) * 0.28));
}

// Starts with islandDone and hands over at 61.2 s, which also ends it.
constexpr SceneClockRule kMoonClock = [] {
    // Chained from islandDone to moonDone, with no end time of its own, so the hand-over at
    // kMoonHandOverTime is the only end.
    SceneClockRule rule =
        chainedSceneClock(&islandDone, &moonDone, kMoonHandOverTime, kNeverEnds, moonPacingInPlace);
    rule.endsAtHandOver = true;
    rule.clampAtZero = true;
    rule.inputsCopy = InputsCopy::EveryFrame;
    return rule;
}();

// ---- load ---------------------------------------------------------------------------------------

void createRenderTextures(DemoContext& ctx) {
    // Only the captured frame is made without clamping; the other three are clamped render
    // textures.
    ctx.createRenderTexture(kMoonCapturedFrame, 1024, 1024);
    createClampedRenderTexture(ctx, kMoonGlowA, 128, 128);
    createClampedRenderTexture(ctx, kMoonGlowB, 128, 128);
    createClampedRenderTexture(ctx, kMoonScreenCopy, 1024, 1024);
}

void loadSceneTextures(DemoContext& ctx) {
    ctx.loadTexture("textures/moonalpha.jpg", kMoonDisc);
    ctx.loadTexture("textures/rose.jpg", kMoonRose);
    ctx.loadNormalMap("textures/water.jpg", kMoonWaterNormals);
    ctx.loadTextureWithAlpha("textures/barbwire.jpg", "textures/barbwirea.jpg", kMoonBarbWire);
    ctx.loadTextureWithAlpha("textures/barbwirear.jpg", "textures/barbwirear.jpg", kMoonBarbRibbon);
}

void loadEffects(DemoContext& ctx) {
    // Both shadow effects share the kMoonDepth slot and size 32, which matches the 32 passed to
    // renderShadowedScene.
    prepareShadowEffect(ctx, "cgeffects/vertex_projection_house.cpp",
                        "cgeffects/fragment_projection_house.cpp", "meshes/house1.3ds",
                        kMoonHouseMesh, kMoonDepth, 32, kMoonHouseEffect);
    prepareShadowEffect(ctx, "cgeffects/vertex_projection_moon.cpp",
                        "cgeffects/fragment_projection_moon.cpp", "meshes/moon.3ds", kMoonMoonMesh,
                        kMoonDepth, 32, kMoonMoonEffect);
    loadEffectPair(ctx, "cgeffects/vertex_projection_anisotropic_water3.cpp",
                   "cgeffects/fragment_water3.cpp", kMoonWaterEffect);
    loadFragmentEffect(ctx, "cgeffects/fragment_Blur256.cpp", kMoonBlurEffect);
    loadFragmentEffect(ctx, "cgeffects/fragment_Blur_circular.cpp", kMoonCircularBlurEffect);
    loadFragmentEffect(ctx, "cgeffects/fragment_Sea.cpp", kMoonSeaEffect);
}

// Must run before buildWirePaths, which builds the wire from these anchors.
void setWireAnchors(MoonScene& scene) {
    scene.wireAnchors = {Vector3(-2.979f, 1.765f, -1.0f), Vector3(-0.589f, 0.604f, 1.0f),
                         Vector3(-1.765f, -1.792f, 1.0f), Vector3(2.965f, 1.735f, -1.0f),
                         Vector3(-1.774f, 2.976f, -1.0f), Vector3(-4.223f, 0.59f, -1.0f)};
}

// All four arrays are sized to kMoonScatterCount first, because scatterOnMesh writes that many
// entries through their data pointers. The fixed seed gives the same scatter on every load.
void scatterOnMoon(MoonScene& scene, DemoContext& ctx) {
    for (std::vector<Vector3>* points :
         {&scene.moonPoints, &scene.moonNormals, &scene.moonCrosses, &scene.moonAttributes}) {
        points->assign(kMoonScatterCount, Vector3());
    }
    seedRandom(40004);
    scatterOnMesh(ctx, kMoonMoonMesh, kMoonScatterCount, 0.0, scene.moonPoints.data(),
                  scene.moonNormals.data(), scene.moonCrosses.data(), scene.moonAttributes.data());
}

// Each thread starts as a straight line from its foot on the ground plane up to a point above
// the moon's scatter point.
void createThreads(MoonScene& scene) {
    // Thread k hangs from moonPoints[k], so scatterOnMoon must run first. Each foot is a random
    // vector flattened to y 0 and scaled by 1.4. Node h sits at 0.025 h of the rise, so node 39
    // stops at 0.975 of the way to the top.
    seedRandom(400000);
    for (int32_t k = 0; k < kMoonThreadCount; ++k) {
        SpringChain& thread = scene.threads[k];
        thread.create(kMoonThreadNodes);
        thread.connect(0.002, 35.5, 0.1);
        thread.setForce(Vector3(0.0f, -2.0f, 0.0f));
        Vector3 base;
        randomVector(base);
        base.y = 0.0f;
        base = scale(base, 1.4f);
        scene.threadBases[k] = base;
        const Vector3 top = add(scene.moonPoints[k], Vector3(0.0f, 4.0f, 0.0f));
        const Vector3 rise = subtract(top, base);
        for (int32_t h = 0; h < kMoonThreadNodes; ++h) {
            thread.setNode(h, 0.05, add(base, scale(rise, 0.025f * static_cast<float>(h))));
        }
    }
}

void loadBirdsAndBlob(DemoContext& ctx) {
    ctx.loadTexture("textures/blob41b.jpg", kMoonBlob);
    // Frames 0 to 7 go to consecutive slots starting at kMoonBirdFirst.
    for (int32_t k = 0; k < 8; ++k) {
        const std::string path = "textures/bird" + std::to_string(k) + ".jpg";
        ctx.loadTexture(path.c_str(), kMoonBirdFirst + k);
    }
}

// ---- frame
// ----------------------------------------------------------------------------------------

void stepThreads(MoonScene& scene, double t) {
    // The threads move only between 2 s and 54 s; outside that window they stay as they are. Each
    // step uses scene.scaledStep.
    if (t > 2.0 && t < 54.0) {
        for (SpringChain& thread : scene.threads) {
            thread.step(scene.scaledStep);
        }
    }
}

} // namespace

// Builds the camera in layers. A base key is set, then two weighted blends are added. Hard
// overrides after 45 s and after kLastActTime replace whatever the earlier layers produced. For
// example, at t = 11, lateRise is 1 and a is 1.1 + 1 = 2.1.
void setMoonCamera(DemoContext& ctx, double t) {
    const double lateRise = 0.25 * std::max(0.0, t - 7.0);
    const double a = 0.1 * t + lateRise * lateRise;
    const double climb = 0.55 * std::max(0.0, t - 8.0);
    const double b = climb * climb;
    setCameraKey(ctx, cameraKey(4.0 - a, 0.02 * t * t - 2.7, -0.1, -(a + 2.0),
                                b - 7.0 / (0.6 * t + 1.0) + 1.0, 0.0, 0.0, 1.0, 0.2 * b - 0.3));

    blendCameraKey(ctx, cameraKeyWeight(t, 7.9, 0.1, 2.0),
                   cameraKey(0.2 * std::sin(0.3 * t), 3.0 - 0.3 * (t - 8.0), 0.0,
                             0.8 * std::sin(0.8 * t), 8.0, 0.0, 0.0, 0.0, 1.0));

    const double u = std::max(0.0, t - 13.5);
    const double v = 0.15 * std::max(0.0, t - 38.5);
    blendCameraKey(
        ctx, cameraKeyWeight(t, 11.5, 0.05, 4.0),
        cameraKey(0.11 * u - 0.8, v - 2.0, 0.19 * v, 0.0, 0.5 * v - 1.9, 0.0, 0.0, 1.0, 0.2 * v));

    if (t > 45.0) {
        const double k = 0.3 * (t - 45.0);
        // The angle swings from -0.32 at 45 s, through 0 at k = 1 (t ≈ 48.3), towards 0.32.
        // Meanwhile the eye circles at radius 3 and sinks by k.
        const double angle = -0.32 * (2.0 / (1.0 + k) - 1.0);
        setCameraKey(ctx, cameraKey(3.0 * std::cos(angle), 3.0 - k, 3.0 * std::sin(angle), 1.0, 0.0,
                                    0.0, 0.0, 1.0, 0.0));
    }

    blendCameraKey(ctx, cameraKeyWeight(t, 48.5, 0.1, 4.0),
                   cameraKey(0.6, 0.5, 2.5 - 0.3 * (t - 52.0), 0.6, 0.5, -5.0, 0.0, 1.0, 0.0));

    if (t > kLastActTime) {
        // d is negative before 56 s, but d² still subtracts. At 54.2 s the eye z works out to 0.3
        // − 0.055 + 0.36 ≈ 0.605.
        const double d = 0.13 * (t - 56.0);
        setCameraKey(ctx, cameraKey(0.6, 0.5, 0.3 - d * d - 0.2 * (t - 56.0), 0.6, 0.5, -5.0, 0.0,
                                    1.0, 0.0));
    }
}

double moonFovAdjust(double t) {
    // Returns 50 until 37 s. It then eases down by up to 30 while the clamp grows, and the clamp
    // reaches 1 at 47 s.
    return 50.0 - 30.0 * easePulse(clamp01((t - 37.0) * 0.1), 3.0);
}

namespace {

// Passed to renderShadowedScene as a callback that receives only ctx, hence the global.
void drawMoonReceiver(DemoContext& ctx) {
    if (activeMoonScene != nullptr) {
        drawMoonLayers(*activeMoonScene, ctx);
    }
}

void runGlowPasses(DemoContext& ctx, RenderTarget& target, double t) {
    // g starts at 0.5 and reaches 1 at t ≈ 0.092. The first feedback therefore runs int(3g)
    // passes: 1 at first, then 3. Before dawn the second feedback runs int(g) passes, which is 0
    // until g reaches 1. In the last act its alpha fades from 0.8 to 0.3 between 59 and 60 s.
    const double g = 0.5 + std::clamp((t - 0.05) * 12.0, 0.0, 0.5);
    ctx.screenCopySize = 800;
    runGlowFeedback(ctx, target, kMoonScreenCopy, kMoonGlowA, 128, 0.8,
                    static_cast<int32_t>(3.0 * g), kMoonBlurEffect);
    ctx.screenCopySize = 512;
    double alpha = 0.8;
    int32_t passes = static_cast<int32_t>(2.0 * g);
    if (t < kDawnTime) {
        passes = static_cast<int32_t>(g);
    } else if (t < kLastActTime) {
        alpha = 0.9;
    } else {
        alpha = 0.8 - 0.5 * clamp01(t - 59.0);
    }
    runGlowFeedback(ctx, target, kMoonGlowA, kMoonGlowB, 128, alpha, passes,
                    kMoonCircularBlurEffect);
    ctx.screenCopySize = 512;
}

// The screen copy and its two glows added onto the window, and the film grain added over them, as
// one final pass (all four add); a blue night tint before 5.05 s.
void composeOnWindow(DemoContext& ctx, RenderTarget& target, double t) {
    restoreWindowProjection(ctx, target);
    disableProfiles(ctx);
    lookAtWindowOverlay();
    // c ramps the night tint in over about 3.3 s, and q ramps the glows in over about 0.7 s.
    // Outside the night, layers 0 and 2 keep their default colours.
    const double c = clamp01(0.3 * t);
    const double q = clamp01(1.4 * t);
    const bool night = t < kDawnTime;
    CompositeLayer layers[3];
    layers[0].texture = kMoonScreenCopy;
    layers[0].copySize = 800;
    if (night) {
        layers[0].red = layers[0].green = 0.1 * c;
        layers[0].blue = 0.4 * c;
    }
    layers[1].texture = kMoonGlowA;
    layers[1].red = layers[1].green = layers[1].blue = 0.6 * q;
    layers[2].texture = kMoonGlowB;
    if (night) {
        layers[2].red = 0.6 * q;
        layers[2].green = 0.9 * q;
        layers[2].blue = q;
    }
    for (CompositeLayer& layer : layers) {
        layer.sx = 1.3;
        layer.sy = 1.3;
    }
    // The film grain adds too: it goes into the same final pass.
    seedRandom(seedFromValue(t * 10000000.0));
    const double e = clamp01((t - 0.6) * 0.5) - clamp01((t - 47.6) * 0.3);
    FinalPass pass;
    pass.before = layers;
    pass.beforeCount = 3;
    GrainLayer grain;
    if (e > 0.001) {
        grain = grainLayer(0.4 * e, 1.0, true);
        pass.grain = &grain;
    }
    drawFinalPass(ctx, pass);
}

} // namespace

Vector3 moonOffsetAt(double t) {
    // The x is always 1 and the z always 0. For example, at t = 40 the offset is (1, 2 − 4, 0) =
    // (1, −2, 0); before 36 s y stays at −4.
    return Vector3(1.0f, static_cast<float>(std::max(0.0, 0.5 * (t - 36.0)) - 4.0), 0.0f);
}

MoonScene::MoonScene() : ClockedScene(kMoonClock) {}

void MoonScene::load(DemoContext& ctx) {
    // The clock is started before anything else; load then keeps its order of dependencies.
    startClock();
    createRenderTextures(ctx);
    loadSceneTextures(ctx);
    loadEffects(ctx);
    setWireAnchors(*this);
    buildWirePaths(*this, ctx);
    scatterOnMoon(*this, ctx);
    createThreads(*this);
    loadBirdsAndBlob(ctx);
    moonOffset = moonOffsetAt(0.0);
}

void MoonScene::render(double* timeStep, RenderTarget& target, DemoContext& ctx,
                       FrameInputs* frame) {
    // The clock is advanced even when ctx.clockOnly is set; drawing happens only when it reports
    // the scene active and clockOnly is unset.
    if (!advanceClock(timeStep, ctx, frame) || ctx.clockOnly) {
        return;
    }
    const ActiveSceneScope<MoonScene> active(activeMoonScene, *this);
    const double t = localTime;
    stepThreads(*this, t);
    itemEnded("thread springs");

    ctx.nearPlane = 0.003;
    ctx.farPlane = 50.0;
    restoreWindowProjection(ctx, target);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glPushMatrix();

    setMoonCamera(ctx, t);
    setShiftedLightCamera(ctx);
    ctx.fovAdjust = moonFovAdjust(t);
    // The same record serves as both camera arguments of the shadowed pass.
    const CameraRecord camera = sceneCamera(ctx);
    renderShadowedScene(ctx, target, nullptr, drawMoonReceiver, 0, 32, 0, camera, camera,
                        kMoonScreenCopy);
    // Reset to 0 so the glow and composite passes that follow are not widened.
    ctx.fovAdjust = 0.0;

    runGlowPasses(ctx, target, t);
    composeOnWindow(ctx, target, t);

    glPopMatrix();
    // Hands the scene's local time back through the frame inputs.
    frame->aux = localTime;
}

Scene* makeMoonScene() {
    return new MoonScene();
}

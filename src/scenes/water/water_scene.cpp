/*
 * Draws the water scene frame by frame. render advances the shared clock, publishes the scene
 * through activeWaterScene and calls drawFrame with the time from before the advance. drawFrame
 * steps the fluid grid and the spring chains only while the step is positive, places the scene and
 * projector cameras, and hands drawWaterLayers to the shadowed pass, which fills the screen copy.
 * It then runs the glow feedback and composes copy, glows and grain in one additive pass before
 * the corner picture. load builds strands, rods and ground from one fixed seed, so every load
 * gives the same geometry.
 */
#include "scenes/water/water_scene.h"

#include "framework/demo_context.h"
#include "framework/handover.h"
#include "math/constants.h"
#include "math/random.h"
#include "render/camera.h"
#include "render/composite.h"
#include "render/effects.h"
#include "render/passes.h"
#include "render/pipeline_savings.h"
#include "render/post_effects.h"
#include "render/primitives.h"
#include "render/render_target.h"
#include "render/texture_coverage.h"
#include "scenes/common/scene_helpers.h"
#include "scenes/water/water_late_layers.h"
#include "scenes/water/water_layers.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

WaterScene* activeWaterScene = nullptr;

namespace {

// Compared with localTime, the clock after this frame's advance; from then on the fluid keeps its
// last state and is no longer stepped or rendered.
constexpr double kFluidDriveEnd = 52.0;
// Towards the light over the ground: high, from the side away from the glow blob.
constexpr float kGroundLight[3] = {0.45f, -0.35f, 0.82f};
constexpr double kGroundLightAmbient = 0.6;

// Rows and columns outside radius 19.125 of the grid centre are stirred by rotating currents.
void driveFluid(FluidGrid& fluid, double t, double step) {
    // The grid centre is (16, 16). Cell (0, 0) lies 22.6 from it, and 22.6 × 0.0444 = 1.006 >
    // 0.85, so it is driven. Cell (0, 16) lies 16 away, and 16 × 0.0444 = 0.71, so it is not. Only
    // the four corner regions are stirred.
    for (int32_t j = 0; j < kWaterFluidSize; ++j) {
        for (int32_t i = 0; i < kWaterFluidSize; ++i) {
            const double di = i - 16.0;
            const double dj = j - 16.0;
            if (std::sqrt(di * di + dj * dj) * 0.044444446 > 0.85) {
                fluid.setVelocity(i, j, std::sin(3.3 * t + 0.4 * i), std::cos(2.8 * t + 0.33 * j));
            }
        }
    }
    // Stepped after the rim velocities are written, so this step carries the new forcing.
    fluid.step(0.00005, step);
    fluid.renderSpeed(1.0);
}

// The projector: the camera with its eye raised 8 units, put 13 units from the origin on the
// far side of it.
void setOppositeLightCamera(DemoContext& ctx) {
    CameraRecord light = sceneCamera(ctx);
    light.eye = Vector3(light.eye.x, light.eye.y, light.eye.z + 8.0f);
    // Only the direction survives the normalisation. The projector sits 13 units out along the
    // negated direction. For an eye at (0, -10, 2), the raised point (0, -10, 10) normalises to
    // (0, -0.707, 0.707) and becomes (0, 9.19, -9.19).
    normalize(light.eye);
    light.eye = scale(light.eye, -13.0f);
    ctx.lightCamera = light;
}

// 105 degrees narrowing to 85 by 8 s; 90 from 38 s, narrowing to 75 between 59 and 62.3 s.
double fieldOfViewAdjust(double t, double current) {
    double fov = current;
    // Before 38 s the caller's value is kept. From 38 s it is replaced by 15 eased down towards 0
    // by a pulse that starts at 59 s and saturates 1/0.3 ≈ 3.3 s later.
    if (t > 38.0) {
        fov = 15.0 - 15.0 * easePulse(clamp01((t - 59.0) * 0.3), 1.0);
    }
    // The extra 20 fades linearly between 3 and 8 s. With current 10, t = 0 gives 30 and t ≥ 8
    // gives the bare value.
    return fov + 20.0 - 20.0 * clamp01((t - 3.0) * 0.2);
}

// The number of screen copies that smear forward camera motion, doubled between 52 and 55 s.
// Stores the camera as the previous one for the next frame's motion.
int32_t zoomBlurCopies(DemoContext& ctx, double t, double step) {
    // Positive only while the sine is, between 52 and 55 s. The factor 2 saturates it from 52.5 to
    // 54.5 s. At t = 53.5, sin(π/2) = 1 makes w = 1, so a doubles to 2.
    const double w = clamp01(2.0 * std::sin((t - 52.0) * kPi / 3.0));
    // From 65 s the multiplier falls linearly to 0.4, which it reaches about 4.8 s later.
    const double a = (w + 1.0) * (1.0 - 0.6 * clamp01((t - 65.0) * 0.21));
    // From 87.9 s, f ramps to 1 over 2.5 s, which halves the smear by 90.4 s.
    const double f = clamp01((t - 87.9) * 0.4);
    const double v = viewDepthFactor(ctx, &step);
    // Overwritten only after viewDepthFactor has run, so anything it reads there is still last
    // frame's camera.
    ctx.previousCamera = sceneCamera(ctx);
    // The clamp01(t) factor gives a count built from 0 at t ≤ 0 and from the full value from t = 1
    // on.
    return zoomBlurCount((v * (1.0 - 0.5 * f) * a * 450.0 + 1.0) * clamp01(t));
}

// The window composite, all added (GL_ONE, GL_ONE): the zoom-blurred screen copy, then the glow
// twice, the second tinted by the glow mix g, then the film grain. Sent as one final pass.
void composeCopyAndGlow(DemoContext& ctx, double t, double g, double step, double grainTime) {
    // Two slots beyond the largest zoom-blur count, for the glow and the tinted glow appended
    // below.
    CompositeLayer layers[kMaxZoomBlurCopies + 2];
    int32_t count = zoomBlurLayers(zoomBlurCopies(ctx, t, step), kWaterScreenCopy, layers);
    // The plain glow dims as the mix rises: g = 0 gives grey 0.6, g = 1 gives 0.3.
    const double grey = (2.0 - g) * 0.3;
    if (t > 0.15) {
        CompositeLayer& glow = layers[count++];
        glow.texture = kWaterGlowTexture;
        glow.red = glow.green = glow.blue = grey;
        glow.sx = glow.sy = 1.3;
    }
    if (g > 0.01) {
        CompositeLayer& tint = layers[count++];
        tint.texture = kWaterGlowTexture;
        tint.red = 0.5 * g;
        tint.green = 0.6 * g;
        tint.blue = 0.5 * g;
        tint.sx = tint.sy = 1.34;
    }
    // The grain pattern depends only on grainTime, so the same scene time reproduces the same
    // grain.
    seedRandom(seedFromValue(grainTime * 100000.0));
    FinalPass pass;
    pass.before = layers;
    pass.beforeCount = count;
    pass.beforeItem = "copy and glows";
    pass.grainItem = "grain";
    // Declared outside the if so the pointer stored in pass is still valid when drawFinalPass
    // runs.
    GrainLayer grain;
    if (t > 0.13) {
        // Strength ramps from 0 to 0.2 between 4 and 5 s and falls back to 0 between 90 and 92 s.
        grain = grainLayer(0.2 * clamp01(t - 4.0) * (1.0 - clamp01((t - 90.0) * 0.5)), 0.5, true);
        pass.grain = &grain;
    }
    drawFinalPass(ctx, pass);
}

// Between 29 and 31.2 s a small picture blinks in the lower left corner.
void drawFlickerPicture(DemoContext& ctx, double t) {
    // Texture, blend and colour state are set whether or not the picture is drawn this frame.
    loadIdentityTextureMatrix();
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glColor3f(1.0f, 1.0f, 1.0f);
    bindTexture(ctx, kWaterFaces);
    glEnable(GL_TEXTURE_2D);
    // Before 29 s the value -1 keeps the picture hidden. After that, the period 2π/16 ≈ 0.39 s
    // shows it for about 0.2 s out of each cycle until 31.2 s.
    const double s = t > 29.0 ? std::sin((t - 29.0) * 16.0) : -1.0;
    if (t <= 31.2 && s > 0.0) {
        glPushMatrix();
        glLoadIdentity();
        // Placed in its own view at distance 3, independent of the scene camera, and drawn
        // additively.
        gluLookAt(0.0, 0.0, 3.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
        glBlendFunc(GL_ONE, GL_ONE);
        glTranslatef(-1.8f, -1.6f, 0.0f);
        glColor3f(1.0f, 0.8f, 0.5f);
        const double angle = 0.0;
        const double sx = 0.375;
        const double sy = 0.1875;
        drawBillboard(&angle, &sx, &sy);
        glPopMatrix();
    }
}

// Starts with twirlDone, hands over at 88 s and draws until 92 s.
constexpr SceneClockRule kWaterClock = [] {
    // Built at compile time, so every WaterScene shares one rule.
    SceneClockRule rule = chainedSceneClock(&twirlDone, &waterDone, kWaterHandOverTime,
                                            kWaterEndTime, waterPacingInPlace);
    rule.auxAtAdvance = true;
    return rule;
}();

} // namespace

double waterFovAdjust(double t) {
    // Uses the same base of 10 that drawFrame sets in ctx.fovAdjust, so t < 3 gives 30.
    return fieldOfViewAdjust(t, 10.0);
}

WaterScene::WaterScene() : ClockedScene(kWaterClock) {}

void WaterScene::load(DemoContext& ctx) {
    // Started before anything else loads, and the cube state is reset, so a reload begins the
    // scene anew.
    startClock();
    cubeOffset = Vector3(0.0f, 0.0f, 7.0f);
    cubeVelocity = Vector3(0.0f, 0.0f, 0.0f);
    cubeSquash = 0.0;

    createClampedRenderTexture(ctx, kWaterGlowTexture, 128, 128);
    createClampedRenderTexture(ctx, kWaterSpareTextureA, 128, 128);
    ctx.createRenderTexture(kWaterSpareTextureB, 128, 128);
    createClampedRenderTexture(ctx, kWaterScreenCopy, 1024, 1024);
    createClampedRenderTexture(ctx, kWaterFrameCopy, 1024, 1024);
    ctx.loadTexture("textures/blob41b.jpg", kWaterBlob);
    prepareShadowEffect(ctx, "cgeffects/vertex_projection_anisotropic_water.cpp",
                        "cgeffects/fragment_water2.cpp", "meshes/water.3ds", kWaterMeshWater,
                        kWaterDepthTexture, 512, kWaterSurfaceEffect);
    loadEffectPair(ctx, "cgeffects/vertex_projection_anisotropic_moving.cpp",
                   "cgeffects/fragment_projection_anisotropic_light.cpp", kWaterMovingLightEffect);
    ctx.loadTexture("meshes/envmap5a.jpg", kWaterEnvironment);
    ctx.loadTexture("textures/clouds4.jpg", kWaterClouds);
    ctx.loadTexture("textures/faces.jpg", kWaterFaces);
    // Clouds and glows are large faint additive sprites of mostly dark textures.
    for (const int32_t slot : {kWaterBlob, kWaterClouds}) {
        // Only these two slots are measured.
        measureTextureCoverage(ctx, slot);
    }

    ctx.loadMesh(kWaterMeshHolder, 1.0, "meshes/waterholder.3ds");
    ctx.loadMesh(kWaterMeshGroundPiece, 1.0, "meshes/second-1.3ds");
    ctx.loadMesh(kWaterMeshFish, 1.0, "meshes/second-fish.3ds");
    ctx.loadMesh(kWaterMeshHourglass, 1.0, "meshes/hourglass.3ds");
    ctx.loadMesh(kWaterMeshSand, 1.0, "meshes/hoursand.3ds");
    ctx.loadMesh(kWaterMeshBee, 1.0, "meshes/second-bee2.3ds");
    ctx.loadMesh(kWaterMeshMusicBox, 1.0, "meshes/musicbox6.3ds");
    ctx.loadNormalMap("textures/cloudalpha.jpg", kWaterCloudNormals);

    const char* nightFaces[6] = {"textures/night_posx.jpg", "textures/night_negx.jpg",
                                 "textures/night_posy.jpg", "textures/night_negy.jpg",
                                 "textures/night_posz.jpg", "textures/night_negz.jpg"};
    for (int32_t face = 0; face < 6; ++face) {
        ctx.loadTexture(nightFaces[face], kWaterNightSky + face);
    }
    ctx.loadTexture("textures/Shadowbox.jpg", kWaterShadowBox);
    ctx.loadTexture("textures/more.jpg", kWaterMore);
    ctx.loadTexture("textures/gradient13ab.jpg", kWaterGradient);
    ctx.loadTexture("textures/squared.jpg", kWaterSquared);
    ctx.loadTexture("meshes/wood02.jpg", kWaterWood);

    loadEffectPair(ctx, "cgeffects/vertex_projection_anisotropic_moving2.cpp",
                   "cgeffects/fragment_projection_anisotropic_light.cpp", kWaterMovingLight2Effect);
    loadEffectPair(ctx, "cgeffects/vertex_ground.cpp", "cgeffects/fragment_ground.cpp",
                   kWaterGroundEffect);
    loadFragmentEffect(ctx, "cgeffects/fragment_Depthfield2.cpp", kWaterDepthOfField);
    loadFragmentEffect(ctx, "cgeffects/fragment_Blur256.cpp", kWaterGlowEffect);
    loadFragmentEffect(ctx, "cgeffects/fragment_Blur_circular.cpp", kWaterBoxEffect);
    loadEffectPair(ctx, "cgeffects/vertex_ground.cpp", "cgeffects/fragment_texture.cpp",
                   kWaterGroundEffect);
    loadEffectPair(ctx, "cgeffects/vertex_fish.cpp", "cgeffects/fragment_fish.cpp",
                   kWaterFishEffect);
    loadEffectPair(ctx, "cgeffects/vertex_bee.cpp", "cgeffects/fragment_bee.cpp", kWaterBeeEffect);
    loadEffectPair(ctx, "cgeffects/vertex_box.cpp", "cgeffects/fragment_box.cpp", kWaterBoxEffect);
    loadEffectPair(ctx, "cgeffects/vertex_box.cpp", "cgeffects/fragment_box2.cpp",
                   kWaterBox2Effect);
    loadEffectPair(ctx, "cgeffects/vertex_metal.cpp", "cgeffects/fragment_metal.cpp",
                   kWaterMetalEffect);
    loadEffectPair(ctx, "cgeffects/vertex_glass.cpp", "cgeffects/fragment_glass.cpp",
                   kWaterGlassEffect);

    // Light 0, which lights the ground: the scenes never give it a direction otherwise, and a zero
    // direction would leave the ground's lit colours black.
    ctx.lightPosition[0] = kGroundLight[0];
    ctx.lightPosition[1] = kGroundLight[1];
    ctx.lightPosition[2] = kGroundLight[2];
    for (double& ambient : ctx.lightAmbient) {
        ambient = kGroundLightAmbient;
    }

    // The strands, rods and ground draw from this one sequence in this order. Reordering the
    // builds or adding a draw changes all geometry after it.
    seedRandom(10000);
    buildStrands();
    buildRods();
    buildGround();
    fluid.create(kWaterFluidSize);
}

// Twenty strands radiating from the origin in random directions.
void WaterScene::buildStrands() {
    for (SpringChain& strand : strands) {
        // Each strand's 20 nodes lie along one random unit direction, 0.1 apart, from the origin
        // out to 1.9. They are pushed by a force of 3 along that direction.
        strand.create(20);
        strand.connect(0.18, 3.9, 0.1);
        Vector3 d;
        randomVector(d);
        normalize(d);
        strand.setForce(scale(d, 3.0f));
        for (int32_t i = 0; i < 20; ++i) {
            strand.setNode(i, 0.1, scale(d, 0.1f * static_cast<float>(i)));
        }
    }
}

// Eleven vertical chains from z = -10 up to z = 9.
void WaterScene::buildRods() {
    for (SpringChain& rod : rods) {
        rod.create(20);
        rod.connect(0.1, 15.5, 0.1);
        Vector3 d;
        randomVector(d);
        normalize(d);
        rod.setForce(scale(d, 3.0f));
        for (int32_t i = 0; i < 20; ++i) {
            // Every rod starts straight up the z axis; only its force direction is random.
            rod.setNode(i, 0.1, Vector3(0.0f, 0.0f, static_cast<float>(i - 10)));
        }
    }
}

// 3000 random points over a 50 x 50 square; the first 2990 are triangulated.
void WaterScene::buildGround() {
    for (Vector3& p : groundPoints) {
        // y is drawn before x, so swapping these lines would move every point.
        const double y = 25.0 * (2.0 * randomUnit() - 1.0);
        const double x = 25.0 * (2.0 * randomUnit() - 1.0);
        p = Vector3(static_cast<float>(x), static_cast<float>(y), 0.0f);
    }
    // Reset because the triangulation fills the count through its last argument.
    groundTriangleCount = 0;
    // Only the first 2990 points are passed in; the 10 entries after them give the triangulation
    // room to write its extra corners.
    delaunayTriangulate(kWaterTriangulatedPointCount, groundPoints, groundTriangles,
                        groundTriangleCount);
}

void waterPacingInPlace(double t, double& step) {
    // Each window scales its argument to run from 0 to about 1 across the window. Here that is 4 s
    // × 0.25.
    if (t > 1.5 && t < 5.5) {
        step *= 1.0 - 0.15 * speedBump((t - 1.5) * 0.25, 1.0);
    }
    if (t > 53.5 && t < 59.9) {
        // The window is 6.4 s long and 1 / 6.4 = 0.15625, so this argument also ends at 1.
        step *= 1.0 + 0.18 * speedBump((t - 53.5) * 0.1562499976716936, 2.9);
    }
    if (t > 29.0 && t < 38.7) {
        // A slowdown from 29 s times a speed-up from 34.5 s. Before 34.5 s the second factor's
        // argument is negative.
        step *= (1.0 - 0.79 * speedBump((t - 29.0) * 0.33, 1.0)) *
                (1.0 + 2.1 * speedBump((t - 34.5) * 0.24, 1.0));
    }
    if (t > 11.8 && t < 14.4) {
        step *= 1.0 - 0.19 * speedBump((t - 11.8) * 0.39, 1.0);
    }
    if (t > 15.0 && t < 18.5) {
        step *= 1.0 + 0.14 * speedBump((t - 15.0) * 0.29, 1.0);
    }
    // This window overlaps those at 11.8–14.4 s and 15–18.5 s, so between 14 and 14.4 s and
    // between 15 and 16.9 s two factors multiply the step together.
    if (t > 14.0 && t < 16.9) {
        step *= 1.0 + 0.12 * speedBump((t - 14.0) * 0.35, 1.0);
    }
    if (t > 82.0 && t < 90.3) {
        step *= 1.0 + 0.14 * speedBump((t - 82.0) * 0.12, 1.0);
    }
}

void WaterScene::render(double* timeStep, RenderTarget& target, DemoContext& ctx,
                        FrameInputs* frame) {
    // Taken before advanceClock, so the frame is drawn at the time from before this advance.
    const double t = localTime;
    // Nothing is drawn when the clock does not advance or when only the clock is wanted.
    if (!advanceClock(timeStep, ctx, frame) || ctx.clockOnly) {
        return;
    }
    // Sets activeWaterScene for the rest of this call so drawWaterLayers can reach the scene from
    // inside the shadowed pass.
    const ActiveSceneScope<WaterScene> active(activeWaterScene, *this);
    ctx.sceneStep = scaledStep;
    drawFrame(target, ctx, t);
}

void WaterScene::drawFrame(RenderTarget& target, DemoContext& ctx, double t) {
    // The simulations advance only with time: the chains would otherwise run a 5 ms substep on
    // any step and the fluid's projection would move it on a step of 0.
    const bool advancing = scaledStep > 0.0;
    // Seeded from the time after the advance, so the fluid's draws repeat for equal clock values.
    seedRandom(seedFromValue(localTime * 1000000.0));
    if (localTime < kFluidDriveEnd && advancing) {
        driveFluid(fluid, t, scaledStep);
    }
    // Fixed seed, so any draws during the chain steps start from the same sequence every frame.
    seedRandom(500);
    if (t > 4.0 && t < 73.0 && advancing) {
        for (SpringChain& strand : strands) {
            strand.step(scaledStep);
        }
    }
    if (advancing) {
        for (SpringChain& rod : rods) {
            rod.step(scaledStep);
        }
    }

    ctx.nearPlane = 0.01;
    ctx.farPlane = 150.0;
    // The base value is set before restoreWindowProjection and then replaced by the scene value
    // for the shadowed pass. It returns to 0 after that pass, so the passes after it do not get
    // the widened view.
    ctx.fovAdjust = 10.0;
    restoreWindowProjection(ctx, target);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glPushMatrix();
    setWaterCamera(ctx, t);
    setOppositeLightCamera(ctx);
    ctx.fovAdjust = waterFovAdjust(t);

    const CameraRecord camera = sceneCamera(ctx);
    renderShadowedScene(ctx, target, nullptr, drawWaterLayers, 0, 32, 0, camera, camera,
                        kWaterScreenCopy);
    ctx.fovAdjust = 0.0;

    // The glow mix ramps in over 2.5 s from 3 s and is eased back out by a pulse starting at 58 s
    // over 5 s.
    const double g = clamp01((t - 3.0) * 0.4) * (1.0 - easePulse(clamp01((t - 58.0) * 0.2), 1.0));
    ctx.screenCopySize = 800;
    // Truncated to a pass count: t = 0.5 gives 0, t = 1 gives 2.1, so 2, and from about 1.21 s on
    // it is 3.
    const int32_t passes = static_cast<int32_t>(3.0 * clamp01((t - 0.5) * 1.4));
    runGlowFeedback(ctx, target, kWaterScreenCopy, kWaterGlowTexture, 128, 0.7, passes,
                    kWaterGlowEffect);
    // 800 applies only during the glow feedback; 512 is restored for what follows.
    ctx.screenCopySize = 512;

    restoreWindowProjection(ctx, target);
    disableProfiles(ctx);
    lookAtWindowOverlay();
    glEnable(GL_TEXTURE_2D);
    disableProfiles(ctx);
    bindTexture(ctx, kWaterScreenCopy);
    // localTime, not t, drives the grain seed.
    composeCopyAndGlow(ctx, t, g, scaledStep, localTime);
    drawFlickerPicture(ctx, t);
    itemEnded("corner picture");
    glPopMatrix();
}

void drawWaterLayers(DemoContext& ctx) {
    // The pass can call back when no water render is running; then nothing is drawn.
    if (activeWaterScene == nullptr) {
        return;
    }
    // The pass's clear and the set-up before the layers are an item of their own: the first
    // layer's item would otherwise hold the clear as well.
    itemEnded("clear");
    drawWaterLateLayers(*activeWaterScene, ctx);
    drawWaterEarlyLayers(*activeWaterScene, ctx);
}

Scene* makeWaterScene() {
    return new WaterScene();
}

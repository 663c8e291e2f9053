// The island scene's load, clock, camera, water, scene pass, glow and window composite. The
// receiver layers are in island_layers*.cpp, the vines and paths grown at load in
// island_growth.cpp and the saw sparks in island_sparks.cpp.
#include "scenes/island/island_scene.h"

#include "assets/textures.h"
#include "framework/demo_context.h"
#include "framework/handover.h"
#include "math/constants.h"
#include "math/random.h"
#include "math/spline.h"
#include "render/camera.h"
#include "render/composite.h"
#include "render/effects.h"
#include "render/passes.h"
#include "render/pipeline_savings.h"
#include "render/post_effects.h"
#include "render/primitives.h"
#include "render/render_target.h"
#include "scenes/common/scene_helpers.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <vector>

IslandScene* activeIslandScene = nullptr;

namespace {

constexpr int32_t kRippleSize = 256;
constexpr int32_t kSpectrumBinCount = 512;

// The pacing that applies whether or not the scene has started.
void islandPacingInPlace(double t, double& step) {
    if (t < 19.0) {
        step *= 0.865;
    }
    if (t > 19.0 && t < 34.0) {
        step *= 1.09;
    }
    if (t > 34.0 && t < 46.0) {
        step *= 0.9;
    }
    if (t > 50.0) {
        step *= 1.0 + 0.1 * clamp01(t - 50.0);
    }
}

// The slow-down around the saws (from 41 s) and the ease back to full speed after 46 s.
double islandBrake(double t) {
    double b = 1.0 - 0.68 * std::sin(kPi * clamp01((t - 41.0) * 0.24));
    if (t >= 46.0) {
        b *= 1.0 - (0.45 - 0.45 * easePulse(clamp01((t - 46.0) * 0.99), 2.0));
    }
    return b;
}

// The pacing of active frames only, after islandPacingInPlace.
void islandActivePacingInPlace(double t, double& step) {
    if (t > 54.0) {
        step *= 1.02;
    }
    step *= islandBrake(t);
}

// Starts with logoDone, hands over at 59.6 s and draws until 63.85 s. The scene draws with its
// own inputs copy, which also carries its aux.
constexpr SceneClockRule kIslandClock = [] {
    SceneClockRule rule = chainedSceneClock(&logoDone, &islandDone, kIslandHandOverTime,
                                            kIslandEndTime, islandActivePacingInPlace);
    rule.waitingPacing = islandPacingInPlace;
    rule.inputsCopy = InputsCopy::UntilOver;
    rule.sharedInputs = SharedInputs::OwnCopy;
    rule.auxAtAdvance = true;
    return rule;
}();

double pos(double x) {
    return std::max(0.0, x);
}

// ---- camera windows ---------------------------------------------------------------------------

// [0, 19): a rise from under the island (A) eased into a descending orbit (B).
void openingCamera(DemoContext& ctx, double t) {
    setCameraKey(ctx, cameraKey(1.0 - 0.1 * t, 0.15 * t + 9.0, 0.7 * t - 10.0, 1.0 - 0.1 * t, 0.0,
                                0.7 * t - 4.0, 0.0, -0.02 * t, 1.0));
    const double u = t - 8.0;
    const double c = easePulse(clamp01((t - 14.0) * 0.17), 2.0);
    const double h = 8.0 - 6.0 * c + 0.05 * u * u;
    const double a = -0.24 * u - 12.4;
    const CameraKey orbit = cameraKey(h * std::sin(a), h * std::cos(a), 12.0 - 0.5 * u,
                                      2.0 * std::sin(0.4 * t), 2.0 * c, 0.0, 0.0, 0.7, 1.0);
    blendCameraKey(ctx, easePulse(clamp01(0.15 * u), 2.0), orbit);
}

// [19, 34): a close pass along the vines (A) eased into a wide orbit (B), then pulled in and up.
void vineCamera(DemoContext& ctx, double t) {
    const double m = std::min(0.7 * (t - 19.0), 2.0);
    const double p = 0.3 * (t - 19.6);
    const double vx = -0.2975, vy = -1.79667, vz = -5.6;
    setCameraKey(ctx, cameraKey(-1.725 - m - p * vx, 0.956667 - p * vy, -1.6 - p * vz, vx, vy, vz,
                                0.4, 0.0, 1.0));
    const double u = t - 22.0;
    const double h = 8.0 + 0.02 * u * u;
    const double a = 0.3 * u - 12.4;
    const CameraKey orbit = cameraKey(h * std::sin(a), h * std::cos(a),
                                      3.0 - 0.3 * (t - 19.0) + 2.6 * std::sin(0.3 * t), 0.0,
                                      std::sin(0.4 * t), 2.0 * std::cos(0.7 * t), 0.0, 0.0, 1.0);
    blendCameraKey(ctx, easePulse(clamp01(0.2 * u), 4.0), orbit);
    const float shrink = static_cast<float>(1.0 - easePulse(0.33 * pos(t - 32.0), 3.0));
    const double rise = pos(t - 32.0 + 0.48);
    Vector3& eye = ctx.cameraEye;
    eye = Vector3(eye.x * shrink, eye.y * shrink, static_cast<float>(eye.z * shrink + rise * rise));
}

// [34, 46): the swing round the saws.
void sawCamera(DemoContext& ctx, double t) {
    double r = 0.5 * pos(t - 33.5) + 3.1;
    double a = pos(t - 32.0) + 0.4;
    double q = 0.5 * pos(t - 39.0);
    q *= q;
    if (t > 37.78) {
        a = -0.66 * a * a;
        q -= 3.0;
        r -= 2.0;
    }
    setCameraKey(ctx, cameraKey(r * std::sin(0.1 * a), r * std::cos(0.1 * a),
                                -16.0 / (4.0 * pos(t - 34.0) + 1.0) + q + 0.9 - 0.4 * pos(t - 33.0),
                                1.4 * std::sin(t), 0.0, 2.0 * std::cos(0.7 * t), 0.0,
                                -0.3 - 0.2 * (t - 38.0), 1.0));
}

// [46, end): under the island as the saws cut, the sparks, the ripples and the flight away.
void closingCamera(DemoContext& ctx, double t) {
    if (t < 48.8) {
        const double m45 = pos(t - 45.0), m46 = pos(t - 46.0), m47 = pos(t - 47.0);
        const double drop = 0.6 * m47;
        setCameraKey(ctx, cameraKey(0.75 * m45 - 0.5, 0.3 + 0.105 * m45,
                                    0.35 * std::pow(m46, 2.5) - 7.0 - 12.0 / (4.0 * m45 + 1.0), 0.0,
                                    1.0 - drop * drop, 0.0, 1.0, 0.0, -0.5));
    } else if (t < kIslandWaterTime) {
        double q = 0.5 * pos(t - 49.0);
        q *= q;
        setCameraKey(ctx, cameraKey(3.0 - q, 0.5 + q, q + 1.7 * pos(t - 48.0) - 10.0, 0.0, 0.0, 0.0,
                                    -1.0, 0.0, 0.4));
    } else if (t < 54.0) {
        double p = 0.6 * pos(t - 50.0);
        p *= p;
        setCameraKey(ctx, cameraKey(p, 1.5 - 8.0 / (3.0 * pos(t - kIslandWaterTime) + 1.0), -3.0,
                                    p - 1.0, 0.0, 0.0, -1.0, 0.0, -0.4));
    } else {
        double p = 0.6 * pos(t - 53.0);
        p *= p;
        const double d = 0.5 * pos(t - 56.5);
        setCameraKey(ctx, cameraKey(p - 0.5 - d * d, 3.5 - 8.0 / (pos(t - 54.0) + 1.0), 3.0,
                                    p - 1.0, 0.0, 0.0, -1.0, 0.0, 0.0));
    }
}

// The projector of the island's caustics and lines: from +x, further out after 46 s.
void setIslandProjector(DemoContext& ctx, double t) {
    CameraRecord light = sceneCamera(ctx);
    light.target = Vector3(0.0f, 0.0f, 0.0f);
    if (t > 46.0) {
        light.eye = Vector3(57.0f, 0.0f, 0.0f);
        light.up = Vector3(0.0f, 0.0f, 1.0f);
    } else {
        light.eye = Vector3(30.0f, 0.0f, 0.0f);
    }
    ctx.lightCamera = light;
}

} // namespace

// ---- shared with the tests --------------------------------------------------------------------

void setIslandCamera(DemoContext& ctx, double t) {
    if (t < 19.0) {
        openingCamera(ctx, t);
    } else if (t < 34.0) {
        vineCamera(ctx, t);
    } else if (t < 46.0) {
        sawCamera(ctx, t);
    } else {
        closingCamera(ctx, t);
    }
}

int32_t islandDropCell(double r) {
    // Drops fall on rows and columns 5 .. 255. Near the far edges the stamp runs past the grid:
    // the drop skips cells beyond its end, and a column past a row's end is the next row's start.
    return static_cast<int32_t>(250.0 * r + 5.0);
}

void smoothIslandSpectrum(float* spectrum, int32_t bins) {
    static const double kernel[7] = {1.0 / 24.0, 1.0 / 12.0, 1.0 / 6.0, 5.0 / 12.0,
                                     1.0 / 6.0,  1.0 / 12.0, 1.0 / 24.0};
    for (int32_t i = 0; i < bins; ++i) {
        double sum = 0.0;
        for (int32_t k = 0; k < 7; ++k) {
            const int32_t bin = std::min(std::max(i + k - 3, 0), bins - 1);
            sum += kernel[k] * spectrum[bin];
        }
        spectrum[i] = static_cast<float>(sum);
    }
}

// ---- the scene --------------------------------------------------------------------------------

IslandScene::IslandScene()
    : ClockedScene(kIslandClock), sparksA(kIslandSparkRecords), sparksB(kIslandSparkRecords) {}

void IslandScene::load(DemoContext& ctx) {
    startClock();
    sparkIndex = 0;
    slotBase = 200;
    ripple = RippleSurface(kRippleSize, kRippleSize, 0.03);

    for (const int32_t slot : {kIslandGlowA, kIslandGlowB, kIslandGlowC}) {
        createClampedRenderTexture(ctx, slot, 128, 128);
    }
    for (const int32_t slot : {kIslandScreenCopy, kIslandSecondCopy}) {
        createClampedRenderTexture(ctx, slot, 1024, 1024);
    }
    ctx.createRenderTexture(kIslandRipple, kRippleSize, kRippleSize);

    ctx.loadTexture("textures/gcaustic.jpg", kIslandCaustic);
    ctx.loadTexture("textures/Lines.jpg", kIslandLines);
    ctx.loadTexture("textures/gradient13ab.jpg", kIslandGradientB);
    ctx.loadTexture("textures/blob41b.jpg", kIslandBlob);
    ctx.loadTexture("textures/cross.jpg", kIslandCross);
    ctx.loadTexture("textures/strips.jpg", kIslandStrips);
    ctx.loadTexture("textures/stripsv.jpg", kIslandStripsV);
    ctx.loadTexture("textures/gradient13ab.jpg", kIslandGradient);
    ctx.loadTexture("textures/overlay1.jpg", kIslandOverlay);

    const char* holes = "cgeffects/vertex_projection_anisotropic_holes.cpp";
    const char* all = "cgeffects/vertex_all.cpp";
    prepareShadowEffect(ctx, holes, "cgeffects/fragment_projection_anisotropic_untextured2.cpp",
                        "meshes/island.3ds", kIslandMeshSlot, kIslandDepth, 512,
                        kIslandEarlyProgram);
    loadEffectPair(ctx, holes, "cgeffects/fragment_projection_anisotropic_untextured.cpp",
                   kIslandLitProgram);
    loadEffectPair(ctx, holes, "cgeffects/fragment_projection_anisotropic_untextured3.cpp",
                   kIslandFanProgram);
    loadEffectPair(ctx, all, "cgeffects/fragment_projection_saw.cpp", kIslandSawProgram);
    loadEffectPair(ctx, all, "cgeffects/fragment_projection_water.cpp", kIslandWaterProgram);
    ctx.loadMesh(kFanMeshSlot, 1.0, "meshes/fan.3ds");
    ctx.loadMesh(kSawMeshSlot, 1.0, "meshes/saw.3ds");
    ctx.loadMesh(kQuadMeshSlot, 1.0, "meshes/thequad.3ds");
    loadFragmentEffect(ctx, "cgeffects/fragment_Blur256.cpp", kIslandBlurProgram);
    loadFragmentEffect(ctx, "cgeffects/fragment_Blur_circular.cpp", kIslandCircularBlurProgram);

    for (auto* samples : {&samplePositions, &sampleNormals, &sampleCrosses, &sampleAttributes}) {
        samples->assign(kIslandSampleCount, Vector3());
    }
    scatterOnMesh(ctx, kIslandMeshSlot, kIslandSampleCount, 0.0, samplePositions.data(),
                  sampleNormals.data(), sampleCrosses.data(), sampleAttributes.data());

    sparksA = TrailSet(kIslandSparkRecords);
    sparksB = TrailSet(kIslandSparkRecords);
    growIslandVines(ctx, *this);
    growIslandPaths(ctx, *this);
}

void IslandScene::render(double* timeStep, RenderTarget& target, DemoContext& ctx,
                         FrameInputs* frame) {
    if (!advanceClock(timeStep, ctx, frame)) {
        return;
    }
    ctx.sceneStep = *timeStep;
    if (ctx.clockOnly) {
        return;
    }
    const double t = localTime;
    const double step = *timeStep;
    const ActiveSceneScope<IslandScene> active(activeIslandScene, *this);
    ctx.nearPlane = 0.01;
    ctx.farPlane = 50.0;
    restoreWindowProjection(ctx, target);
    // The window is cleared by whoever draws first; the island adds onto it.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);

    setIslandCamera(ctx, t);
    setIslandProjector(ctx, t);
    seedRandom(seedFromValue(t * 1088000.0));
    updateWater(ctx, t, step);

    const CameraRecord camera = sceneCamera(ctx);
    renderShadowedScene(ctx, target, nullptr, drawIslandLayers, 0, 32, 0, camera, camera,
                        kIslandScreenCopy);
    runGlow(ctx, target, t);
    restoreWindowProjection(ctx, target);
    composite(ctx, t, step);
}

void IslandScene::updateWater(DemoContext& ctx, double t, double step) {
    if (!(t > kIslandWaterTime)) {
        return;
    }
    ripple.dropClock += step;
    if (!(ripple.dropClock > 0.0)) {
        return;
    }
    ripple.dropClock -= ripple.dropInterval;
    const int32_t row = islandDropCell(randomUnit());
    const int32_t column = islandDropCell(randomUnit());
    ripple.drop(column, row, 4, 1.0);
    ripple.propagate(0.98);
    ripple.shade(1.0);
    uploadRgbTexture(textureNameOf(ctx, kIslandRipple), kRippleSize, kRippleSize,
                     ripple.image.data());
}

// The weight of the second, circular glow: in from 2 s, out from 57 s.
static double secondGlowWeight(double t) {
    return clamp01((t - 2.0) * 0.5) - clamp01((t - 57.0) * 0.45);
}

void IslandScene::runGlow(DemoContext& ctx, RenderTarget& target, double t) {
    ctx.screenCopySize = 800;
    runGlowFeedback(ctx, target, kIslandScreenCopy, kIslandGlowA, 128, 0.83,
                    static_cast<int32_t>(2.0 * clamp01(t - 0.3)), kIslandBlurProgram);
    ctx.screenCopySize = 512;
    if (secondGlowWeight(t) > 0.01) {
        runGlowFeedback(ctx, target, kIslandGlowA, kIslandGlowB, 128, 0.93, 1,
                        kIslandCircularBlurProgram);
    }
}

namespace {

// The screen copy at the window origin, scaled by sigma, in the given colour.
CompositeLayer screenCopyLayer(double sigma, double r, double g, double b) {
    CompositeLayer layer;
    layer.texture = kIslandScreenCopy;
    layer.copySize = 800;
    layer.sx = layer.sy = sigma;
    layer.red = r;
    layer.green = g;
    layer.blue = b;
    return layer;
}

void wavyStrip(int32_t size, const float* spectrum, int32_t first, int32_t last, double amplitude,
               int32_t period) {
    const double full = 1.3;
    glPushMatrix();
    drawWavyScreenStrip(size, &full, &full, spectrum, first, last, &amplitude, period);
    glPopMatrix();
}

CompositeLayer glowLayer(int32_t slot, double r, double g, double b) {
    CompositeLayer layer;
    layer.texture = slot;
    layer.sx = layer.sy = 1.3;
    layer.red = r;
    layer.green = g;
    layer.blue = b;
    return layer;
}

} // namespace

void IslandScene::composite(DemoContext& ctx, double t, double step) {
    seedRandom(seedFromValue(t * 1000000.0));
    disableProfiles(ctx);
    lookAtWindowOverlay();
    bindTexture(ctx, kIslandScreenCopy);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);

    const double f = t < 46.0 ? 0.0 : 1.0 - easePulse(clamp01((t - 46.7) * 0.8), 1.0);
    const double z = t < 46.0 ? 0.04 * clamp01((t - 2.0) * 0.3) : 0.04 * clamp01((t - 49.0) * 0.3);
    const double s = viewDepthFactor(ctx, &step);
    ctx.previousCamera = sceneCamera(ctx);
    const double copies = clamp01(t) * (1050.0 * s + 1.0);
    // Clamped as a double first: a tiny step across a camera cut makes the count huge.
    const int32_t n = std::min(zoomBlurCount(copies), 9);
    if (t > 43.0 && t < 55.0) {
        smoothIslandSpectrum(inputs.spectrum, kSpectrumBinCount);
    }

    if (z > 0.0) {
        // Chromatic zoom blur: n copies spread in scale, each in cyan and again, moved z nearer
        // the eye, in red. The copies only add, so they go as two composites: the cyan ones,
        // then the red ones under the shift.
        const double g = 0.2 / n;
        std::vector<CompositeLayer> cyan;
        std::vector<CompositeLayer> red;
        for (int32_t k = -(n / 2); k <= n - 1 - n / 2; ++k) {
            const double sigma = 1.3 + k * (n - 1) / 560.0;
            cyan.push_back(screenCopyLayer(sigma, 0.0, g, g));
            red.push_back(screenCopyLayer(sigma, g, 0.0, 0.0));
        }
        drawCompositeLayers(ctx, cyan.data(), n);
        glPushMatrix();
        glTranslatef(static_cast<float>(z), 0.0f, 0.0f);
        drawCompositeLayers(ctx, red.data(), n);
        glPopMatrix();
    } else {
        colour3(0.8, 1.9, 0.8);
        wavyStrip(800, inputs.spectrum, 50, 200, 0.9 * f, 60);
        if (f > 0.01) {
            colour3(f, 0.3 * f, 0.1 * f);
            wavyStrip(800, inputs.spectrum, 20, 190, 1.6 * f, 100);
            bindTexture(ctx, kIslandGlowA);
            colour3(f, 0.2 * f, 0.0);
            wavyStrip(512, inputs.spectrum, 30, 198, 1.2 * f, 150);
        }
    }
    itemEnded(z > 0.0 ? "zoom blur" : "spectrum strips");

    const double lift = f + 1.0;
    seedRandom(seedFromValue(t * 100000.0));
    const GrainLayer grain =
        grainLayer(0.4 * clamp01((t - 3.0) * 0.1) * (1.0 - clamp01((t - 55.0) * 0.3)), 0.0, false);

    const double w = secondGlowWeight(t);
    // First comes the third glow texture in white; but nothing ever draws into it, so it stays
    // the black it was created and adding it would change no pixel: it is left out.
    std::vector<CompositeLayer> glows;
    if (w > 0.01) {
        const double grey = lift * w * 0.87;
        glows.push_back(glowLayer(kIslandGlowB, grey, grey, grey));
    }
    glows.push_back(glowLayer(kIslandGlowA, 0.6 * lift, 0.6, 0.6));
    // The grain and the glows added over it go as one final pass.
    FinalPass pass;
    pass.grain = &grain;
    pass.after = glows.data();
    pass.afterCount = static_cast<int32_t>(glows.size());
    drawFinalPass(ctx, pass);
    seedRandom(seedFromValue(t * 100000.0));
}

Scene* makeIslandScene() {
    return new IslandScene();
}

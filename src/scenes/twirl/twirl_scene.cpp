/*
 * Runs the twirl scene: it loads the scene's resources, then each frame advances the clock, places
 * the camera and draws the shadowed pass, the glows and the screen overlay. load fills render
 * textures, effects, the rope, the scatter points and the helix traces before any frame is drawn.
 * render publishes the scene through activeTwirlScene for the duration of the shadowed pass, so
 * the receiver callback can reach it. It then feeds the screen copy into two glow textures and
 * composes the zoom-blurred copies, the glows, the optional spectrum strips and the grain. The
 * free functions turn scene time into pacing, camera keys, field of view and glow pass counts.
 */
#include "scenes/twirl/twirl_scene.h"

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

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

// Set only while render's ActiveSceneScope lives; the callback handed to renderShadowedScene takes
// just the context, so it reaches the scene through this pointer.
TwirlScene* activeTwirlScene = nullptr;

namespace {

// Does nothing when no twirl render is in progress.
void drawTwirlReceivers(DemoContext& ctx) {
    if (activeTwirlScene != nullptr) {
        drawTwirlLayers(*activeTwirlScene, ctx);
    }
}

// Puts the object transform back to identity (zero offset and angle, unit scale, no basis) so the
// keys blended afterwards start from an untransformed object.
void resetObjectTransform(DemoContext& ctx) {
    ctx.objectOffset = Vector3(0.0f, 0.0f, 0.0f);
    ctx.objectAngle = 0.0;
    ctx.objectScale = Vector3(1.0f, 1.0f, 1.0f);
    ctx.useObjectBasis = false;
}

// The first glow reads the screen copy into glow A. The second reads glow A into glow B, so it
// must come after the first, and it runs only before 82 s. Both leave screenCopySize at 512 for
// what follows.
void runGlowPasses(DemoContext& ctx, RenderTarget& target, double t) {
    ctx.screenCopySize = 800;
    runGlowFeedback(ctx, target, kTwirlScreenCopy, kTwirlGlowA, 128, 0.7, twirlGlowPasses(t),
                    kTwirlBlurProgram);
    ctx.screenCopySize = 512;
    if (t < 82.0) {
        runGlowFeedback(ctx, target, kTwirlGlowA, kTwirlGlowB, 128, 0.8, twirlCircularGlowPasses(t),
                        kTwirlCircularBlurProgram);
        ctx.screenCopySize = 512;
    }
}

// The spectrum strips' weight: seconds 31.7 to 38.4.
double stripWeight(double t) {
    // The inner ramp reaches 1 at about 38.37 s, where the sine returns to 0. The 1.3 factor holds
    // the weight at 1 from about 33.6 s to about 36.5 s. For example, t = 35 gives 1.3 * sin(0.495
    // pi), which clamps to 1.
    return clamp01(1.3 * std::sin(kPi * clamp01((t - 31.7) * 0.15)));
}

// How many screen copies the zoom blur stacks: more the faster the camera moves along its view
// (measured against the camera kept from the last frame, which is updated here), until the
// strips take over and the end nears.
int32_t zoomCopies(DemoContext& ctx, double t, double step) {
    // g is 1 until 76 s and reaches 0 at about 79.3 s.
    const double g = 1.0 - clamp01((t - 76.0) * 0.3);
    const double v = viewDepthFactor(ctx, &step);
    // The +1 keeps at least one copy while the camera term is zero.
    double n = (1.0 - stripWeight(t)) * v * g * 5150.0 + 1.0;
    // Near the end the camera motion is ignored and the count grows with time: t = 80 gives 1.2 +
    // 1 = 2.2. In that branch previousCamera is no longer refreshed.
    if (g <= 0.01) {
        n = std::clamp((t - 78.5) * 0.8, 0.0, 5.0) + 1.0;
    } else {
        // This is taken after viewDepthFactor has read the previous value, so the next frame
        // compares against this frame's camera.
        ctx.previousCamera = sceneCamera(ctx);
    }
    // Fades the blur in over the scene's first second.
    n *= clamp01(t);
    if (t > 69.0) {
        // Cuts the count to 30% within a second after 69 s: at t = 70 the factor is 0.3.
        n *= 1.0 - 0.7 * clamp01(t - 69.0);
    }
    return zoomBlurCount(n);
}

// The zoom-blurred screen copy and the two glows, with the film grain in one final pass while no
// spectrum strips follow; with strips the grain comes after them, as the last drawing of the
// frame.
void composeCopyAndGlows(DemoContext& ctx, double t, double step, const GrainLayer* grain) {
    // The array holds the zoom copies plus up to two glows, so the count from zoomCopies must stay
    // at 12 or less.
    CompositeLayer layers[14];
    int32_t count = zoomCopies(ctx, t, step);
    zoomBlurLayers(count, kTwirlScreenCopy, layers);
    CompositeLayer& glowA = layers[count++];
    glowA.texture = kTwirlGlowA;
    // Glow A rises from 0.3 to 0.48 between 78 s and 82 s.
    glowA.red = glowA.green = glowA.blue = (1.0 + 0.6 * clamp01((t - 78.0) * 0.25)) * 0.3;
    glowA.sx = glowA.sy = 1.3;
    // u is 1 until 38 s and 0.6 from 42 s, then falls to 0 at 82 s. That drops glow B from the
    // moment runGlowPasses stops refreshing it.
    const double u = 1.0 - 0.4 * clamp01((t - 38.0) * 0.25) - 0.6 * clamp01((t - 78.0) * 0.25);
    if (u > 0.01) {
        CompositeLayer& glowB = layers[count++];
        glowB.texture = kTwirlGlowB;
        glowB.red = glowB.green = glowB.blue = 0.8 * u;
        glowB.sx = glowB.sy = 1.3;
    }
    FinalPass pass;
    pass.before = layers;
    pass.beforeCount = count;
    pass.grain = grain;
    pass.beforeItem = "copy and glows";
    pass.grainItem = "grain";
    drawFinalPass(ctx, pass);
}

// The screen copy and its glow shaken sideways by the music (the sum does not depend on the
// order of the additive layers, so they follow the merged ones).
void composeSpectrumStrips(TwirlScene& scene, DemoContext& ctx, double t) {
    const double w = stripWeight(t);
    // Uses the same 0.001 threshold that render uses to decide where the grain goes.
    if (!(w > 0.001)) {
        return;
    }
    // Additive blending makes the strips add onto the layers already drawn, whatever their order.
    glBlendFunc(GL_ONE, GL_ONE);
    const double full = 1.3;
    bindTexture(ctx, kTwirlScreenCopy);
    // The screen copy gets an orange tint scaled by the strip weight and the larger amplitude
    // argument, 3w. The glow strip below gets a dimmer tint and 2w.
    colour3(w, 0.6 * w, 0.0);
    const double wide = 3.0 * w;
    drawWavyScreenStrip(800, &full, &full, scene.inputs.spectrum, 50, 250, &wide, 80);
    bindTexture(ctx, kTwirlGlowA);
    colour3(0.2 * w, 0.06 * w, 0.0);
    const double narrow = 2.0 * w;
    drawWavyScreenStrip(800, &full, &full, scene.inputs.spectrum, 50, 90, &narrow, 20);
}

} // namespace

// Each active window multiplies step by its own factor, so overlapping windows compound. Below 10
// s, for example, the step is 1.12 * 1.19 = 1.3328 times the base. Between 16 s and 19 s the speed
// bump also applies on top.
void twirlPacingInPlace(double t, double& step) {
    if (t > 76.0 && t < 81.0) {
        step *= 1.0 + 0.16 * speedBump((t - 76.0) * 0.2, 1.0);
    }
    if (t > 42.0 && t < 52.0) {
        step *= 1.0 + 0.14 * speedBump((t - 42.0) * 0.1, 3.0);
    }
    if (t > 57.0 && t < 67.0) {
        step *= 1.0 + 0.14 * speedBump((t - 57.0) * 0.1, 3.0);
    }
    if (t < 19.0) {
        // The factor is 1.12 below 18 s and falls linearly to 1.0 at 19 s.
        step *= 1.12 - 0.12 * clamp01(t - 18.0);
    }
    if (t < 10.0) {
        step *= 1.19;
    }
    if (t > 16.0 && t < 19.0) {
        step *= 1.0 + 0.24 * speedBump((t - 16.0) / 3.0, 3.0);
    }
    if (t > 19.0 && t < 34.0) {
        step *= 1.0 + 0.18 * speedBump((t - 19.0) / 15.0, 5.0);
    }
    if (t > 54.0 && t < 63.0) {
        // This window slows the step. From 57 s to 63 s it overlaps the speed-up above.
        step *= 1.0 - 0.059 * speedBump((t - 54.0) / 9.0, 3.0);
    }
}

void setTwirlCamera(DemoContext& ctx, double t, double wheel) {
    // The orbit radius starts at 0.1 at t = 0 and approaches 11.5: t = 2 gives 11.5 - 11.4 / 2 =
    // 5.8.
    const double r0 = 11.5 - 11.4 / (0.5 * t + 1.0);
    setCameraKey(ctx, cameraKey(r0 * std::sin(0.34 * t), 0.0, r0 * std::cos(0.34 * t), 0.0, 0.0,
                                0.0, 0.0, 1.0, 0.0));
    resetObjectTransform(ctx);

    // The keys are blended one after another onto the camera set above, so their order is the
    // order in which they take over.
    blendCameraKey(
        ctx, cameraKeyWeight(t, 12.5, 0.15, 7.0),
        cameraKey(-10.0, 2.0 * (t - 18.0), -1.0, 0.0, 2.0 * (t - 18.0), 0.0, 0.0, 1.0, 0.0));
    const double spin = 0.3 * t + 0.1;
    // The input wheel scales every component of this key except its fixed 4.0.
    const double zoom = 1.0 + wheel;
    blendCameraKey(ctx, cameraKeyWeight(t, 17.0, 0.15, 13.0),
                   cameraKey(zoom, 16.0 * std::cos(spin) * zoom, 16.0 * std::sin(spin) * zoom, 4.0,
                             0.0, 0.0, 1.0, 0.0, 0.0));
    blendCameraKey(ctx, cameraKeyWeight(t, 28.0, 0.15, 13.0),
                   cameraKey(0.9 * (t - 29.0) - 11.0, -6.2, 0.0, 0.9 * (t - 29.0) - 3.0, -3.0, 0.0,
                             1.0, 0.0, 0.0));
    {
        const double a = 30.0 - t;
        const double r = t - 22.0;
        blendCameraKey(
            ctx, cameraKeyWeight(t, 32.0, 0.1, 4.0),
            cameraKey(0.0, -r * std::cos(a), r * std::sin(a), 12.0, 0.0, 0.0, 0.2, 0.0, 1.0));
    }
    blendCameraKey(ctx, cameraKeyWeight(t, 33.0, 0.08, 3.0),
                   cameraKey(-0.35 * (t - 35.0), -6.0 - 0.4 * (t - 40.0), 0.0, -3.0,
                             2.0 * std::sin(0.5 * t), 2.0 * std::cos(0.5 * t), 0.0, 0.0, 1.0));
    {
        const double a = 0.14 * (t - 45.0) + 2.45;
        blendCameraKey(ctx, cameraKeyWeight(t, 48.0, 0.15, 3.0),
                       cameraKey(15.0 * std::sin(a), 15.0 * std::cos(a), 3.0 - 0.4 * (t - 56.0),
                                 0.0, 0.0, 0.0, 0.0, 0.0, 1.0));
    }
    // A hard switch at 69 s, with no weight ramp.
    blendCameraKey(ctx, t > 69.0 ? 1.0 : 0.0,
                   cameraKey(0.25 * (t - 69.0) + 15.0, -0.3, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0));
    {
        const double a = 0.22 * (t - 45.0);
        const double r = 20.0 - 1.1 * (t - 73.0);
        blendCameraKey(ctx, cameraKeyWeight(t, 70.5, 0.16, 3.0),
                       cameraKey(0.3 * (t - 70.0) + 15.0, r * std::cos(a), r * std::sin(a), 15.0,
                                 0.0, 0.0, 1.0, 0.0, 0.0));
    }
    blendCameraKey(ctx, cameraKeyWeight(t, 75.0, 0.13, 3.0),
                   cameraKey(14.4, 0.0, 7.0 - (0.7 * (std::min(t, 84.4) - 79.0) + 3.0), 14.4, 0.0,
                             0.0, 1.0, 0.0, 0.0));
}

double twirlFovAdjust(double t) {
    // The opening bump spans 16 s to 21 s and peaks at 18.5 s. The widening term grows from 30 s
    // until about 37.7 s.
    const double opening = std::sin(kPi * clamp01((t - 16.0) * 0.2));
    const double widening = std::sin(0.5 * kPi * clamp01((t - 30.0) * 0.13));
    // At t = 0 the value is 50. The cubed and fourth-power shapes make the bumps set in gently.
    return 50.0 - 30.0 * easePulse(clamp01((t - 6.0) * 0.3), 3.0) +
           30.0 * opening * opening * opening + 30.0 * std::pow(widening, 4.0) -
           10.0 * easePulse(clamp01((t - 69.0) * 0.1), 3.0);
}

int32_t twirlGlowPasses(double t) {
    // Three passes until 85 s, then truncated down to 0 by 88 s: t = 86.5 gives int(1.5) = 1.
    return static_cast<int32_t>(3.0 - std::clamp(t - 85.0, 0.0, 3.0));
}

int32_t twirlCircularGlowPasses(double t) {
    if (t <= 20.3) {
        // Three passes fall to 0 by about 3.3 s and come back between 19 s and 20 s: t = 19.5
        // gives int(1.5) = 1.
        return static_cast<int32_t>(3.0 - 3.0 * clamp01(0.3 * t) + 3.0 * clamp01(t - 19.0));
    }
    if (t <= 38.5) {
        return 3;
    }
    // Falls from 3 to 0 within half a second after 38.5 s: t = 38.75 gives int(1.5) = 1.
    return static_cast<int32_t>(3.0 - 3.0 * clamp01(2.0 * (t - 38.5)));
}

namespace {

// Starts with moonDone, hands over at 81.35 s and draws until 87.8 s.
constexpr SceneClockRule kTwirlClock = [] {
    SceneClockRule rule = chainedSceneClock(&moonDone, &twirlDone, kTwirlHandOverTime,
                                            kTwirlEndTime, twirlPacingInPlace);
    // This gives the max(0, clockSum) behaviour described in the header.
    rule.clampAtZero = true;
    return rule;
}();

} // namespace

TwirlScene::TwirlScene() : ClockedScene(kTwirlClock) {}

void TwirlScene::loadRope() {
    rope.create(kTwirlRopeNodes);
    // The layout puts the nodes 3 apart along x, from -30 to 27.
    rope.connect(1.0, 7.9, 0.1);
    for (int32_t i = 0; i < kTwirlRopeNodes; ++i) {
        rope.setNode(i, 1.0, Vector3(static_cast<float>(3 * i - 30), 0.0f, 0.0f));
    }
    rope.substep = 0.015;
}

void TwirlScene::traceHelices(DemoContext& ctx) {
    // The fixed seed makes every load produce the same traces. This must run after
    // scatterPositions is filled, because each trace follows those points.
    seedRandom(1000);
    const Vector3 start(0.0f, 0.0f, -40.0f);
    const double angleRate = 9.0;
    const double axialStep = 0.1;
    for (int32_t k = 0; k < kTwirlHelixTraces; ++k) {
        Spline& trace = helixTraces[static_cast<size_t>(k)];
        trace.clear();
        // Each trace gets a phase in pi times a unit draw and a radius of 2 plus 7 times a unit
        // draw.
        const double phase = kPi * randomUnit();
        const double radius = 7.0 * randomUnit() + 2.0;
        HelixPath path;
        traceHelixOverPoints(ctx, path, scatterPositions.data(), start, 900, kTwirlHelixPoints,
                             &radius, &phase, &angleRate, &axialStep);
        for (const Vector3& p : path.points) {
            // Only the first kTwirlHelixTraces of the spline records are filled; the points are
            // scaled by 1.6 on the way in.
            trace.append(scale(p, 1.6f));
        }
    }
}

void TwirlScene::loadTextures(DemoContext& ctx) {
    static const char* const kNightFaces[6] = {
        "textures/1night_posx.jpg", "textures/1night_negx.jpg", "textures/1night_posy.jpg",
        "textures/1night_negy.jpg", "textures/1night_posz.jpg", "textures/1night_negz.jpg"};
    for (int32_t face = 0; face < 6; ++face) {
        // The six faces go into consecutive slots, from kTwirlSky to kTwirlSky + 5.
        ctx.loadTexture(kNightFaces[face], kTwirlSky + face);
    }
    ctx.loadTexture("textures/blobor2.jpg", kTwirlBlob);
    ctx.loadTexture("textures/clouds4.jpg", kTwirlClouds);
    ctx.loadTexture("textures/starburst2.jpg", kTwirlStarBurst);
    ctx.loadTexture("textures/envmap5a.jpg", kTwirlEnvironment);
    ctx.loadTextureWithAlpha("textures/leaf.jpg", "textures/leafa.jpg", kTwirlLeaf);
    ctx.loadTexture("meshes/holes.jpg", kTwirlHoles);
    // The clouds and the star bursts are large faint additive sprites of mostly dark textures.
    for (const int32_t slot : {kTwirlClouds, kTwirlStarBurst}) {
        // The measured coverage is what usableCoverage later hands to the cloud sprite batches.
        measureTextureCoverage(ctx, slot);
    }
}

void TwirlScene::load(DemoContext& ctx) {
    // The clock starts here, and clockSum is zeroed further down.
    startClock();
    curl.reset();
    for (const int32_t slot : {kTwirlGlowA, kTwirlGlowB}) {
        createClampedRenderTexture(ctx, slot, 128, 128);
    }
    for (const int32_t slot : {kTwirlScreenCopy, kTwirlFrozen}) {
        createClampedRenderTexture(ctx, slot, 1024, 1024);
    }
    prepareShadowEffect(ctx, "cgeffects/vertex_projection_test1.cpp",
                        "cgeffects/fragment_projection_test1.cpp", "meshes/twirl-empty.3ds",
                        kTwirlShellMesh, kTwirlDepth, 32, kTwirlShellProgram);
    prepareShadowEffect(ctx, "cgeffects/vertex_projection_reflection.cpp",
                        "cgeffects/fragment_projection_reflection.cpp", "meshes/holderdown.3ds",
                        kTwirlHolderMesh, kTwirlDepth, 32, kTwirlReflectionProgram);
    prepareShadowEffect(ctx, "cgeffects/vertex_projection_simple.cpp",
                        "cgeffects/fragment_projection_fan.cpp", "meshes/fan.3ds", kTwirlFanMesh,
                        kTwirlDepth, 32, kTwirlFanProgram);
    prepareShadowEffect(ctx, "cgeffects/vertex_projection_anisotropic_box.cpp",
                        "cgeffects/fragment_projection_box.cpp", "meshes/curlybox.3ds",
                        kTwirlBoxMesh, kTwirlDepth, 32, kTwirlBoxProgram);
    loadFragmentEffect(ctx, "cgeffects/fragment_Blur256.cpp", kTwirlBlurProgram);
    loadFragmentEffect(ctx, "cgeffects/fragment_Blur_circular.cpp", kTwirlCircularBlurProgram);
    loadRope();
    leafTrails = TrailSet(kTwirlTrailRecords);
    sparkTrails = TrailSet(kTwirlTrailRecords);

    // The arrays hold one element more than the points scattered.
    const size_t scatterSize = kTwirlScatterCount + 1;
    scatterPositions.assign(scatterSize, Vector3());
    scatterNormals.assign(scatterSize, Vector3());
    scatterCrosses.assign(scatterSize, Vector3());
    scatterAttributes.assign(scatterSize, Vector3());
    // The fixed seed keeps the scatter layout the same on every load.
    seedRandom(1000);
    scatterOnMesh(ctx, kTwirlShellMesh, kTwirlScatterCount, 0.0, scatterPositions.data(),
                  scatterNormals.data(), scatterCrosses.data(), scatterAttributes.data());
    traceHelices(ctx);

    clockSum = 0.0;
    leafRing = 0;
    sparkRing = 0;
    loadTextures(ctx);
}

void TwirlScene::render(double* timeStep, RenderTarget& target, DemoContext& ctx,
                        FrameInputs* frame) {
    // In clock-only mode the clock still advances but nothing is drawn.
    if (!advanceClock(timeStep, ctx, frame) || ctx.clockOnly) {
        return;
    }
    const double t = localTime;
    // A fixed seed at frame start gives the layers drawn later the same random sequence each
    // frame.
    seedRandom(24000);
    if (t > 56.0) {
        // The curl advances two steps per frame from 56 s on.
        advanceCurl(curl, scaledStep);
        advanceCurl(curl, scaledStep);
    }

    ctx.nearPlane = 0.01;
    ctx.farPlane = 130.0;
    ctx.fovAdjust = twirlFovAdjust(t);
    restoreWindowProjection(ctx, target);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // Matched by the glPopMatrix after the strips; the grain is drawn outside it.
    glPushMatrix();
    setTwirlCamera(ctx, t, inputs.wheel);
    setShiftedLightCamera(ctx);

    const ActiveSceneScope<TwirlScene> active(activeTwirlScene, *this);
    // Taken after both camera setups, so the shadowed pass sees this frame's camera.
    const CameraRecord camera = sceneCamera(ctx);
    itemEnded("curl, camera");
    renderShadowedScene(ctx, target, nullptr, drawTwirlReceivers, 0, 32, 0, camera, camera,
                        kTwirlScreenCopy);
    runGlowPasses(ctx, target, t);

    ctx.nearPlane = 0.01;
    ctx.farPlane = 50.0;
    ctx.fovAdjust = 0.0;
    restoreWindowProjection(ctx, target);
    // The overlay then uses a near plane of 0.01, a far plane of 50 and no field-of-view
    // adjustment.
    disableProfiles(ctx);
    lookAtWindowOverlay();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    // The strips draw no random numbers: the grain's draws may come first.
    seedRandom(seedFromValue(t * 10000000.0));
    // The grain strength is 0.3 until 86 s, then fades to 0 by 88 s.
    const GrainLayer grain = grainLayer((1.0 - clamp01((t - 86.0) * 0.5)) * 0.3, 1.0, true);
    const bool strips = stripWeight(t) > 0.001;
    // Without strips the grain goes into the final pass. With strips it is withheld here and drawn
    // after them.
    composeCopyAndGlows(ctx, t, *timeStep, strips ? nullptr : &grain);
    if (strips) {
        composeSpectrumStrips(*this, ctx, t);
    }
    itemEnded("spectrum strips");
    glPopMatrix();
    if (strips) {
        drawGrainLayer(ctx, grain);
        itemEnded("grain");
    }
    frame->aux = t;
}

Scene* makeTwirlScene() {
    // The caller owns the returned scene.
    return new TwirlScene();
}

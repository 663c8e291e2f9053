/*
 * Renders the logo scene each frame. It advances the scene clock and clears the window, then
 * orbits a camera round the origin and steps the beam network. The shadowed 3D content is drawn
 * into the screen-copy texture and run through two glow feedback passes. Copy, glows, spectrum
 * strip, logo and fade are then laid over the window, before grain and letterbox bars. load must
 * run first: it creates every render texture, texture and effect slot that render reads, builds
 * the network and starts the clock.
 */
#include "scenes/logo/logo_scene.h"

#include "framework/handover.h"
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
#include "render/texture_coverage.h"
#include "scenes/common/scene_helpers.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

double beamScatter = 0.0;
LogoScene* activeLogoScene = nullptr;

namespace {

// Active from the first frame; hands over at 40.1 s and stops drawing once past 49 s.
constexpr SceneClockRule kLogoClock = [] {
    SceneClockRule rule =
        chainedSceneClock(nullptr, &logoDone, kLogoHandOverTime, kLogoEndTime, nullptr);
    // The start entry is replaced so the clock begins at kLogoStartTime (-5.9 s) rather than at
    // the chained rule's default.
    rule.start = {0.0, kLogoStartTime, 0};
    rule.sharedInputs = SharedInputs::OwnCopy;
    return rule;
}();

// The eye circles the origin at radius lookX, at angle t, and sits at height 10 when lookY is 0,
// falling to 0 when lookY is 1. For example, lookX 2, lookY 0.5 and t 0 put the eye at (0, 5, 2),
// looking at the origin with y up.
void setSceneCamera(LogoScene& scene, DemoContext& ctx, double t) {
    const double lookX = scene.inputs.lookX;
    const double lookY = scene.inputs.lookY;
    const double eyeX = lookX * std::sin(t);
    const double eyeY = 10.0 - 10.0 * lookY;
    const double eyeZ = lookX * std::cos(t);
    const double zero = 0.0;
    const double one = 1.0;
    setCamera(ctx, &eyeX, &eyeY, &eyeZ, &zero, &zero, &zero, &zero, &one, &zero);
    setShiftedLightCamera(ctx);
}

void runGlowPasses(LogoScene& scene, DemoContext& ctx, RenderTarget& target, double g) {
    // The first pass reads the 800-wide screen copy; the second reads glow A at 512. Both are
    // skipped once g drops to 0.005, which happens just before 38.33 s.
    ctx.screenCopySize = 800;
    if (g > 0.005) {
        runGlowFeedback(ctx, target, scene.slot(kLogoScreenCopy), scene.slot(kLogoGlowA), 128, 0.8,
                        3, scene.slot(kLogoBlurProgram));
    }
    ctx.screenCopySize = 512;
    if (g > 0.005) {
        runGlowFeedback(ctx, target, scene.slot(kLogoGlowA), scene.slot(kLogoGlowB), 128, 0.8, 2,
                        scene.slot(kLogoCircularBlurProgram));
    }
}

// The screen copy, its glows and the spectrum strip, added onto the cleared window. All four add,
// so the strip may follow the second glow and the three billboards go as one composite.
void composeCopyAndGlow(LogoScene& scene, DemoContext& ctx, double t, double g) {
    // The copy eases in over the first 10 s, while glow A's weight (1.3 - e) falls from 1.3 to 0.3
    // as it does. Both glows are scaled by the fade g.
    const double e = easePulse(clamp01(0.1 * t), 1.0);
    const double glow = (1.3 - e) * g;
    CompositeLayer layers[3];
    layers[0].texture = scene.slot(kLogoScreenCopy);
    layers[0].copySize = 800;
    layers[0].red = layers[0].green = layers[0].blue = e;
    layers[1].texture = scene.slot(kLogoGlowA);
    layers[1].red = layers[1].green = layers[1].blue = glow;
    layers[2].texture = scene.slot(kLogoGlowB);
    layers[2].red = 0.4 * g;
    layers[2].green = 0.5 * g;
    layers[2].blue = 0.65 * g;
    for (CompositeLayer& layer : layers) {
        layer.sx = 1.3;
        layer.sy = 1.3;
    }
    drawCompositeLayers(ctx, layers, 3);
    itemEnded("composite layers");

    glPushMatrix();
    bindTexture(ctx, scene.slot(kLogoGlowA));
    colour4(0.05 * g, 0.1 * g, 0.24 * g, 1.0);
    const double full = 1.3;
    const double wobble = 0.9;
    drawWavyScreenStrip(512, &full, &full, scene.inputs.spectrum, 1, 30, &wobble, 2);
    glPopMatrix();
}

// The logo as two strips shaken by the spectrum, fading in from 33.5 s and out from 42.5 s.
void composeLogo(LogoScene& scene, DemoContext& ctx, double t) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glPushMatrix();
    glLoadIdentity();
    // The logo camera starts at x = 1.425 at 33.5 s and closes in by 0.03 per second.
    const double c = -0.25 - 0.03 * (t - 33.5);
    gluLookAt(c + 1.675, 0.03833, 0.0, 0.0, 0.03833, 0.0, 0.0, 1.0, 0.0);
    // The fade-in reaches 1 at about 34.6 s, and the fade-out, starting at 42.5 s, removes it
    // completely by about 45.8 s.
    const double la = easePulse(clamp01((t - 33.5) * 0.9) - clamp01((t - 42.5) * 0.3), 1.0);
    colour4(1.0, 1.0, 1.0, la);
    bindTexture(ctx, scene.slot(kLogoTexture));
    glPushMatrix();
    // The argument falls from 1 before 33.6 s to 0.05 from 34.85 s on, calming both strips'
    // shaking.
    const double s = easePulse(1.0 - 0.95 * clamp01((t - 33.6) * 0.8), 1.0);
    const double sx = 0.75;
    const double sy = 0.9;
    if (la > 0.01) {
        const double amplitude = 37.5 * s;
        drawCoveredWavyScreenStrip(textureCoverage(ctx, scene.slot(kLogoTexture)), 512, &sx, &sy,
                                   scene.inputs.spectrum, 50, 150, &amplitude, 3000);
    }
    // The second, green-tinted strip shares the same alpha la but has a much larger amplitude.
    colour4(0.2, 0.5, 0.1, la);
    if (la > 0.01) {
        const double amplitude = 630.0 * s;
        drawCoveredWavyScreenStrip(textureCoverage(ctx, scene.slot(kLogoTexture)), 512, &sx, &sy,
                                   scene.inputs.spectrum, 50, 150, &amplitude, 20);
    }
    glPopMatrix();
    glPopMatrix();
}

// Multiplies the window by f: black until t = 0.3, untouched from t of about 3.63.
void fadeFromBlack(double t) {
    // With GL_ZERO, GL_SRC_COLOR the window is multiplied by the billboard's colour. Texturing is
    // turned off so only f applies.
    glBlendFunc(GL_ZERO, GL_SRC_COLOR);
    const double f = clamp01((t - 0.3) * 0.3);
    // Once f is close to 1, the multiply would change nothing, so the quad is skipped.
    if (f < 0.999) {
        glDisable(GL_TEXTURE_2D);
        glPushMatrix();
        colour3(f, f, f);
        const double angle = 0.0;
        const double size = 1.5;
        drawBillboard(&angle, &size, &size);
        glPopMatrix();
    }
}

} // namespace

LogoScene::LogoScene() : ClockedScene(kLogoClock) {}

void LogoScene::load(DemoContext& ctx) {
    localTime = 0.0;
    frameCount = 0;
    // The base of 100 maps offsets to absolute slots: the screen copy to 100 and the logo to 116.
    slotBase = 100;
    beamScatter = 0.0;
    const int32_t renderTextures[3][2] = {
        {kLogoGlowA, 128}, {kLogoGlowB, 128}, {kLogoScreenCopy, 1024}};
    for (const auto& texture : renderTextures) {
        createClampedRenderTexture(ctx, slot(texture[0]), texture[1], texture[1]);
    }
    ctx.loadTexture("textures/gradient13.jpg", slot(kLogoGradient));
    ctx.loadTexture("textures/blob41b.jpg", slot(kLogoBlob));
    ctx.loadTexture("textures/clouds4.jpg", slot(kLogoClouds));
    ctx.loadTexture("textures/qrvr.jpg", slot(kLogoPlanes));
    ctx.loadTextureWithAlpha("textures/tessalogo3.jpg", "textures/tessalogo3alpha.jpg",
                             slot(kLogoTexture));
    // Clouds, the lamp and the darkening are large quads of mostly dark textures; the logo fills
    // a fifth of its texture's rows.
    for (const int32_t texture : {kLogoBlob, kLogoClouds, kLogoPlanes, kLogoTexture}) {
        measureTextureCoverage(ctx, slot(texture));
    }
    prepareShadowEffect(ctx, "cgeffects/vertex_projection_anisotropic.cpp",
                        "cgeffects/fragment_projection_anisotropic.cpp", "meshes/lighttest.3ds",
                        kLogoMeshSlot, slot(kLogoDepth), 512, slot(kLogoProjectorProgram));
    loadFragmentEffect(ctx, "cgeffects/fragment_Blur256.cpp", slot(kLogoBlurProgram));
    // Loaded after the shadow effect, so it takes over offset 2 from the projector program.
    loadFragmentEffect(ctx, "cgeffects/fragment_Blur_circular.cpp", slot(kLogoCircularBlurProgram));
    clockSum = 0.0;
    // The generator is seeded with 11 right before network.build.
    seedRandom(11);
    network.build();
    startClock();
}

void LogoScene::render(double* timeStep, RenderTarget& target, DemoContext& ctx,
                       FrameInputs* frame) {
    // Once over, the scene still clears the frame for the scenes rendered after it.
    if (!advanceClock(timeStep, ctx, frame)) {
        // In clock-only mode no GL calls are made, either here or below.
        if (!ctx.clockOnly) {
            glClear(GL_COLOR_BUFFER_BIT | depthClearBits());
        }
        return;
    }
    if (ctx.clockOnly) {
        return;
    }
    const double step = *timeStep;
    const double t = localTime;
    // Sets activeLogoScene for the rest of render, so that drawLogoScene can reach this scene.
    const ActiveSceneScope<LogoScene> active(activeLogoScene, *this);
    ctx.nearPlane = 0.01;
    ctx.farPlane = 50.0;
    restoreWindowProjection(ctx, target);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | depthClearBits());
    itemEnded("window clear");

    glPushMatrix();
    setSceneCamera(*this, ctx, t);
    if (t > 0.0) {
        // The network only moves once local time passes 0, skipping the pre-roll from -5.9 s. It
        // runs at a quarter of the frame step.
        network.update(step * 0.25);
    }
    // Until 33.5 s the window composite is confined to the band of rows 100 .. 498.
    if (ctx.renderTargetMode == 2) {
        // The scissor box is set only in render target mode 2, but the test is enabled before 33.5
        // s in every mode.
        glScissor(0, 100, 800, 399);
    }
    if (t < 33.5) {
        glEnable(GL_SCISSOR_TEST);
    }

    // The widening applies only to the offscreen content pass and is reset afterwards.
    ctx.fovAdjust = logoFovAdjust(t);
    const CameraRecord camera = sceneCamera(ctx);
    renderShadowedScene(ctx, target, nullptr, drawLogoScene, 0, 32, 0, camera, camera,
                        slot(kLogoScreenCopy));
    ctx.fovAdjust = 0.0;

    // g fades the glows from 1 at 35 s to 0 at about 38.33 s.
    const double g = 1.0 - clamp01((t - 35.0) * 0.3);
    runGlowPasses(*this, ctx, target, g);

    restoreWindowProjection(ctx, target);
    disableProfiles(ctx);
    lookAtWindowOverlay();
    composeCopyAndGlow(*this, ctx, t, g);
    itemEnded("spectrum strip");
    composeLogo(*this, ctx, t);
    itemEnded("logo");
    fadeFromBlack(t);
    itemEnded("fade");
    glPopMatrix();

    // Reseeding from the time makes the grain identical for any given time.
    seedRandom(seedFromValue(t * 100000.0));
    const double v = easePulse(clamp01((t - 33.0) * 0.3), 2.0);
    drawGrain(0.2 - 2.0 * v, ctx);
    itemEnded("grain");
    // The scissor is turned off before the bars so they can cover the whole window.
    glDisable(GL_SCISSOR_TEST);
    drawLetterboxBars(1.5 * v - 0.2);
    itemEnded("bars");
    frame->aux = t;
    glFlush();
}

Scene* makeLogoScene() {
    return new LogoScene();
}

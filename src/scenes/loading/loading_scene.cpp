/*
 * Draws the loading screen in one pass per call: the clock moves on by the scaled load amount, the
 * swarm is drawn through the shadowed-scene pass into the screen copy, two glow passes blur that
 * copy, and the band, picture and grain are drawn over the window. The swarm callback takes no
 * scene, so render publishes itself in activeLoadingScene for the length of the call. loadingFade
 * sets both the picture's strength and the grain's alpha. load must run first, since it creates
 * every texture and program that render binds.
 */
#include "scenes/loading/loading_scene.h"

#include "framework/demo_context.h"
#include "framework/frame_inputs.h"
#include "math/random.h"
#include "render/camera.h"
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

namespace {

constexpr int kSwarmSize = 1021;

// The loading scene being rendered; the swarm callback reads its clock.
LoadingScene* activeLoadingScene = nullptr;

// Film-grain flicker: the shared grain texture tiled three times, jittered and turned at random.
void drawLoadingFlicker(double, double alpha, DemoContext& ctx) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushMatrix();
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    bindTexture(ctx, kFilmTextureSlot);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDisable(GL_DEPTH_TEST);
    // Clamped to 0..1; the swarm passes 0.4 times the fade and the final overlay 0.2 times it, so
    // neither goes above 0.4.
    glColor4f(0.7f, 1.0f, 1.0f, static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    glLoadIdentity();
    // Eye and target shift together by up to 0.05 each way, so the grain slides without tilting;
    // the draws are not seeded here, so each call differs.
    const double jx = (randomUnit() - 0.5) * 0.1;
    const double jy = (randomUnit() - 0.5) * 0.1;
    gluLookAt(jx, jy, 3.2, jx, jy, 0.0, 0.0, 1.0, 0.0);
    const double angle = 360.0 * randomUnit();
    const double size = 6.0;
    drawBillboardTiled3(&angle, &size, &size);
    glPopMatrix();
    glPopAttrib();
}

void drawSwarmSquare(int i, double t) {
    glPushMatrix();
    // Square i depends only on i and t: x falls by 2 per clock second, so at t = 0 square 0 sits
    // at x = 1.5 and square 1020 at 1.5 + 5.1 = 6.6.
    glTranslatef(static_cast<float>(1.5 - 2.0 * t + 0.005 * i),
                 static_cast<float>(0.8 + 1.6 * std::sin(-0.6 * i)),
                 static_cast<float>(1.0 + 0.8 * std::sin(1.1 * i)));
    glRotatef(static_cast<float>(390.0 * t + 64.0 * i), 1.0f,
              static_cast<float>(0.6 * std::sin(0.4 * i)),
              static_cast<float>(0.6 * std::cos(0.63 * i)));
    // l ranges from 0.32 to 1.28.
    const double l = (0.5 + 0.3 * std::sin(1.1 * i)) * 1.6;
    // Tested first, so every sixteenth square (even ones included) is grey; the others alternate
    // two browns.
    if (i % 16 == 0) {
        colour3(0.08 * l, 0.08 * l, 0.09 * l);
    } else if (i % 2 == 0) {
        colour3(0.12 * l, 0.06 * l, 0.03 * l);
    } else {
        colour3(0.1 * l, 0.07 * l, 0.05 * l);
    }
    glScalef(0.06f, 0.06f, 0.06f);
    const float corners[4][3] = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    glBegin(GL_QUADS);
    for (const auto& c : corners) {
        glVertex3fv(c);
    }
    glEnd();
    glEnable(GL_LINE_SMOOTH);
    // The outline colour ignores l, so dim and bright squares share the same rim.
    colour3(0.138, 0.07, 0.03);
    glBegin(GL_LINE_LOOP);
    for (const auto& c : corners) {
        glVertex3fv(c);
    }
    glEnd();
    glDisable(GL_LINE_SMOOTH);
    glPopMatrix();
}

// The swarm of 1021 tumbling squares, drawn additively into the offscreen buffer.
void drawLoadingSwarm(DemoContext& ctx) {
    // The shadowed-scene pass calls this; outside render the pointer is null and nothing is drawn.
    if (activeLoadingScene == nullptr) {
        return;
    }
    const double t = activeLoadingScene->localTime;
    // The squares tumble and show both faces; culling is turned back on before returning.
    glDisable(GL_CULL_FACE);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | depthClearBits());
    disableProfiles(ctx);
    glPushMatrix();
    loadIdentityTextureMatrix();
    glLoadIdentity();
    gluLookAt(0.0, 0.0, 2.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    resetFixedState();
    // With the depth test off and additive blending, the drawing order of the squares makes no
    // difference.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    for (int i = 0; i < kSwarmSize; ++i) {
        drawSwarmSquare(i, t);
    }
    // Grain is drawn into the swarm image before it is copied, so it is blurred into the glow too.
    drawLoadingFlicker(t, 0.4 * loadingFade(t), ctx);
    glEnable(GL_CULL_FACE);
    glPopMatrix();
}

// The band: the swarm's screen copy with its blurred glow on top.
void drawBand(DemoContext& ctx) {
    // gluLookAt multiplies onto the modelview already set by the caller.
    gluLookAt(1.2, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    bindTexture(ctx, kLoadingScreenCopy);
    glEnable(GL_TEXTURE_2D);
    colour3(0.8, 0.6, 0.6);
    const double angle = 0.0;
    const double sx = 1.3;
    const double sy = 0.5;
    drawScreenCopyBillboard(800, &angle, &sx, &sy);
    glEnable(GL_BLEND);
    // The blurred glow is added over the copy at the same angle and size.
    glBlendFunc(GL_ONE, GL_ONE);
    bindTexture(ctx, kLoadingGlowB);
    colour3(0.8, 0.9, 1.0);
    drawBillboard(&angle, &sx, &sy);
}

// The loading picture over twelve slightly growing dark copies of itself (a soft halo).
void drawLoadingPicture(DemoContext& ctx, double t) {
    glPushMatrix();
    glLoadIdentity();
    gluLookAt(0.0, 1.12 + 0.0008 * t, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0);
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    bindTexture(ctx, kLoadingPicture);
    // b peaks at 1.7 while the fade is 1.
    const double b = 2.0 * 0.85 * loadingFade(t);
    glDisable(GL_DEPTH_TEST);
    const double angle = 0.0;

    // Each of the twelve slightly larger copies multiplies the frame by one minus the picture's
    // colour times b, building a dark halo.
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    colour3(b, b, b);
    for (int i = 0; i < 12; ++i) {
        glPushMatrix();
        glTranslatef(-0.333f, 0.0f, 0.0f);
        const double sx = 0.994 + 0.005 * i;
        const double sy = 1.2496 + 0.005 * i;
        drawBillboard(&angle, &sx, &sy);
        glPopMatrix();
    }

    // The picture itself is then added, with the background beneath it dimmed by its colour.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
    colour3(b, b, b);
    glPushMatrix();
    glTranslatef(-0.333f, 0.0f, 0.0f);
    const double sx = 0.994;
    const double sy = 1.2496;
    drawBillboard(&angle, &sx, &sy);
    glPopMatrix();
    glPopMatrix();
}

void loadingPacingInPlace(double, double& step) {
    step *= 0.3;
}

constexpr SceneClockRule kLoadingClock = [] {
    SceneClockRule rule;
    rule.start = {0.0, 0.0, 0};
    rule.pacing = loadingPacingInPlace;
    return rule;
}();

} // namespace

double loadingFade(double t) {
    // For example, t = 1 gives 0.6 - 0 = 0.6, and t = 3 gives 1 - 0.64 = 0.36.
    return std::clamp(0.6 * t, 0.0, 1.0) - std::clamp(0.8 * (t - 2.2), 0.0, 1.0);
}

void LoadingScene::load(DemoContext& ctx) {
    startSceneClock(*this, kLoadingClock);
    slotBase = 900;
    ctx.createRenderTexture(kLoadingGlowA, 128, 128);
    ctx.createRenderTexture(kLoadingGlowB, 128, 128);
    // 1024 square, so an 800-pixel screen copy fits.
    ctx.createRenderTexture(kLoadingScreenCopy, 1024, 1024);
    ctx.loadTexture("textures/loading.jpg", kLoadingPicture);
    loadFragmentEffect(ctx, "cgeffects/fragment_Blur256.cpp", kLoadingBlurProgram);
    loadFragmentEffect(ctx, "cgeffects/fragment_Blur256_anisotropic.cpp",
                       kLoadingAnisotropicBlurProgram);
}

void LoadingScene::render(double* amount, RenderTarget& target, DemoContext& ctx,
                          FrameInputs* inputs) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    // The caller's amount stays as it is.
    double step = *amount;
    // The clock scales the local copy, so the caller's amount stays unchanged.
    advanceSceneClock(*this, kLoadingClock, &step, ctx, inputs);
    // The scope guard keeps activeLoadingScene set until render returns.
    const ActiveSceneScope<LoadingScene> active(activeLoadingScene, *this);
    ctx.nearPlane = 0.01;
    ctx.farPlane = 10.0;
    restoreWindowProjection(ctx, target);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | depthClearBits());
    glPushMatrix();

    // The eye follows the negated lookY, and the up vector is -y.
    const double eyeY = -inputs->lookY;
    const double eyeZ = 8.0;
    const double zero = 0.0;
    const double down = -1.0;
    setCamera(ctx, &zero, &eyeY, &eyeZ, &zero, &zero, &zero, &zero, &down, &zero);
    const CameraRecord camera = sceneCamera(ctx);
    // There is no caster, so the depth slot is never filled; the same camera serves as both view
    // and light.
    renderShadowedScene(ctx, target, nullptr, drawLoadingSwarm, kLoadingDepth, 32,
                        kLoadingAnisotropicBlurProgram, camera, camera, kLoadingScreenCopy);

    ctx.screenCopySize = 800;
    // The swarm copy is first blurred anisotropically into GlowA, then GlowA is blurred into
    // GlowB, which drawBand reads; screenCopySize is set before each pass.
    runGlowFeedback(ctx, target, kLoadingScreenCopy, kLoadingGlowA, 128, 1.0, 2,
                    kLoadingAnisotropicBlurProgram);
    ctx.screenCopySize = 512;
    runGlowFeedback(ctx, target, kLoadingGlowA, kLoadingGlowB, 128, 1.0, 2, kLoadingBlurProgram);

    applyCamera(ctx);
    restoreWindowProjection(ctx, target);
    disableProfiles(ctx);
    drawBand(ctx);
    glPopMatrix();

    // Drawn after the camera matrix is popped; the picture loads its own identity and look-at.
    drawLoadingPicture(ctx, localTime);
    drawLoadingFlicker(localTime, 0.2 * loadingFade(localTime), ctx);
    enableProfiles(ctx);
    glPopAttrib();
    glFlush();
}

Scene* makeLoadingScene() {
    return new LoadingScene();
}

#include "render/post_effects.h"

#include "assets/textures.h"
#include "framework/demo_context.h"
#include "math/random.h"
#include "render/effects.h"
#include "render/pipeline_savings.h"
#include "render/primitives.h"
#include "render/render_target.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>

namespace {

// The glow camera looks down from 2.03 units; at 65 degrees the view's half-extent there is
// about 1.2933, so 1.275 leaves a thin border and 1.295 just overfills the view.
constexpr double kGlowEyeHeight = 2.03;
constexpr double kFeedbackSize = 1.275;
constexpr double kSourceSize = 1.295;

constexpr double kGrainScale = 3.5;

// Clears the colour buffer; with clearOnlyUsedRegion only the size x size square the step draws
// in and copies from (the next scene pass clears the rest before anything reads it).
void clearGlowRegion(int32_t size) {
    if (!pipelineSavings.clearOnlyUsedRegion) {
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    clearLowerLeft(GL_COLOR_BUFFER_BIT, size, size);
}

} // namespace

void bindPostEffect(DemoContext& ctx, int32_t slot, int32_t textureSlot) {
    disableVertexProfile(ctx);
    disableFragmentProfile(ctx);
    enableFragmentProfile(ctx);
    bindProgram(ctx, slot);
    lookUpParameter(ctx, slot, kParamDecal, "decal");
    setTextureParameter(ctx, slot, kParamDecal, textureNameOf(ctx, textureSlot));
    enableTextureParameter(ctx, slot, kParamDecal);
}

void runGlowFeedback(DemoContext& ctx, const RenderTarget& target, int32_t sourceSlot,
                     int32_t workSlot, int32_t size, double alpha, int32_t passes,
                     int32_t effectSlot) {
    selectOffscreenBuffer(target);
    glViewport(0, 0, size, size);
    clearGlowRegion(size);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(65.0, 1.0, 0.01, 124.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHT0);
    glDisable(GL_DEPTH_TEST);
    glColor3f(1.0f, 1.0f, 1.0f);
    gluLookAt(0.0, kGlowEyeHeight, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0);
    disableFragmentProfile(ctx);
    disableVertexProfile(ctx);

    const double noAngle = 0.0;
    bindTexture(ctx, workSlot);
    drawBillboard(&noAngle, &kFeedbackSize, &kFeedbackSize);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, static_cast<GLfloat>(alpha));
    bindTexture(ctx, sourceSlot);
    drawScreenCopyBillboard(ctx.screenCopySize, &noAngle, &kSourceSize, &kSourceSize);
    glDisable(GL_BLEND);

    const uint32_t work = textureNameOf(ctx, workSlot);
    copyFramebufferToTexture(work, size, size);
    bindPostEffect(ctx, effectSlot, workSlot);
    for (int32_t pass = 0; pass < passes; ++pass) {
        drawBillboard(&noAngle, &kSourceSize, &kSourceSize);
        copyFramebufferToTexture(work, size, size);
    }

    glEnable(GL_DEPTH_TEST);
    disableFragmentProfile(ctx);
    disableVertexProfile(ctx);
    passEnded("glow");
}

GrainLayer grainLayer(double alpha, double grow, bool additive) {
    GrainLayer grain;
    grain.additive = additive;
    grain.alpha = std::clamp(alpha, 0.0, 1.0);
    grain.size = kGrainScale + grow;
    grain.jitterX = (randomUnit() - 0.5) * 0.1;
    grain.jitterY = (randomUnit() - 0.5) * 0.1;
    grain.angle = randomUnit() * 360.0;
    return grain;
}

void loadGrainMatrix(const GrainLayer& grain) {
    glLoadIdentity();
    gluLookAt(grain.jitterX, grain.jitterY, 3.2, grain.jitterX, grain.jitterY, 0.0, 0.0, 1.0, 0.0);
    loadBillboardMatrix(&grain.angle, &grain.size, &grain.size);
}

void drawGrainLayer(DemoContext& ctx, const GrainLayer& grain) {
    passEnded("composite");
    glPushMatrix();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_2D);
    bindTexture(ctx, kFilmTextureSlot);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, grain.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, static_cast<GLfloat>(grain.alpha));
    glLoadIdentity();
    gluLookAt(grain.jitterX, grain.jitterY, 3.2, grain.jitterX, grain.jitterY, 0.0, 0.0, 1.0, 0.0);
    drawBillboardTiled2(&grain.angle, &grain.size, &grain.size);
    glPopMatrix();
}

void drawGrain(double alpha, DemoContext& ctx) {
    drawGrainLayer(ctx, grainLayer(alpha, 0.0, false));
}

void drawGrainScaled(double alpha, double grow, DemoContext& ctx) {
    drawGrainLayer(ctx, grainLayer(alpha, grow, false));
}

void drawGrainAdditive(double alpha, double grow, DemoContext& ctx) {
    drawGrainLayer(ctx, grainLayer(alpha, grow, true));
}

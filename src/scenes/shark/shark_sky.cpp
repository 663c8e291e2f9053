// The shark scene's sky and what flies in it: the turning sky box, the fog, pale clouds, dark
// birds and the two lamps.
#include "scenes/shark/shark_layers_a_parts.h"

#include "math/random.h"
#include "render/primitives.h"
#include "render/render_target.h"
#include "scenes/common/quad_batch.h"
#include "scenes/common/scene_helpers.h"
#include "scenes/shark/shark_scene.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// These two slots must match the ones loadBorrowedTextures in shark_scene.cpp fills: the six sky
// faces at 480 to 485 and the eight bird frames at 350 to 357.
constexpr int32_t kSkyBoxSlot = 480; // the twirl scene's night sky, six faces
constexpr int32_t kBirdSlot = 350;   // the moon scene's bird frames, eight

} // namespace

// The sky fades in from nothing at 17 s to full at 22 s. For example, at t = 19.5, a = 0.5 and the
// tint is (0.01, 0.05, 0.07). Below 0.001 the draw is skipped.
void drawSky(DemoContext& ctx, double t) {
    const double a = clamp01(0.2 * (t - 17.0));
    if (a <= 0.001) {
        return;
    }
    glEnable(GL_TEXTURE_2D);
    colour3(0.02 * a, 0.1 * a, 0.14 * a);
    // Seen from inside, so both windings are drawn; the turn stays with the sky.
    glDisable(GL_CULL_FACE);
    glPushMatrix();
    // The sky turns 5 degrees per second about x, so it is at 100 degrees at t = 20.
    glRotatef(static_cast<GLfloat>(5.0 * t), 1.0f, 0.0f, 0.0f);
    const double size = 45.0;
    drawSkyBox(static_cast<int32_t>(textureNameOf(ctx, kSkyBoxSlot)), &size);
    glPopMatrix();
    // This leaves culling enabled, whatever state it had before the call.
    glEnable(GL_CULL_FACE);
}

// Only the exp2 fog parameters are set here; fog itself is left disabled. The function leaves
// alpha blending and texturing on and the depth test off for what follows.
void setUpFog() {
    glFogi(GL_FOG_MODE, GL_EXP2);
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glFogfv(GL_FOG_COLOR, black);
    glFogf(GL_FOG_DENSITY, 0.209f);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void drawClouds(SharkScene& scene, DemoContext& ctx, double t) {
    if (t <= 21.0) {
        return;
    }
    bindTexture(ctx, scene.slot(kSharkCloudSprite));
    // Clouds fade in over 26 to 31 s and out over 80.5 to 83 s. At t = 82, v = 1 - 0.6 = 0.4, so
    // the alpha is 0.28.
    const double v = clamp01(0.2 * (t - 26.0)) - clamp01(0.4 * (t - 80.5));
    const ViewMatrix view = ViewMatrix::current();
    VertexBatch clouds;
    for (int32_t k = 0; k < 43; ++k) {
        // After 24 s each cloud rises 0.2 units per second. Cloud k starts 0.03 k seconds later
        // than cloud 0.
        const double rise = std::max(0.0, t - 24.0 - 0.03 * k) * 0.2;
        const double drift = (t - 26.0) * (randomUnit() + 1.0) * 0.1;
        const double size = 1.2 + 0.3 * randomUnit();
        const double x = 8.0 * randomUnit() - 2.0;
        const double y = 4.0 * randomUnit() - 4.5 + rise;
        const double z = 14.0 * randomUnit() - 7.0 - drift;
        const int32_t quarter = randomInt() % 4;
        // All six random values are taken before this check, so the number drawn from the
        // generator per cloud does not depend on v.
        if (v <= 0.01) {
            continue;
        }
        const float rgba[4] = {0.28f, 0.26f, 0.42f, static_cast<float>(0.7 * v)};
        // quarter picks one quadrant of the sprite. For example, 3 gives s0 = t0 = 0.5, the upper
        // right quarter.
        const float s0 = static_cast<float>(quarter % 2) * 0.5f;
        const float t0 = static_cast<float>(quarter / 2) * 0.5f;
        addBillboard(clouds, view, vec(x, y, z), 0.0, 1.5 * size, 2.0 * size, rgba, s0, t0,
                     s0 + 0.5f, t0 + 0.5f);
    }
    clouds.drawInEyeSpace(GL_QUADS);
}

void drawBirds(DemoContext& ctx, double t) {
    if (t >= 51.0) {
        return;
    }
    // This blend multiplies the window by one minus the bird colour, so the birds darken what is
    // behind them.
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    for (int32_t k = 0; k < 13; ++k) {
        // Each bird's strength is a random share of the 26 to 31 s fade-in, less the 46 to 50 s
        // fade-out, floored at zero.
        const double b =
            std::max(0.0, randomUnit() * clamp01(0.2 * (t - 26.0)) - clamp01(0.25 * (t - 46.0)));
        const double x = 8.0 * randomUnit() - 3.0;
        const double y = 3.0 * randomUnit() - 2.5;
        const double z = 12.0 * randomUnit() - 6.0;
        const double travel = (t - 26.0) * randomUnit() * 0.25;
        const double flap = randomUnit();
        const double tilt = randomUnit();
        if (b <= 0.0) {
            continue;
        }
        // This takes frame 0 to 6 only, at 3 to 3.6 cycles per second depending on flap. The
        // eighth bird frame is never bound.
        const int32_t frame = static_cast<int32_t>(7.0 * frac((0.2 * flap + 1.0) * 3.0 * t)) % 7;
        bindTexture(ctx, kBirdSlot + frame);
        colour3(0.7 * b, 0.7 * b, 0.7 * b);
        glPushMatrix();
        glTranslatef(static_cast<float>(x + travel), static_cast<float>(y + 0.2 * travel),
                     static_cast<float>(z));
        const double angle = 30.0 * tilt - 15.0;
        const double size = 0.5;
        drawBillboard(&angle, &size, &size);
        glPopMatrix();
    }
}

void drawLamps(SharkScene& scene, DemoContext& ctx, double t) {
    if (t <= 28.0) {
        return;
    }
    glBlendFunc(GL_ONE, GL_ONE);
    bindTexture(ctx, scene.slot(kSharkBlob));
    const ViewMatrix view = ViewMatrix::current();
    VertexBatch lamps;
    // The outer halo pulses with q between 0.8 and 1.2, about every 3.7 s. The inner lamp keeps a
    // fixed colour.
    const double q = 1.0 + 0.2 * std::sin(1.7 * t);
    const float first[4] = {0.6f, 1.0f, 0.8f, 1.0f};
    const float second[4] = {static_cast<float>(0.1 * q * q), static_cast<float>(0.3 * q),
                             static_cast<float>(0.3 * q * q), 1.0f};
    addBillboard(lamps, view, vec(2.6, -1.0, 8.0), 0.0, 1.2, 1.2, first);
    addBillboard(lamps, view, vec(2.6, -1.0, 8.0), 0.0, 1.4, 1.4, second);
    // A third lamp fades in over 60 to 62.5 s and out over 81 to 83.5 s.
    const double v = clamp01(0.4 * (t - 60.0)) - clamp01(0.4 * (t - 81.0));
    if (v > 0.01) {
        const float third[4] = {static_cast<float>(0.1 * v), static_cast<float>(0.5 * v),
                                static_cast<float>(0.6 * v), 1.0f};
        addBillboard(lamps, view, vec(6.0, -0.6, -5.2), 0.0, 3.0, 3.0, third);
    }
    lamps.drawInEyeSpace(GL_QUADS);
}

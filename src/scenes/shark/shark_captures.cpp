// The two pictures the first layer routine films into texture 798 before the world is drawn:
// the aquarium (59.5 to 77 s) and the intro's wire curl with its sparks and dust (2 to 23.6 s).
#include "scenes/shark/shark_layers_a_parts.h"

#include "assets/textures.h"
#include "math/constants.h"
#include "math/random.h"
#include "render/camera.h"
#include "render/effects.h"
#include "render/passes.h"
#include "render/pipeline_savings.h"
#include "render/post_effects.h"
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

// Fixed slot index that lookUpParameter binds to the name "alpha" on the shark program, so
// setParameter3 can write to it.
constexpr int32_t kAlphaParameter = 3; // parameter slot of "alpha" on the shark programs

// The quad of a spark: a square in its x-z plane, turned and moved into place.
void addSpark(VertexBatch& batch, const Vector3& centre, double degrees, const Vector3& axis,
              float r, float g, float b) {
    // Unit corners scaled by 0.3 give a square 0.6 wide in the local x-z plane, which is turned
    // about the axis and then moved to the centre; the four vertices make one GL_QUADS quad with
    // texture coordinates 0, 0.
    const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners) {
        const Vector3 local = vec(0.3 * c[0], 0.0, 0.3 * c[1]);
        batch.add(plus(centre, rotatedAboutAxis(local, degrees, axis)), 0, 0, r, g, b, 1);
    }
}

} // namespace

// Clears to a dark blue-green, draws the school, one shark as a shadow receiver, then additive
// bubbles. The push and pop around everything keep the caller's matrix unchanged, and the 800 by
// 600 copy is taken before the pop.
void captureAquarium(SharkScene& scene, DemoContext& ctx, const CameraRecord& light, double t) {
    glClearColor(0.0f, 0.1f, 0.14f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | depthClearBits());
    glPushMatrix();
    glLoadIdentity();
    applyCamera(ctx);
    enableProfiles(ctx);
    drawSharkSchool(scene, ctx, light, t);
    seedRandom(seedFromValue(t * 1000000.0));
    // The sine term bobs the shark by up to 0.08, and the last term sinks it 0.1 per second after
    // 72 s, e.g. -0.3 at t = 75.
    const double y = -0.1 - 0.8 * (0.1 * std::sin(t) + 1.0 - ease(0.2 * (t - 63.0), 1.0)) -
                     0.1 * std::max(0.0, t - 72.0);
    ctx.objectOffset = vec(0.0, y, 0.0);
    ctx.objectScale = Vector3(1.4f, 0.8f, 1.4f);
    // The object settings are set only for this one receiver draw; the scale and onlyObject are
    // put back at 64-65 so later draws are unaffected.
    ctx.onlyObject = 1;
    ctx.objectAxis = Vector3(0.0f, 1.0f, 0.4f);
    ctx.objectAngle = 26.0 * t;
    const int32_t sharkProgram = scene.slot(kSharkSharkProgram);
    // The parameter is looked up before it is set; the sway 0.57 sin(4t) goes into the first of
    // its three floats.
    lookUpParameter(ctx, sharkProgram, kAlphaParameter, "alpha");
    setParameter3(ctx, sharkProgram, kAlphaParameter, static_cast<float>(0.57 * std::sin(4.0 * t)),
                  0.0f, 0.0f);
    drawShadowReceiver(ctx, kSharkSharksMesh, scene.slot(kSharkHoles), scene.slot(kSharkHoles),
                       sharkProgram, sceneCamera(ctx), light, ctx.meshAnimationTime);
    ctx.objectScale = Vector3(1.0f, 1.0f, 1.0f);
    ctx.onlyObject = -1;
    disableProfiles(ctx);

    // Bubbles: small sprites rising and fading through the aquarium's height.
    seedRandom(36000);
    resetFixedState();
    glLoadIdentity();
    applyCamera(ctx);
    loadIdentityTextureMatrix();
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Additive blending makes the draw order irrelevant, and a bubble with c near 0 adds almost
    // nothing.
    glBlendFunc(GL_ONE, GL_ONE);
    bindTexture(ctx, scene.slot(kSharkBlob));
    glEnable(GL_TEXTURE_2D);
    const ViewMatrix view = ViewMatrix::current();
    VertexBatch bubbles;
    const Vector3 offset = plus(kAquariumRest, vec(0.0, -0.35, 0.0));
    for (int32_t k = 0; k < 450; ++k) {
        Vector3 v;
        randomVector(v);
        const double r = randomUnit();
        // f is the bubble's phase in [0, 1); v.y offsets each start so bubbles are out of step,
        // and the rate grows with r.
        const double f = frac((0.9 * r + 0.3) * 0.2 * t + v.y);
        // With a gain of 4 the bubble reaches full brightness once sin(pi f) is 0.25 (f about 0.08
        // to 0.92) and fades only at the ends; at f = 0 it is skipped.
        const double c = clamp01(4.0 * std::sin(kPi * f));
        if (c <= 0.0) {
            continue;
        }
        // Across one cycle the height term 2 - 2f, scaled by 0.34, spans 0.68 units; f = 0.5 puts
        // the bubble 0.34 above the offset.
        const Vector3 p = plus(times(vec(v.x, 2.0 - 2.0 * f, v.z), 0.34), offset);
        const float rgba[4] = {static_cast<float>(0.4 * c), static_cast<float>(0.8 * c),
                               static_cast<float>(c), 1.0f};
        addBillboard(bubbles, view, p, 0.0, 0.0035, 0.0075, rgba);
    }
    bubbles.drawInEyeSpace(GL_QUADS);
    // Culling was turned off at 74 so that the bubble quads show whichever way they wind.
    glEnable(GL_CULL_FACE);
    copyFramebufferToTexture(textureNameOf(ctx, scene.slot(kSharkCapture)), 800, 600);
    glPopMatrix();
}

void captureIntro(SharkScene& scene, DemoContext& ctx, double t) {
    // Ramps up at 0.5 per second from 2 s, reaching 1 at 4 s, then down at 1.5 per second from
    // 22.9 s, reaching 0 near 23.57 s; e.g. t = 3 gives 0.5.
    const double f = clamp01(0.5 * (t - 2.0)) - clamp01(1.5 * (t - 22.9));
    const double a = -0.219 * t;
    // The eye circles at radius 7 and height 3.5, turning at -0.219 rad/s, round a target circling
    // at radius 2.7. The same record serves as both camera and light below.
    const CameraRecord orbit = record(
        times(vec(14.0 * std::sin(a), 7.0, 14.0 * std::cos(a)), 0.5),
        times(vec(3.0 * std::sin(0.146 * t), 0.0, 3.0 * std::cos(0.146 * t)), 0.9), vec(0, 1, 0));
    colour3(0.5, 0.9, 1.3);
    ctx.drawFraction = static_cast<float>(f);
    const bool drawn = f > 0.001;
    if (drawn) {
        drawShadowReceiver(ctx, kSharkCurlMesh, scene.slot(kSharkDepth), kSharkEmptyTextureSlot,
                           scene.slot(kSharkCurlyProgram), orbit, orbit, ctx.meshAnimationTime);
    }
    // These resets run before the early return, so later draws find a zero angle and offset and a
    // full draw fraction even when nothing was drawn.
    ctx.objectAngle = 0.0;
    ctx.objectOffset = Vector3(0.0f, 0.0f, 0.0f);
    ctx.drawFraction = 1.0f;
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    resetFixedState();
    disableProfiles(ctx);
    loadIdentityTextureMatrix();
    // When the curl is not drawn, the capture texture is not overwritten and keeps its previous
    // picture.
    if (!drawn) {
        return; // nothing of the intro would be copied
    }
    // A time-based seed makes the grain differ from frame to frame but repeat for the same t.
    seedRandom(seedFromValue(t * 10000000.0));
    glPushMatrix();
    drawGrainScaled(0.5, 1.0, ctx);
    glLoadIdentity();
    lookAtRecord(orbit);

    // Sparks: small squares tumbling in a cloud round the curl.
    seedRandom(500);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    // Both the spark loop and the dust loop use this count, e.g. f = 0.5 gives 210 of each.
    const int32_t count = static_cast<int32_t>(420.0 * f);
    VertexBatch sparks;
    for (int32_t k = 0; k < count; ++k) {
        Vector3 v;
        randomVector(v);
        const double r1 = randomUnit();
        const double r2 = randomUnit();
        // All six draws come before the skip at 149, so every spark takes the same number of draws
        // and the sparks after it keep their values.
        const double p = frac(r1 + (2.0 * r2 + 1.0) * t * 0.03);
        const double c = clamp01(4.0 * std::sin(kPi * p));
        const double r3 = randomUnit();
        const double r4 = randomUnit();
        Vector3 axis;
        randomVector(axis);
        if (c <= 0.0) {
            continue;
        }
        // Each spark spins at (2 r3 + 1) x 50 degrees per second from a start of 2000 r4, with its
        // colour scaled by c.
        addSpark(sparks, times(v, 18.0), (2.0 * r3 + 1.0) * 50.0 * t + 2000.0 * r4, axis,
                 static_cast<float>(0.32 * c), static_cast<float>(0.56 * c),
                 static_cast<float>(0.56 * c));
    }
    sparks.draw(GL_QUADS);

    // Dust: soft grey sprites drifting through the same cloud.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    bindTexture(ctx, scene.slot(kSharkBlob));
    glEnable(GL_TEXTURE_2D);
    // Depth testing is off, so every dust sprite adds to the picture even where it lies behind a
    // spark.
    glDisable(GL_DEPTH_TEST);
    const ViewMatrix view = ViewMatrix::current();
    VertexBatch dust;
    // This loop continues the generator's sequence after the sparks, so the dust takes different
    // draws from the sparks.
    for (int32_t k = 0; k < count; ++k) {
        Vector3 v;
        randomVector(v);
        const double r1 = randomUnit();
        const double r2 = randomUnit();
        const double p = frac(r1 + (2.0 * r2 + 1.0) * t * 0.03);
        // Brightness peaks at 0.45 and falls off only where sin(pi p) is below 1/3.
        const float g = static_cast<float>(0.45 * clamp01(3.0 * std::sin(kPi * p)));
        if (g <= 0.0f) {
            continue;
        }
        const float rgba[4] = {g, g, g, 1.0f};
        addBillboard(dust, view, times(v, 18.0), 0.0, 1.6, 1.6, rgba);
    }
    dust.drawInEyeSpace(GL_QUADS);

    // The previous captures' glow, then the border that darkens the picture's edges.
    const double angle = 0.0;
    const double glowSize = 1.3;
    const double borderSize = 1.35;
    glPushMatrix();
    glLoadIdentity();
    lookAtWindowOverlay();
    bindTexture(ctx, scene.slot(kSharkGlowB));
    glBlendFunc(GL_ONE, GL_ONE);
    colour3(0.3, 0.2, 0.2);
    drawBillboard(&angle, &glowSize, &glowSize);
    glPopMatrix();
    glPushMatrix();
    glLoadIdentity();
    lookAtWindowOverlay();
    bindTexture(ctx, scene.slot(kSharkBorder));
    // With GL_ZERO, GL_SRC_COLOR the framebuffer is multiplied by the border texture, so dark
    // texels darken the edges.
    glBlendFunc(GL_ZERO, GL_SRC_COLOR);
    colour3(1.0, 1.0, 1.0);
    drawScreenCopyBillboard(0, &angle, &borderSize, &borderSize);
    glPopMatrix();
    // Pops the matrix pushed at 127, before the picture is copied into the capture texture.
    glPopMatrix();
    copyFramebufferToTexture(textureNameOf(ctx, scene.slot(kSharkCapture)), 800, 600);
}

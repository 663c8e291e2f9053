// The twirl scene's sprite layers: rising and drifting clouds, dust points, blobs and leaves
// streaming along the rope. Every layout comes from a reseeded random sequence and the time, so
// nothing is stored per sprite; each layer is sent as one batch.
#include "scenes/twirl/twirl_layers.h"

#include "framework/demo_context.h"
#include "math/constants.h"
#include "math/random.h"
#include "render/particles.h"
#include "render/primitives.h"
#include "render/render_target.h"
#include "render/texture_coverage.h"
#include "scenes/common/quad_batch.h"
#include "scenes/common/scene_helpers.h"
#include "scenes/twirl/twirl_scene.h"

#include <GL/gl.h>

#include <cmath>
#include <vector>

namespace {

// A point of a ring of radius R around the rope at parameter 20 f, as the blobs and leaves
// stream along it.
Vector3 aroundRope(const TwirlFrame& frame, double f, double angle, double radius) {
    // f in [0, 1) maps to rope parameter 0 to 20. The offset lies in the y-z plane around that
    // point.
    const Vector3 centre = frame.ropePath.point(20.0 * f);
    return add(centre, vec(0.0, radius * std::sin(angle), radius * std::cos(angle)));
}

// Both shared batches are static and are cleared on every fetch, so a layer must draw its batch
// before anything fetches it again.
QuadBatch& sharedBatch() {
    static QuadBatch batch;
    batch.clear();
    return batch;
}

// Cloud sprites as triangles, each cut to where the cloud texture adds anything at its colour
// when the state allows it.
VertexBatch& sharedTriangles() {
    static VertexBatch batch;
    batch.clear();
    return batch;
}

const TextureCoverage* usableCoverage(DemoContext& ctx, int32_t slot) {
    // Returns null unless coverageTrimUsable allows trimming.
    return coverageTrimUsable() ? textureCoverage(ctx, slot) : nullptr;
}

void texturedWith(DemoContext& ctx, int32_t slot) {
    glEnable(GL_TEXTURE_2D);
    bindTexture(ctx, slot);
}

} // namespace

void drawRisingClouds(DemoContext& ctx, const TwirlFrame& frame) {
    const double t = frame.t;
    // Each cloud takes six draws from this seed every frame, so its layout changes only through t.
    seedRandom(3000);
    if (!(t < 20.0)) {
        return;
    }
    glDepthMask(GL_FALSE);
    // Fades the clouds out between 19 s and 20 s.
    const double d2 = 1.0 - clamp01(t - 19.0);
    if (!(d2 > 0.01)) {
        return;
    }
    texturedWith(ctx, kTwirlClouds);
    const ViewMatrix view = ViewMatrix::current();
    VertexBatch& batch = sharedTriangles();
    const TextureCoverage* coverage = usableCoverage(ctx, kTwirlClouds);
    const double tint = (0.2 + 0.8 * clamp01((t - 31.0) * 0.3)) * d2;
    for (int k = 0; k < 50; ++k) {
        const double r1 = randomUnit();
        const double r2 = randomUnit();
        const double r3 = randomUnit();
        const double r4 = randomUnit();
        // Each cloud rises at 0.01 to 0.03 per second and wraps. With r3 = r4 = 0.5 and t = 10, f
        // = 0.7, which puts the cloud at y = 6.
        const double f = frac(r3 + (0.01 + 0.02 * r4) * t);
        const Vector3 position =
            vec(1.5 * (10.0 * r1 - 5.0), 30.0 * f - 15.0, 1.5 * (10.0 * r2 - 5.0));
        // Alpha is full while sin(pi f) is at least 0.5, that is for f between 1/6 and 5/6, and
        // fades near the wrap.
        const double a = clamp01(2.0 * std::sin(kPi * f)) * tint;
        const double r5 = randomUnit();
        const double r6 = randomUnit();
        const float rgba[4] = {static_cast<float>(0.1 * a), static_cast<float>(0.06 * a),
                               static_cast<float>(0.09 * a), 1.0f};
        // r5 and r6 are drawn before this test, so skipping a cloud does not shift the draws of
        // the clouds after it.
        if (!skipBlankDraw(a)) {
            Vector3 corners[4];
            billboardCorners(view, position, 360.0 * r5 + (50.0 - 100.0 * r6) * t, 3.0, 3.0,
                             corners);
            addCoveredQuad(batch, corners, rgba, coverage);
        }
    }
    batch.drawInEyeSpace(GL_TRIANGLES);
}

void drawDustPoints(DemoContext& ctx, const TwirlFrame& frame) {
    const double t = frame.t;
    // Uses the same placement formula as the rising clouds, with a spread of 1.4 and 800 points.
    seedRandom(1000);
    if (!(t < 82.5)) {
        return;
    }
    enablePointSprites();
    const double attenuation = 0.000721;
    setPointAttenuation(&attenuation);
    glDepthMask(GL_FALSE);
    texturedWith(ctx, kTwirlBlob);
    // The static buffer is reused and cleared each call; it holds three floats per point.
    static std::vector<float> points;
    points.clear();
    for (int k = 0; k < 800; ++k) {
        const double r1 = randomUnit();
        const double r2 = randomUnit();
        const double r3 = randomUnit();
        const double r4 = randomUnit();
        const double f = frac(r3 + (0.01 + 0.02 * r4) * t);
        points.insert(points.end(), {static_cast<float>(1.4 * (10.0 * r1 - 5.0)),
                                     static_cast<float>(30.0 * f - 15.0),
                                     static_cast<float>(1.4 * (10.0 * r2 - 5.0))});
    }
    glColor3f(1.0f, 1.0f, 1.0f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, points.data());
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(points.size() / 3));
    glDisableClientState(GL_VERTEX_ARRAY);
    disablePointSprites();
    // Restores depth writes, which the sprite layers above turn off.
    glDepthMask(GL_TRUE);
}

void drawDriftingClouds(DemoContext& ctx, const TwirlFrame& frame) {
    const double t = frame.t;
    // There is no reseed here. The draws continue the sequence left by the previous layer, so
    // changing that layer's number of draws moves these clouds.
    if (!(t > 18.0)) {
        return;
    }
    const double e = easePulse(clamp01((t - 18.0) * 0.2), 6.0);
    glDepthMask(GL_FALSE);
    texturedWith(ctx, kTwirlClouds);
    if (!(e > 0.0)) {
        return;
    }
    // From 38 s the clouds grow from 6 to 8 and turn bluer.
    const bool late = t > 38.0;
    const double size = late ? 8.0 : 6.0;
    const ViewMatrix view = ViewMatrix::current();
    VertexBatch& batch = sharedTriangles();
    const TextureCoverage* coverage = usableCoverage(ctx, kTwirlClouds);
    for (int k = 0; k < 50; ++k) {
        const double r1 = randomUnit();
        const double r2 = randomUnit();
        // Each cloud crosses x from -30 to 30 at 0.04 to 0.08 per second.
        const double f = frac(r1 + (r2 + 1.0) * 0.04 * t);
        const double a = clamp01(3.0 * std::sin(kPi * f)) * e;
        const double r3 = randomUnit();
        const double r4 = randomUnit();
        const Vector3 position =
            vec(60.0 * f - 30.0, 4.0 * (5.0 * r3 - 2.5), 4.0 * (5.0 * r4 - 2.5));
        const double r5 = randomUnit();
        const float rgba[4] = {static_cast<float>((late ? 0.033 : 0.057) * a),
                               static_cast<float>((late ? 0.048 : 0.042) * a),
                               static_cast<float>((late ? 0.063 : 0.033) * a), 1.0f};
        if (!skipBlankDraw(a)) {
            Vector3 corners[4];
            // The rotation is r5 mapped to between -36 and +36 times t.
            billboardCorners(view, position, (0.4 * r5 - 0.2) * t * 180.0, size, size, corners);
            addCoveredQuad(batch, corners, rgba, coverage);
        }
    }
    batch.drawInEyeSpace(GL_TRIANGLES);
}

void drawRopeBlobs(DemoContext& ctx, const TwirlFrame& frame) {
    const double t = frame.t;
    // w rises between 19 s and 21 s and falls between 27 s and 32 s: t = 29.5 gives 1 - 0.5 = 0.5.
    const double w = clamp01((t - 19.0) * 0.5) - clamp01((t - 27.0) * 0.2);
    if (!(w > 0.01)) {
        return;
    }
    texturedWith(ctx, kTwirlBlob);
    const ViewMatrix view = ViewMatrix::current();
    QuadBatch& batch = sharedBatch();
    const float warm[4] = {static_cast<float>(0.7 * w), static_cast<float>(0.49 * w),
                           static_cast<float>(0.28 * w), 1.0f};
    const float blue[4] = {static_cast<float>(0.07 * w), static_cast<float>(0.42 * w),
                           static_cast<float>(0.7 * w), 1.0f};
    for (int k = 0; k < 90; ++k) {
        const double r1 = randomUnit();
        const double r2 = randomUnit();
        const double f = frac(r1 + (r2 + 1.0) * 0.02 * t);
        const double angle = 2.0 * kPi * randomUnit();
        const double radius = 8.0 * randomUnit();
        Vector3 corners[4];
        billboardCorners(view, aroundRope(frame, f, angle, radius), 0.0, 6.0, 6.0, corners);
        // Even and odd blobs alternate the warm and blue tints.
        batch.add(corners, k % 2 == 0 ? warm : blue);
    }
    batch.drawInEyeSpace();
}

void drawLeaves(DemoContext& ctx, const TwirlFrame& frame) {
    const double t = frame.t;
    seedRandom(2000);
    // w rises between 17 s and 19 s and falls from 39 s to about 45.7 s.
    const double w = clamp01((t - 17.0) * 0.5) - clamp01((t - 39.0) * 0.15);
    if (w > 0.01) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        texturedWith(ctx, kTwirlLeaf);
        QuadBatch& batch = sharedBatch();
        static const Vector3 kCorners[4] = {Vector3(-1.0f, -1.0f, 0.0f), Vector3(1.0f, -1.0f, 0.0f),
                                            Vector3(1.0f, 1.0f, 0.0f), Vector3(-1.0f, 1.0f, 0.0f)};
        for (int k = 0; k < 690; ++k) {
            const double r1 = randomUnit();
            const double r2 = randomUnit();
            const double f = frac(r1 + (r2 + 1.0) * 0.02 * t);
            const double angle = 2.0 * kPi * randomUnit();
            const double radius = 8.0 * randomUnit();
            const Vector3 centre = aroundRope(frame, f, angle, radius);
            const double wave = std::sin((5.0 + 0.7 * randomUnit()) * t);
            // The cubed wave can push b below 0 or above 1.
            const double b = w + 0.3 * wave * wave * wave;
            const double spin = (200.0 + 100.0 * randomUnit()) * t;
            const double axisY = 2.0 * randomUnit() - 1.0;
            const Vector3 axis = vec(0.3, axisY, 0.4 + 0.3 * randomUnit());
            const float size = static_cast<float>(0.23 + 0.2 * randomUnit());
            // A leaf of alpha 0 or less leaves the picture as it is.
            if (skipBlankDraw(b)) {
                continue;
            }
            float rgba[4];
            if (t > 38.0) {
                rgba[0] = static_cast<float>(0.13 * b);
                rgba[1] = static_cast<float>(0.8 * b);
                rgba[2] = static_cast<float>(0.8 * b);
            } else {
                rgba[0] = static_cast<float>(b);
                rgba[1] = static_cast<float>((k % 2 == 0 ? 0.2 : 0.5) * b);
                rgba[2] = static_cast<float>((k % 2 == 0 ? 0.1 : 0.2) * b);
            }
            rgba[3] = static_cast<float>(b);
            Vector3 corners[4];
            for (int c = 0; c < 4; ++c) {
                // Each leaf is a square of half-size 0.23 to 0.43, rotated about its own axis
                // around its centre, without the view matrix.
                corners[c] = add(centre, rotatedAboutAxis(scale(kCorners[c], size), spin, axis));
            }
            batch.add(corners, rgba);
        }
        batch.draw();
    }
    // This runs even when no leaves are drawn, so the next layer always starts with fog off and
    // additive blending.
    glDisable(GL_FOG);
    glBlendFunc(GL_ONE, GL_ONE);
}

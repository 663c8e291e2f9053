// The layers of the water scene's garden that the early-layer routine calls at their places:
// rising pieces, the piece on tip 1, the bee, the bouncing cube, the shoal of fish, the dust,
// the sparks and clouds at the stalk tips and the light cones of the thin stalks. Each keeps its
// own window of the scene time t and reseeds the generator where its layout must not move.
#include "scenes/water/water_late_layers.h"

#include "framework/demo_context.h"
#include "math/constants.h"
#include "math/random.h"
#include "math/spline.h"
#include "render/camera.h"
#include "render/effects.h"
#include "render/particles.h"
#include "render/passes.h"
#include "render/pipeline_savings.h"
#include "render/primitives.h"
#include "render/render_target.h"
#include "render/texture_coverage.h"
#include "scenes/common/scene_helpers.h"
#include "scenes/water/shaded_cube.h"
#include "scenes/water/water_scene.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int32_t kRisingPieceCount = 17;
constexpr int32_t kFishCount = 11;
constexpr int32_t kDustCount = 5000;
// The thin stalks' tips. Tip record 10 belongs to no drawn rod: it stays at the origin with a
// zero direction, so its points would all land on one spot and its cone would have no area.
constexpr int32_t kFirstThinTip = 3;
constexpr int32_t kLastThinTip = 9;
constexpr int32_t kConeSteps = 34;
// The alpha parameter of the fish and bee vertex programs.
constexpr int32_t kAlphaParameter = 3;

// Draws one shadow-receiving mesh with the scene's light texture, the scene camera, the light
// camera and the mesh animation time; every caller sets the object offset and basis in ctx first.
void drawReceiver(DemoContext& ctx, int32_t mesh, int32_t decal, int32_t effect) {
    drawShadowReceiver(ctx, mesh, decal, kWaterLightTexture, effect, sceneCamera(ctx),
                       ctx.lightCamera, ctx.meshAnimationTime);
}

// An object basis with `primary` as it is, `secondary` made perpendicular to it and the third
// axis primary x secondary (orthonormalize's side), as (Z, X, Y) or (X, Y, Z): right-handed, so
// the faces of a culled mesh keep their winding.
struct Basis {
    Vector3 primary;
    Vector3 secondary;
    Vector3 third;
};

// The third axis starts at zero and is filled in by orthonormalize; callers store primary as Z,
// secondary as X and third as Y.
Basis completeBasis(const Vector3& primary, const Vector3& secondary) {
    Basis b{primary, secondary, Vector3(0.0f, 0.0f, 0.0f)};
    orthonormalize(b.primary, b.secondary, b.third);
    return b;
}

// The two axes across a tip direction: e1 from (0, 0, 1), e2 = direction x e1.
void acrossTip(const Vector3& direction, Vector3& e1, Vector3& e2) {
    e1 = Vector3(0.0f, 0.0f, 1.0f);
    e2 = Vector3(0.0f, 0.0f, 0.0f);
    orthonormalize(direction, e1, e2);
}

// A point on a circle of the given radius in the plane across the tip: angle 0 gives radius times
// e2, and angle pi/2 gives radius times e1.
Vector3 aroundTip(const Vector3& e1, const Vector3& e2, double angle, double radius) {
    return add(scale(e1, static_cast<float>(radius * std::sin(angle))),
               scale(e2, static_cast<float>(radius * std::cos(angle))));
}

// One GL_POINTS batch, with a colour per point when `rgb` is given. Point sprites are on for the
// batch alone: on llvmpipe a textured quad drawn while they are on adds nothing.
void drawPoints(const std::vector<float>& xyz, const std::vector<float>* rgb = nullptr) {
    // An empty batch returns before any sprite or array state is touched.
    if (xyz.empty()) {
        return;
    }
    enablePointSprites();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, xyz.data());
    if (rgb != nullptr) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(3, GL_FLOAT, 0, rgb->data());
    }
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(xyz.size() / 3));
    // The colour array is switched off unconditionally, so no batch leaves it enabled.
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    disablePointSprites();
    // Drawn one by one, the last point's colour would stay current.
    if (rgb != nullptr) {
        // The last point's colour starts at index size - 3.
        glColor3fv(&(*rgb)[rgb->size() - 3]);
    }
}

} // namespace

// ---- the creatures ------------------------------------------------------------------------------

void drawWaterRisingPieces(WaterScene& scene, DemoContext& ctx) {
    const double t = scene.localTime;
    // Rising pieces exist only between 25 s and 45 s.
    if (!(t > 25.0 && t < 45.0)) {
        return;
    }
    for (int32_t i = 0; i < kRisingPieceCount; ++i) {
        // Each piece reseeds, so its phase offset, position and spin start are the same on every
        // frame, whichever pieces are skipped.
        seedRandom(static_cast<uint32_t>(10004 + 200 * i));
        ctx.useObjectBasis = true;
        // Adding 0.2 per second moves the phase through one full cycle every 5 s, and the height
        // is 30 times the phase. The piece rises from 0 to 30 and then wraps back to 0.
        const double phase = frac(20.0 * randomUnit() + 0.2 * t);
        // The piece has full size for most of the cycle. It shrinks only where 4 sin(pi phase) <
        // 1, which is roughly the first and last 8 % of the rise.
        const double a = clamp01(4.0 * std::sin(kPi * phase));
        // The size minus a grow-in term and a fade-out term, each staggered by 0.1 s per piece.
        // For example, piece 0 at t = 30.5 in mid-cycle gets (1 - 0.5 - 0) * 0.7 = 0.35. From 42 s
        // + 0.1 i onward the size is at most 0, so the piece is skipped.
        const double s =
            (a - (1.0 - clamp01(t - 30.0 - 0.1 * i)) - clamp01(t - 41.0 - 0.1 * i)) * 0.7;
        if (s > 0.01) {
            // The mesh is flattened to half size along its own z axis.
            ctx.objectScale = vec(s, s, 0.5 * s);
            const double r2 = randomUnit();
            const double r3 = randomUnit();
            ctx.objectOffset = vec(30.0 * r3 - 15.0, 30.0 * r2 - 15.0, 30.0 * phase);
            const double beta = 2.0 * kPi * randomUnit();
            // The z axis turns about world x at 0.6 rad/s from a random start beta.
            Vector3 z = vec(0.0, std::sin(beta + 0.6 * t), std::cos(beta + 0.6 * t));
            normalize(z);
            // The secondary axis spins in the xy plane at 1 rad/s.
            const Basis b = completeBasis(z, vec(std::cos(beta + t), std::sin(beta + t), 0.0));
            ctx.objectBasisZ = b.primary;
            ctx.objectBasisX = b.secondary;
            ctx.objectBasisY = b.third;
            ctx.drawFraction = 1.0f;
            drawReceiver(ctx, kWaterMeshGroundPiece, kWaterDepthTexture, kWaterGroundEffect);
        }
        // Scale is reset after every piece, drawn or not.
        ctx.objectScale = Vector3(1.0f, 1.0f, 1.0f);
    }
}

void drawWaterTipPiece(WaterScene& scene, DemoContext& ctx) {
    const double t = scene.localTime;
    // The piece on tip 1 is drawn until 35 s.
    if (!(t < 35.0)) {
        return;
    }
    ctx.useObjectBasis = true;
    const Vector3& tip = scene.tipPositions[1];
    const Vector3& direction = scene.tipDirections[1];
    // The piece sits half a direction length back from tip 1.
    ctx.objectOffset = subtract(tip, scale(direction, 0.5f));
    // c eases from 0 to 1 between 23.2 s and about 24.9 s and is then squared. The sideways lean
    // of 3 along x therefore fades out. At t = 24, c = 0.48² ≈ 0.23, which leaves a lean of about
    // 2.31.
    double c = clamp01((t - 23.2) * 0.6);
    c *= c;
    Vector3 z = add(direction, vec(3.0 - 3.0 * c, 0.0, 3.0));
    normalize(z);
    const Basis b = completeBasis(z, vec(std::cos(t), std::sin(t), 0.0));
    ctx.objectBasisZ = b.primary;
    ctx.objectBasisX = b.secondary;
    ctx.objectBasisY = b.third;
    drawReceiver(ctx, kWaterMeshGroundPiece, kWaterDepthTexture, kWaterGroundEffect);
    ctx.objectScale = Vector3(1.0f, 1.0f, 1.0f);
    ctx.drawFraction = 1.0f;
}

bool waterBeeDrawn(double t) {
    // The bee is drawn only after the pole and before 34 s.
    return t > kWaterBeePole && t < 34.0;
}

Vector3 waterBeeOffset(double t) {
    // The drop from far above: 30 / (t - 28.1) has its pole at 28.1 s. Before it the bee would
    // sit hundreds of units below the far plane, just after it as far above, so the bee is drawn
    // only after the pole and the term is held at 600 (20 ms after it), which is still far out
    // of view: the picture is unchanged and no offset is ever infinite.
    const double drop = 30.0 / std::max(t - kWaterBeePole, 0.05);
    // The bee sways in x at 3.8 rad/s and bobs in z by 2 sin(4t) on top of a steady climb of 8
    // units per second plus the decaying drop.
    return vec(0.2 + 3.5 * std::sin(3.8 * (t - 29.0)), 0.0,
               8.0 * (t - 29.0) - 9.0 + drop + 2.0 * std::sin(4.0 * t));
}

void drawWaterBee(WaterScene& scene, DemoContext& ctx) {
    const double t = scene.localTime;
    // The pose and alpha parameter are set for the whole time before 34 s, but the mesh is drawn
    // only in waterBeeDrawn's window.
    if (t < 34.0) {
        ctx.useObjectBasis = true;
        ctx.objectOffset = waterBeeOffset(t);
        Vector3 x(-0.8f, -1.0f, 0.0f);
        normalize(x);
        Vector3 v = vec(0.8 + 0.3 * std::sin(5.0 * t), 0.0, -1.0);
        normalize(v);
        Vector3 w(0.0f, 0.0f, 0.0f);
        // x is kept as given, v is made perpendicular to it, and w receives the third axis, so v's
        // rocking at 5 rad/s tilts the bee about x.
        orthonormalize(x, v, w);
        ctx.objectBasisX = x;
        ctx.objectBasisY = v;
        ctx.objectBasisZ = w;
        ctx.drawFraction = 1.0f;
        // The "alpha" slot is looked up by name before the value is set. Its first component
        // wobbles by ±0.3 at 42.2 rad/s.
        lookUpParameter(ctx, kWaterBeeEffect, kAlphaParameter, "alpha");
        setParameter3(ctx, kWaterBeeEffect, kAlphaParameter,
                      static_cast<float>(0.3 * std::sin(42.2 * t)), 0.0f, 0.0f);
        if (waterBeeDrawn(t)) {
            drawReceiver(ctx, kWaterMeshBee, kWaterEnvironment, kWaterBeeEffect);
        }
    }
    // The state the additive layers after the bee start from, whether or not it flew.
    ctx.objectScale = Vector3(1.0f, 1.0f, 1.0f);
    ctx.drawFraction = 1.0f;
    resetFixedState();
    disableProfiles(ctx);
    loadIdentityTextureMatrix();
    glColor3f(1.0f, 1.0f, 1.0f);
    glEnable(GL_BLEND);
    bindTexture(ctx, kWaterFaces);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
}

void setWaterAdditiveState(WaterScene&, DemoContext&) {
    // The additive layers test depth against solid geometry but write none, so they never hide one
    // another.
    glDepthMask(GL_FALSE);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_DEPTH_TEST);
}

// An explicit Euler step over scaledStep: the position moves with the old velocity, then gravity
// of 15 units/s² is applied. Before 24 s the cube does not move, but the bounce check and squash
// recovery below still run.
void stepWaterCube(WaterScene& scene, double t) {
    const double step = scene.scaledStep;
    if (t > 24.0) {
        scene.cubeOffset =
            add(scene.cubeOffset, scale(scene.cubeVelocity, static_cast<float>(step)));
        scene.cubeVelocity =
            add(scene.cubeVelocity, Vector3(0.0f, 0.0f, static_cast<float>(-15.0 * step)));
    }
    // On passing below the floor, the cube is put back at 0 and relaunched upward at 14.95 with
    // its squash at 0.2. That gives flights of about 2 s, rising about 7.45 units.
    if (scene.cubeOffset.z < 0.0f) {
        scene.cubeSquash = 0.2;
        scene.cubeVelocity = Vector3(0.0f, 0.0f, 14.95f);
        scene.cubeOffset.z = 0.0f;
    }
    // Squash recovers by 1.6 per second, so it goes from 0.2 to 1 in 0.5 s.
    scene.cubeSquash = clamp01(scene.cubeSquash + 1.6 * step);
}

double waterCubeStretch(const WaterScene& scene) {
    // Squash 0.2 gives a base stretch of 0.8, and any squash from 0.25 up gives 1.
    double k = clamp01(4.0 * scene.cubeSquash);
    if (scene.cubeVelocity.z > 0.0f) {
        // The extra stretch acts only while rising and shrinks to zero as squash returns to 1,
        // which happens 0.5 s after a bounce.
        k += 1.1 * (1.0 - scene.cubeSquash) * std::sin(0.35 * kPi * scene.cubeOffset.z);
    }
    return k;
}

void drawWaterBouncingCube(WaterScene& scene, DemoContext& ctx) {
    const double t = scene.localTime;
    if (!(t < 35.0)) {
        return;
    }
    glPushMatrix();
    // Stepping happens here, so the cube advances once per draw call.
    stepWaterCube(scene, t);
    const Vector3 at = add(scene.tipPositions[1], scene.cubeOffset);
    glTranslatef(at.x, at.y, at.z);
    const double k = waterCubeStretch(scene);
    glScalef(0.15f, 0.15f, static_cast<float>(0.15 * k));
    glRotatef(static_cast<float>(190.0 * t), -0.4f, 0.2f, 1.0f);
    // The first pass is opaque and writes depth. The second pass adds the cube again at 0.2 with
    // the depth test off, so it glows through anything in front.
    glBlendFunc(GL_ONE, GL_ZERO);
    glDepthMask(GL_TRUE);
    drawShadedCube(ctx.cameraEye, 1.0, 0);
    glBlendFunc(GL_ONE, GL_ONE);
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    drawShadedCube(ctx.cameraEye, 0.2, 0);
    glPopMatrix();
    // The cube leaves the additive state setWaterAdditiveState sets: blend ONE, ONE, depth test on
    // and depth writes off.
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_TEST);
}

void drawWaterFish(WaterScene& scene, DemoContext& ctx) {
    const double t = scene.localTime;
    if (!(t < 38.0)) {
        return;
    }
    // Fish are drawn opaque with depth writes and profiles on, and with culling off so both faces
    // show. Culling is restored after the loop.
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    enableProfiles(ctx);
    glDisable(GL_CULL_FACE);
    Spline& path = scene.fishPath;
    for (int32_t f = 0; f < kFishCount; ++f) {
        ctx.objectOffset = Vector3(0.0f, 0.0f, 0.0f);
        // Each fish rebuilds the path from the generator's running sequence, with no reseed here.
        // The path runs down from z 50, loops 10 times at a radius of 8 to 10 near z 10, and drops
        // to -60.
        path.clear();
        path.append(Vector3(0.0f, 0.0f, 50.0f));
        path.append(Vector3(0.0f, 0.0f, 30.0f));
        path.append(Vector3(0.0f, 0.0f, 20.0f));
        for (int32_t i = 0; i < 10; ++i) {
            const double rx = 8.0 + 2.0 * randomUnit();
            const double ry = 8.0 + 2.0 * randomUnit();
            const double rz = randomUnit();
            path.append(vec(rx * std::cos(i), ry * std::sin(i), 10.0 + rz));
        }
        for (float z : {-10.0f, -20.0f, -30.0f, -60.0f}) {
            path.append(Vector3(0.0f, 0.0f, z));
        }
        path.closed = false;

        // Fish are staggered by 0.25 along the path and move at a random 0.3 to 1.4 path units per
        // second from 21 s.
        const double u = 0.25 * f + (t - 21.0) * (1.1 * randomUnit() + 0.3) - 2.0;
        // The heading is the chord to a point 0.1 further along the path.
        const Vector3 p = path.point(u + 1.0);
        const Vector3 q = path.point(u + 1.1);
        ctx.objectOffset = p;
        ctx.useObjectBasis = true;
        Vector3 heading = subtract(q, p);
        normalize(heading);
        // The fish swims along its x axis with z kept up: x, up and x x up negated for y.
        Vector3 up(0.0f, 0.0f, 1.0f);
        Vector3 side(0.0f, 0.0f, 0.0f);
        orthonormalize(heading, up, side);
        ctx.objectBasisX = heading;
        ctx.objectBasisY = negate(side);
        ctx.objectBasisZ = up;

        const double r5 = randomUnit();
        const double r6 = randomUnit();
        lookUpParameter(ctx, kWaterFishEffect, kAlphaParameter, "alpha");
        setParameter3(ctx, kWaterFishEffect, kAlphaParameter,
                      static_cast<float>(0.07 * std::sin(2.0 * kPi * r6 + (3.0 * r5 + 7.2) * t)),
                      0.0f, 0.0f);
        ctx.drawFraction = 1.0f;
        drawReceiver(ctx, kWaterMeshFish, kWaterDepthTexture, kWaterFishEffect);
    }
    glEnable(GL_CULL_FACE);
}

// ---- sprites at the tips
// --------------------------------------------------------------------------

void beginWaterSprites(WaterScene&, DemoContext& ctx) {
    resetFixedState();
    disableProfiles(ctx);
    glBlendFunc(GL_ONE, GL_ONE);
    loadIdentityTextureMatrix();
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    // Point sprites are switched on around each point batch (drawPoints).
    const double attenuation = 0.00521;
    // This attenuation holds for the dust and the tip sparks, and the thin-tip points replace it.
    setPointAttenuation(&attenuation);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_FOG);
    // Because this seed is set here, the dust layout is identical on every frame.
    seedRandom(10000);
}

void drawWaterDust(WaterScene& scene, DemoContext&) {
    const double t = scene.localTime;
    // Dust is drawn until 55.8 s and fades in between 2 s and 7 s.
    if (!(t < 55.8)) {
        return;
    }
    const double c = clamp01((t - 2.0) * 0.2);
    colour3(0.1 * c, 0.7 * c, 0.4 * c);
    static std::vector<float> points;
    points.clear();
    points.reserve(3 * kDustCount);
    for (int32_t i = 0; i < kDustCount; ++i) {
        const double r1 = randomUnit();
        const double r2 = randomUnit();
        const double r3 = randomUnit();
        const double r4 = randomUnit();
        pushPoint(points,
                  vec(30.0 * r3 - 15.0, 30.0 * r4 - 15.0, 24.0 * frac((r1 + 1.0) * 0.04 * t + r2)));
    }
    drawPoints(points);
}

void drawWaterTipSparksAndClouds(WaterScene& scene, DemoContext& ctx) {
    const double t = scene.localTime;
    // s runs from 0 to 2. b takes its first unit and sets spark count and brightness, and q takes
    // its second unit and sets cloud darkness. For example, t = 10 gives s = 2, b = 1 and q = 1; t
    // = 20 gives s = 0, so nothing is drawn; t = 31 gives s = 0.9, b = 0.9 and q = 0.
    const double s = (t <= 15.0 ? std::clamp((t - 1.0) * 0.3, 0.0, 2.0) : 0.0) +
                     std::clamp((t - 30.0) * 0.9, 0.0, 2.0) -
                     std::clamp((t - 51.0) * 0.4, 0.0, 2.0);
    const double b = std::min(s, 1.0);
    const double q = std::max(s - 1.0, 0.0);
    Vector3 e1[kWaterTipCount];
    Vector3 e2[kWaterTipCount];
    // Axes are built for tips 0 to 9 only, since tip 10 has no direction.
    for (int32_t k = 0; k <= kLastThinTip; ++k) {
        acrossTip(scene.tipDirections[k], e1[k], e2[k]);
    }

    // Sparks are drawn between 6 s and 55.5 s.
    if (t > 6.0 && t < 55.5) {
        colour3(0.5 * b, 0.9 * b, b);
        glEnable(GL_BLEND);
        std::vector<float> points;
        // Only the three thick tips, 0 to 2, get sparks and clouds.
        for (int32_t k = 0; k < 3; ++k) {
            // The count is 200 b, so b = 0.5 gives 100 sparks per tip.
            for (int32_t j = 0; j < 200.0 * b; ++j) {
                // The seed depends only on j, so the j-th spark takes the same draws on each of
                // the three tips and on every frame.
                seedRandom(static_cast<uint32_t>(100000 + 20 * j));
                const double r1 = randomUnit();
                const double r2 = randomUnit();
                // Each spark travels 0 to 15 units along the tip at 1.5 to 3 units per second,
                // then wraps.
                const double f = (r1 + 1.0) * 0.1 * t + r2;
                const double a = 2.0 * kPi * randomUnit();
                const double rho = 6.0 * randomUnit();
                const Vector3 along =
                    scale(scene.tipDirections[k], static_cast<float>(15.0 * frac(f)));
                pushPoint(points,
                          add(add(scene.tipPositions[k], along), aroundTip(e1[k], e2[k], a, rho)));
            }
        }
        drawPoints(points);
    }
    itemEnded("tip sparks");

    if (t > 6.0) {
        const double attenuation = 0.00211;
        setPointAttenuation(&attenuation);
        // One seed for all thin-tip points keeps their layout fixed from frame to frame.
        seedRandom(1000);
        std::vector<float> points;
        std::vector<float> greys;
        for (int32_t k = kFirstThinTip; k <= kLastThinTip; ++k) {
            for (int32_t j = 0; j < 20; ++j) {
                const double r1 = randomUnit();
                const double r2 = randomUnit();
                const double f = 0.4 * (r1 + 1.0) * t + r2;
                // Grey peaks at 0.4 halfway along each trip from -2 to 4 units along the tip, and
                // fades to 0 at both ends.
                const float g = static_cast<float>(0.4 * clamp01(std::sin(kPi * frac(f))));
                const double a = 2.0 * kPi * randomUnit();
                const double rho = 2.0 * randomUnit();
                const Vector3 along =
                    scale(scene.tipDirections[k], static_cast<float>(6.0 * frac(f) - 2.0));
                pushPoint(points,
                          add(add(scene.tipPositions[k], along), aroundTip(e1[k], e2[k], a, rho)));
                greys.insert(greys.end(), {g, g, g});
            }
        }
        drawPoints(points, &greys);
    }
    itemEnded("thin-tip points");

    glEnable(GL_TEXTURE_2D);
    bindTexture(ctx, kWaterClouds);
    glEnable(GL_BLEND);
    colour3(0.06, 0.06, 0.06);
    glDisable(GL_FOG);
    for (int32_t k = 0; k < 3; ++k) {
        // A tip gets up to 6 clouds when b = 1.
        for (int32_t j = 0; j < 6.0 * b; ++j) {
            // These are the spark seeds again, so cloud j shares spark j's f, angle and radius and
            // sits at 10/15 of that spark's distance along the tip.
            seedRandom(static_cast<uint32_t>(100000 + 20 * j));
            const double r1 = randomUnit();
            const double r2 = randomUnit();
            const double f = (r1 + 1.0) * 0.1 * t + r2;
            // v is zero until s passes 1. For example, t = 31.5 gives s = 1.35 and q = 0.35, so
            // the clouds are still faint.
            const double v = q * clamp01(6.0 * std::sin(kPi * frac(f)));
            colour3(0.02 * v, 0.03 * v, 0.04 * v);
            const double a = 2.0 * kPi * randomUnit();
            const double rho = 6.0 * randomUnit();
            const Vector3 along = scale(scene.tipDirections[k], static_cast<float>(10.0 * frac(f)));
            const Vector3 centre =
                add(add(scene.tipPositions[k], along), aroundTip(e1[k], e2[k], a, rho));
            glPushMatrix();
            glTranslatef(centre.x, centre.y, centre.z);
            // The random angle is 0 to 360 and the billboard size is 9 by 9.
            const double angle = 360.0 * randomUnit();
            const double size = 9.0;
            drawCoveredBillboard(textureCoverage(ctx, kWaterClouds), &angle, &size, &size);
            glPopMatrix();
        }
    }
}

void drawWaterLightCones(WaterScene& scene, DemoContext&) {
    const double t = scene.localTime;
    // Cones appear after 15 s, and their glow ramps up over the next 2 s.
    if (!(t > 15.0)) {
        return;
    }
    disablePointSprites();
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_CULL_FACE);
    // Depth writes come back on only after 61 s.
    if (t > 61.0) {
        glDepthMask(GL_TRUE);
    }
    // The narrow end starts radius units behind the tip, with a ring of 0.2 radius. The radius
    // shrinks from 1.5 to 0.4 between 47 s and 49 s.
    const double radius = 1.5 - 1.1 * clamp01((t - 47.0) * 0.5);
    const double k = clamp01((t - 15.0) * 0.5);
    // Glow is at the narrow ring and black at the wide ring, so the additive cone fades out along
    // its length.
    const float glow[3] = {static_cast<float>(0.025 * k), static_cast<float>(0.045 * k),
                           static_cast<float>(0.06 * k)};
    const float black[3] = {0.0f, 0.0f, 0.0f};
    // Each strip has 35 vertex pairs, or 70 vertices.
    constexpr int32_t kStripVertices = 2 * (kConeSteps + 1);
    std::vector<float> xyz;
    std::vector<float> rgb;
    for (int32_t tip = kFirstThinTip; tip <= kLastThinTip; ++tip) {
        const Vector3& at = scene.tipPositions[tip];
        const Vector3& direction = scene.tipDirections[tip];
        Vector3 e1, e2;
        acrossTip(direction, e1, e2);
        const Vector3 narrow = subtract(at, scale(direction, static_cast<float>(radius)));
        const Vector3 wide = add(at, scale(direction, 11.0f));
        for (int32_t i = 0; i <= kConeSteps; ++i) {
            // i = kConeSteps lands on 2 pi, repeating the first pair so the strip closes around
            // the cone.
            const double theta = i * 2.0 * kPi / kConeSteps;
            pushPoint(xyz, add(narrow, aroundTip(e1, e2, theta, 0.2 * radius)));
            rgb.insert(rgb.end(), glow, glow + 3);
            pushPoint(xyz, add(wide, aroundTip(e1, e2, theta, 2.7)));
            rgb.insert(rgb.end(), black, black + 3);
        }
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, xyz.data());
    glColorPointer(3, GL_FLOAT, 0, rgb.data());
    // There are seven strips, for tips 3 to 9, each starting at strip * 70 in the shared arrays.
    for (int32_t strip = 0; strip <= kLastThinTip - kFirstThinTip; ++strip) {
        glDrawArrays(GL_QUAD_STRIP, strip * kStripVertices, kStripVertices);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // The colour array leaves no defined current colour, so black is set explicitly.
    glColor3f(0.0f, 0.0f, 0.0f);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

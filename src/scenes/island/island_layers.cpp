// The island's receiver callback, drawn into the offscreen buffer during the scene pass: the
// strips behind, the effect parameters, the island, fans, saws and water through their effects,
// then the fixed-function layers in their order (saw edges, sparks, glints, flashes, and the
// growth layers of island_layers_growth.cpp).
#include "scenes/island/island_layers.h"

#include "math/matrix4.h"
#include "math/random.h"
#include "render/camera.h"
#include "render/effects.h"
#include "render/passes.h"
#include "render/pipeline_savings.h"
#include "render/primitives.h"
#include "render/render_target.h"
#include "scenes/common/scene_helpers.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// If low > high, the result is high, because the min is applied last.
double clampTo(double x, double low, double high) {
    return std::min(std::max(x, low), high);
}

// Leaves the modelview matrix current, which the glLoadIdentity and gluLookAt calls of the later
// layers act on.
void loadIdentityTextureMatrix() {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

// gluLookAt multiplies onto the current matrix, so callers load the identity first, as drawGlints
// does.
void lookAt(const CameraRecord& c) {
    gluLookAt(c.eye.x, c.eye.y, c.eye.z, c.target.x, c.target.y, c.target.z, c.up.x, c.up.y,
              c.up.z);
}

// drawBillboard takes its arguments by pointer, so the parameters' addresses are passed; the push
// and pop keep its matrix changes out of the caller's view.
void billboardAtOrigin(double angle, double sx, double sy) {
    glPushMatrix();
    drawBillboard(&angle, &sx, &sy);
    glPopMatrix();
}

// Layer 2: the tilted up vector from 19 s, and the jittered view of the glints.
CameraRecord tiltCameraAndJitter(DemoContext& ctx, double t) {
    // The tilt goes into ctx.cameraUp itself, so later layers that read the scene camera see it;
    // the jitter below only changes a copy.
    if (t > 19.0) {
        ctx.cameraUp =
            add(ctx.cameraUp, islandVec(0.0, 0.3 * std::sin(-0.12 * t), 0.3 * std::cos(-0.12 * t)));
    }
    // The copy's eye moves by up to 0.5, its target by up to 2 and its up by up to 0.5; only
    // drawGlints uses it.
    CameraRecord jitter = sceneCamera(ctx);
    jitter.eye = add(jitter.eye, islandVec(0.5 * std::sin(0.5 * t), 0.5 * std::cos(0.4 * t),
                                           0.5 * std::cos(0.46 * t)));
    jitter.target = add(jitter.target, islandVec(2.0 * std::sin(0.3 * t), 2.0 * std::cos(0.3 * t),
                                                 2.0 * std::cos(0.8 * t)));
    jitter.up = add(jitter.up, islandVec(0.0, 0.5 * std::sin(0.26 * t), 0.5 * std::cos(0.24 * t)));
    return jitter;
}

// Layer 3: dark strip sprites drifting behind everything from 49 s.
void drawBackgroundStrips(IslandFrame& f) {
    DemoContext& ctx = f.ctx;
    const double t = f.t;
    // Rises from 0 at 49 s to 1.5 at 54 s, then falls from 56 s; at t = 57, 1.5 - 0.5 = 1.0, and
    // at 59 s it is 0.
    const double k = clampTo((t - 49.0) * 0.3, 0.0, 1.5) - clampTo((t - 56.0) * 0.5, 0.0, 1.5);
    disableProfiles(ctx);
    glLoadIdentity();
    // The view looks from the scene eye at the origin with world up, ignoring the scene target.
    gluLookAt(ctx.cameraEye.x, ctx.cameraEye.y, ctx.cameraEye.z, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    // With depth writes off, the strips cannot hide anything drawn after them.
    glDepthMask(GL_FALSE);
    bindTexture(ctx, kIslandStrips);
    // Reseeded every frame, so strip i gets the same r1 and r2 each frame: a fixed height and
    // angle while it slides left at 0.5 units per second.
    seedRandom(100);
    if (k > 0.01) {
        islandColour(0.132 * k, 0.024 * k, 0.08 * k);
        for (int32_t i = 0; i < 37; ++i) {
            const double r1 = randomUnit();
            const double r2 = randomUnit();
            glPushMatrix();
            // The strips are 3 units apart in x and lie between -1 and 1 in y; their angles fall
            // in [-40, 40).
            glTranslatef(narrow(3.0 * i - 0.5 * t), narrow(1.0 - 2.0 * r1), 0.0f);
            const double angle = 80.0 * r2 - 40.0;
            const double sx = 1.3, sy = 0.6;
            drawBillboard(&angle, &sx, &sy);
            glPopMatrix();
        }
    }
    glDepthMask(GL_TRUE);
    // Restores the profiles and the scene view that the effect-driven layers after this one draw
    // under.
    enableProfiles(ctx);
    glLoadIdentity();
    applyCamera(ctx);
    glDisable(GL_CULL_FACE);
}

// The name is looked up on every call before the three narrowed values are set.
void setThescale(DemoContext& ctx, int32_t slot, double x, double y, double z) {
    lookUpParameter(ctx, slot, kThescaleParameter, "thescale");
    setParameter3(ctx, slot, kThescaleParameter, narrow(x), narrow(y), narrow(z));
}

// Layer 4: the parameters of the island's effects.
void setEffectParameters(DemoContext& ctx, const IslandEffectParameters& p, double t) {
    // The early and lit programs get the same value, because drawIsland switches from one to the
    // other at 19 s.
    setNamedParameter1(ctx, kIslandEarlyProgram + 1, "intersection", -p.o);
    setNamedParameter1(ctx, kIslandLitProgram + 1, "intersection", -p.o);
    // alpha2 grows by 0.05 per second of scene time.
    setNamedParameter1(ctx, kIslandWaterProgram + 1, "alpha2", 0.05 * t);
    for (const int32_t slot : {kIslandLitProgram, kIslandEarlyProgram, kIslandFanProgram}) {
        // drawFans later overwrites the early program's thescale for the fans.
        setThescale(ctx, slot, 1.2 * t, p.c, p.t);
    }
}

// Only the offset and the flag are reset; the basis vectors keep their last values.
void resetObjectBasis(DemoContext& ctx) {
    ctx.objectOffset = Vector3(0.0f, 0.0f, 0.0f);
    ctx.useObjectBasis = false;
}

// Layer 5: the island under the caustics (the lines from 46 s), growing in from 12.5 s.
void drawIsland(IslandFrame& f) {
    DemoContext& ctx = f.ctx;
    const double t = f.t;
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    // Before 34 s the colour dims by b, which reaches its 0.2 cap near 23.67 s, giving (0.32, 0.8,
    // 1.04).
    if (t >= 34.0) {
        islandColour(0.26, 0.5, 0.44);
    } else {
        const double b = clampTo((t - 23.0) * 0.3, 0.0, 0.2);
        islandColour(0.4 * (1.0 - b), 1.0 - b, 1.3 * (1.0 - b));
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The alpha test discards fragments of alpha 0.01 or less, so they write no depth.
    glAlphaFunc(GL_GREATER, 0.01f);
    glEnable(GL_ALPHA_TEST);
    // The value is negative before about 13 s, 0.8 at 15 s and 1.0 from 42 s; at 60 s it is 1 -
    // 0.2 + 0.2 - 0.9 = 0.1.
    ctx.drawFraction = narrow(clamp01((t - 12.5) * 0.4) - 0.2 + 0.2 * clamp01((t - 40.0) * 0.5) -
                              clamp01((t - 57.0) * 0.3));
    // The texture switches from the caustic to the lines at 46 s, and the program from early to
    // lit at 19 s.
    drawShadowReceiver(ctx, kIslandMeshSlot, kIslandDepth,
                       t >= 46.0 ? kIslandLines : kIslandCaustic,
                       t < 19.0 ? kIslandEarlyProgram : kIslandLitProgram, sceneCamera(ctx),
                       ctx.lightCamera, ctx.meshAnimationTime);
    ctx.objectScale = Vector3(1.0f, 1.0f, 1.0f);
}

// The fan sits at p + k (q - p) and points towards q.
struct FanPlacement {
    Vector3 p, q;
    double k;
};

// Every k is negative, so each fan lies beyond p on the side away from q; for fan 0, at = (-0.89,
// -0.99, -4.7).
const FanPlacement kFans[4] = {
    {Vector3(-1.365f, -0.5133f, -3.8f), Vector3(-1.8925f, 0.0167f, -2.8f), -0.9},
    {Vector3(-0.4375f, 4.45667f, 3.0f), Vector3(-2.065f, 3.78f, 4.0f), -0.7},
    {Vector3(2.94f, 0.303333f, 5.0f), Vector3(2.8f, 1.47f, 5.0f), -1.1},
    {Vector3(0.385f, -1.61f, 4.0f), Vector3(0.1925f, -1.70333f, 4.8f), -1.2},
};

// The spin vector of fan i: it turns about a different axis for each fan.
Vector3 fanSpin(int32_t i, double t) {
    // All fans turn at 10 radians per second; fans 0 and 3 share the default axis.
    const double s = std::sin(-10.0 * t), c = std::cos(-10.0 * t);
    switch (i) {
    case 1:
        return islandVec(0.0, s, c);
    case 2:
        return islandVec(s, 0.0, c);
    default:
        return islandVec(s, c, 0.0);
    }
}

// The vector is taken by value, so the caller's copy keeps its state; state is set to 1 before
// normalize.
Vector3 unit(Vector3 v) {
    v.state = 1;
    normalize(v);
    return v;
}

// Layer 6: four fans spinning about their axes, flying together from 15 s.
void drawFans(IslandFrame& f, const IslandEffectParameters& p) {
    DemoContext& ctx = f.ctx;
    const double t = f.t;
    // The fans appear between 16 and 17 s and fade from 57 s until about 60.3 s.
    ctx.drawFraction = narrow(clamp01(t - 16.0) - clamp01((t - 57.0) * 0.3));
    glEnable(GL_CULL_FACE);
    // gather is 20 + p.c until 15 s and falls to p.c by 18.33 s; at t = 16.5 it is 11 + p.c.
    const double gather = 20.0 - 20.0 * clamp01((t - 15.0) * 0.3) + p.c;
    setThescale(ctx, kIslandEarlyProgram, 0.8 * t + 2.0, gather, p.t);
    glShadeModel(GL_FLAT);
    islandColour(1.0, 1.0, 1.0);
    // Before 19 s the cull face mode is left as it was, although culling is on.
    if (t >= 19.0) {
        glCullFace(GL_BACK);
    }
    for (int32_t i = 0; i < 4; ++i) {
        // From fan 2 on, the third thescale component is 1.0 instead of the light level p.t.
        if (i == 2) {
            setThescale(ctx, kIslandEarlyProgram, 0.8 * t + 2.0, gather, 1.0);
        }
        const FanPlacement& fan = kFans[i];
        // The steps depend on each other: Z must be perpendicular to both the spin and the axis
        // before Y is taken from Z and the axis.
        const Vector3 at = add(fan.p, scale(subtract(fan.q, fan.p), narrow(fan.k)));
        const Vector3 axis = unit(subtract(fan.q, at));
        ctx.objectOffset = at;
        ctx.objectBasisX = axis;
        ctx.objectBasisZ = unit(cross(fanSpin(i, t), axis));
        ctx.objectBasisY = unit(cross(ctx.objectBasisZ, axis));
        // Crossing again gives a right-handed frame with X = axis and Z = X × Y; since the axis
        // and Y are orthogonal unit vectors, the results need no normalising.
        ctx.objectBasisZ = cross(axis, ctx.objectBasisY);
        ctx.objectBasisY = cross(ctx.objectBasisZ, axis);
        ctx.useObjectBasis = true;
        drawShadowReceiver(ctx, kFanMeshSlot, kIslandDepth, kIslandCaustic,
                           t < 19.0 ? kIslandEarlyProgram : kIslandFanProgram, sceneCamera(ctx),
                           ctx.lightCamera, ctx.meshAnimationTime);
    }
    resetObjectBasis(ctx);
}

// The up vector is kept from the scene camera; only the eye and the target change.
CameraRecord cameraWithEye(const DemoContext& ctx, const Vector3& eye) {
    CameraRecord c = sceneCamera(ctx);
    c.eye = eye;
    c.target = Vector3(0.0f, 0.0f, 0.0f);
    return c;
}

// Layer 7: the four saws cutting through the island from 46 s, then the water quad.
void drawSawsAndWater(IslandFrame& f) {
    DemoContext& ctx = f.ctx;
    const double t = f.t;
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    // Before 46 s, m = 0 and y = -6. At t = 48, m = 2, y = 0.3 · 5.657 - 6 = -4.30 and d = 0.8, so
    // the odd saws sit at z = 3.50.
    const double m = std::max(0.0, t - 46.0);
    const double y = 0.3 * std::pow(m, 2.5) - 6.0;
    const double d = 0.4 * m;
    const Vector3 offsets[4] = {islandVec(0.0, -1.0, y), islandVec(0.0, 0.0, -y - d),
                                islandVec(0.0, 1.0, y), islandVec(0.0, 2.0, -y - d)};
    // The light's eye sweeps from y = -2.5 to 2.5 between 44 and 45 s.
    ctx.lightCamera = cameraWithEye(ctx, islandVec(0.0, 5.0 * clamp01(t - 44.0) - 2.5, 4.0));
    for (int32_t i = 0; i < 4; ++i) {
        ctx.objectOffset = offsets[i];
        ctx.objectBasisY = Vector3(0.0f, 1.0f, 0.0f);
        // Each saw spins about world y at 5 radians per second; Z = X × Y completes the frame.
        ctx.objectBasisX = islandVec(std::cos(5.0 * t), 0.0, std::sin(5.0 * t));
        ctx.objectBasisZ = cross(ctx.objectBasisX, ctx.objectBasisY);
        ctx.useObjectBasis = true;
        // Saw i grows in from 40.2 + 0.5 i s over one second, and all saws fade over the second
        // after kIslandWaterTime.
        ctx.drawFraction =
            narrow(clamp01(0.8 - 0.5 * i + (t - 41.0)) - clamp01(t - kIslandWaterTime));
        drawShadowReceiver(ctx, kSawMeshSlot, kIslandDepth, kIslandCaustic, kIslandSawProgram,
                           sceneCamera(ctx), ctx.lightCamera, ctx.meshAnimationTime);
    }
    resetObjectBasis(ctx);
    itemEnded("saws");

    if (t > 54.0) {
        // The water quad's basis maps its x to -z, y to -y and z to -x.
        ctx.objectOffset = Vector3(14.4f, -10.0f, -10.0f);
        ctx.objectBasisX = Vector3(0.0f, 0.0f, -1.0f);
        ctx.objectBasisY = Vector3(0.0f, -1.0f, 0.0f);
        ctx.objectBasisZ = Vector3(-1.0f, 0.0f, 0.0f);
        ctx.useObjectBasis = true;
        ctx.lightCamera = cameraWithEye(ctx, Vector3(8.4f, 4.0f, 2.0f));
        ctx.lightCamera.up = Vector3(0.0f, 1.0f, 0.0f);
        ctx.drawFraction = 1.0f;
        drawShadowReceiver(ctx, kQuadMeshSlot, kIslandDepth, kIslandRipple, kIslandWaterProgram,
                           sceneCamera(ctx), ctx.lightCamera, ctx.meshAnimationTime);
        resetObjectBasis(ctx);
    }

    // This sets up the additive, depth-write-free fixed-function state that the saw edges, sparks
    // and glints draw in.
    resetFixedState();
    disableProfiles(ctx);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_LIGHTING);
    glDepthMask(GL_FALSE);
    islandColour(1.0, 1.0, 1.0);
    glDisable(GL_CULL_FACE);
}

// Layer 8: streaks along the saws' face edges, walked round the rim in face order, flying in
// from the centre from 39 s.
void drawSawEdges(IslandFrame& f) {
    DemoContext& ctx = f.ctx;
    const double t = f.t;
    // These equal the saws' offsets before 46 s, when y = -6 and d = 0.
    const Vector3 places[4] = {Vector3(0.0f, -1.0f, -6.0f), Vector3(0.0f, 0.0f, 6.0f),
                               Vector3(0.0f, 1.0f, -6.0f), Vector3(0.0f, 2.0f, 6.0f)};
    BeamQuad beam;
    // Vertices go into the glBegin(GL_QUADS) that the loop opens, not into a batch of the beam's
    // own.
    beam.ownBatch = false;
    beam.eye = ctx.cameraEye;
    beam.halfWidth = 0.011;
    const int32_t n = meshFaceCount(ctx, kSawMeshSlot, 0);
    for (int32_t i = 0; i < 4; ++i) {
        // Each saw runs 0.5 s behind the previous one.
        const double c = -0.5 * i;
        const double e1 = t - 39.0 + c;
        // Faces from n·s up to n·a are drawn: a opens the range from 39 s and s closes it from 43
        // s (for saw 0).
        const double a = clamp01(e1);
        const double s = clamp01(t - 43.0 + c);
        // o is positive only while e1 is in (0, 4), so saw 0's streaks show from 39 to 43 s and
        // peak at 41 s.
        const double o = clamp01(std::sin(e1 * kPi / 4.0));
        Matrix4 world;
        objectWorldMatrix(ctx, kSawMeshSlot, 0, t, world);
        // r is drawn before the skip, so each saw takes one number whatever o is; the roll shake
        // of up to ±8 shrinks to 0 as o reaches 1.
        const double r = randomUnit();
        Matrix4 turn;
        turn.fromEulerAngles(0.0, -5.0 * t, 4.0 * (4.0 * r - 2.0) * (1.0 - o));
        if (!(o > 0.0)) {
            continue; // every streak of this saw is black and collapsed to the origin
        }
        glBegin(GL_QUADS);
        for (int32_t k = static_cast<int32_t>(n * s); k < n * a; ++k) {
            // A larger face index k reaches its peak sooner; e is held at 1 while the sine's
            // argument lies in about [0.364π, 0.636π].
            const double e =
                clamp01(1.1 * std::sin(kPi * clamp01(((t - 40.0 + c) * 0.5 + 0.005 * k) * 0.5))) *
                o;
            if (!(e > 0.0)) {
                continue;
            }
            Vector3 v[3];
            meshWorldTriangle(ctx, kSawMeshSlot, 0, k, world, v[0], v[1], v[2]);
            for (Vector3& corner : v) {
                // The scale is applied after the move to places[i], so a small e pulls the streaks
                // towards the world origin, not the saw's centre.
                corner = scale(add(rotateVector(turn, corner), places[i]), narrow(e));
            }
            // At e = 0.5 the colour is (0.075, 0.2, 0.5).
            islandColour(0.3 * e * e, 0.8 * e * e, e);
            // Each face draws two streaks, along v0–v1 and v1–v2.
            beam.a = v[0];
            beam.b = v[1];
            drawBeamQuad(beam);
            beam.a = v[1];
            beam.b = v[2];
            drawBeamQuad(beam);
        }
        glEnd();
    }
}

// Layer 9: sparks thrown while the saws cut (45 to 51.81 s), as streaks from 46 to 48.8 s.
void spawnAndStreakSparks(IslandFrame& f) {
    IslandScene& scene = f.scene;
    const double t = f.t;
    // Each frame time gives its own sequence; at t = 50 the seed is 5,001,000.
    seedRandom(seedFromValue(100000.0 * t + 1000.0));
    if (t > 45.0 && t < kIslandWaterTime) {
        // The pair's first spawn gets an index of at most 1000 and its second one of at most 1001.
        scene.sparkIndex = std::min(scene.sparkIndex, 1000);
        // With sceneStep = 0.02 this runs for n = 0 and 1, spawning four sparks into each list.
        for (int32_t n = 0; n < 100.0 * f.ctx.sceneStep; ++n) {
            for (int32_t twice = 0; twice < 2; ++twice) {
                scene.sparkIndex += 1;
                if (twice == 0) {
                    scene.sparkIndex = std::min(scene.sparkIndex, 1000);
                }
                spawnSparkA(scene.sparksA, scene.sparkIndex, t);
                spawnSparkB(scene.sparksB, scene.sparkIndex, t);
            }
        }
    }
    if (t > 46.0 && t < 48.8) {
        glBegin(GL_QUADS);
        drawSparkStreaks(scene.sparksA, f.step, f.ctx.cameraEye);
        drawSparkStreaks(scene.sparksB, f.step, f.ctx.cameraEye);
        glEnd();
    }
}

// The random values of one glint: a column position and a rising phase.
struct GlintDraw {
    // r1 sets the rising speed, r2 the phase, r3 the z and r4 the x.
    double r1, r2, r3, r4;
};

// The fixed order of the draws, after seedRandom(100), decides which values each glint gets.
GlintDraw drawGlint() {
    GlintDraw g;
    g.r1 = randomUnit();
    g.r2 = randomUnit();
    g.r3 = randomUnit();
    g.r4 = randomUnit();
    return g;
}

// x and z lie in [-9, 9]; y = 18 frac(q) - 9, so a glint rises and wraps back to the bottom when q
// passes an integer.
Vector3 glintBase(const GlintDraw& g, double q) {
    return islandVec(3.0 * (6.0 * g.r4 - 3.0), 3.0 * (6.0 * frac(q) - 3.0),
                     3.0 * (6.0 * g.r3 - 3.0));
}

// Layer 10: rising glints under the jittered view, and a few long faint beams.
void drawGlints(IslandFrame& f, const CameraRecord& jitter) {
    DemoContext& ctx = f.ctx;
    const double t = f.t;
    glLoadIdentity();
    lookAt(jitter);
    bindTexture(ctx, kIslandBlob);
    glEnable(GL_TEXTURE_2D);
    // Drawn in the same order after the same seed, glint i keeps its column every frame.
    seedRandom(100);
    BeamQuad beam;
    beam.ownBatch = false;
    beam.eye = ctx.cameraEye;
    if (t < 59.5) {
        beam.halfWidth = 0.06;
        glBegin(GL_QUADS);
        // Glint i fades in from 3 + 0.001 i s and out from 57 + 0.001 i s; it rises at between
        // 2.25 and 4.95 units per second.
        for (int32_t i = 0; i < 800; ++i) {
            // The draws happen before the fade test, so hidden glints still advance the sequence.
            const GlintDraw g = drawGlint();
            const double q = (0.3 * g.r1 + 0.25) * 0.5 * t + g.r2;
            const double fade =
                clamp01((t - 3.0 - 0.001 * i) * 0.3) - clamp01((t - 57.0 - 0.001 * i) * 0.3);
            if (fade > 0.01) {
                islandColour(0.2 * fade, 0.6 * fade, 0.7 * fade);
                beam.a = glintBase(g, q);
                beam.b = add(beam.a, Vector3(0.0f, 0.8f, 0.0f));
                drawBeamQuad(beam);
            }
        }
        glEnd();
    }
    glDisable(GL_TEXTURE_2D);
    if (t < 59.5) {
        beam.halfWidth = 0.04;
        glBegin(GL_QUADS);
        // The 30 beams continue the sequence after the 800 glints; q changes at a 0.0015 scale, so
        // they barely move, reaching from 12 units below the base to 0.8 above.
        for (int32_t i = 0; i < 30; ++i) {
            const GlintDraw g = drawGlint();
            const double q = (0.3 * g.r1 + 0.25) * 0.0015 * t + g.r2;
            const double fade =
                clamp01((t - 4.0 - 0.001 * i) * 0.3) - clamp01((t - 57.0 - 0.001 * i) * 0.3);
            const Vector3 base = glintBase(g, q);
            if (fade > 0.01) {
                islandColour(0.04 * fade, 0.09 * fade, 0.12 * fade);
                beam.a = subtract(base, Vector3(0.0f, 12.0f, 0.0f));
                beam.b = add(base, Vector3(0.0f, 0.8f, 0.0f));
                drawBeamQuad(beam);
            }
        }
        glEnd();
    }
}

// Layer 11: the soft flashes at the island's centre; then the state the growth layers draw in.
void drawFlashes(IslandFrame& f) {
    DemoContext& ctx = f.ctx;
    const double t = f.t;
    glLoadIdentity();
    applyCamera(ctx);
    glEnable(GL_TEXTURE_2D);
    // g rises from 7 to 17 s and loses up to 0.5 between 19 and 20.67 s, so g = 0.5 at 21 s.
    const double g = clamp01((t - 7.0) * 0.1) - clampTo((t - 19.0) * 0.3, 0.0, 0.5);
    if (g > 0.001) {
        if (t >= 34.0) {
            // fall is 0.7 at 34 s and 0.35 at 35 s.
            const double fall = 0.7 / (std::max(0.0, t - 34.0) + 1.0);
            islandColour(0.5 * g, g * (fall + 0.7), g * (fall + 0.2));
        } else {
            islandColour(0.1 * g, 0.2 * g, 0.2 * g);
        }
        billboardAtOrigin(0.0, 8.5, 8.5);
    }
    // The second flash shows only between 30 and 34 s; at 33.5 s its blue is 0.64 - 0.15 = 0.49.
    const double h = 0.8 * clamp01((t - 30.0) * 0.4);
    if (h > 0.001 && t < 34.0) {
        islandColour(0.3 * h, h, 0.8 * h - clamp01((t - 33.0) * 0.3));
        billboardAtOrigin(0.0, 6.5, 6.5);
    }
    // These fog settings take effect only where GL_FOG is enabled.
    glFogi(GL_FOG_MODE, GL_EXP2);
    glFogf(GL_FOG_DENSITY, 0.06f);
    const float fogColour[4] = {0.26f, 0.16f, 0.16f, 1.0f};
    glFogfv(GL_FOG_COLOR, fogColour);
    glDisable(GL_FOG);
    bindTexture(ctx, kIslandStripsV);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_TEXTURE_2D);
}

} // namespace

// Before 19 s, o ramps up from 13 s and reaches 1.74 at 19 s.
IslandEffectParameters islandEffectParameters(double t) {
    IslandEffectParameters p;
    double o = t < 19.0 ? clampTo((t - 13.0) * 0.29, 0.0, 6.0)
                        : -0.55 * easePulse(clamp01((t - 9.0) * 0.05), 2.0);
    // w is 0 before 34 s; afterwards it oscillates with a period of 1.25 s and an amplitude of
    // 0.033.
    const double w = 0.033 * std::sin(8.0 * kPi * 0.2 * std::max(0.0, t - 34.0));
    o -= w;
    // From 42 s, o rises from -0.56 to 0 at 47 s; from 46 s that is replaced by 0, falling from
    // 46.9 s at 0.54 per second to -0.95.
    if (t > 42.0) {
        o = 0.56 * clamp01((t - 42.0) * 0.2) - 0.56;
    }
    if (t > 46.0) {
        o = -clampTo((t - 46.9) * 0.54, 0.0, 0.95);
    }
    p.o = o;

    // After 34 s the wobble follows w at six times its size; from 25 s it grows to an amplitude of
    // 0.099 at 28.33 s.
    const double wobble =
        t > 34.0 ? -6.0 * w : clamp01((t - 25.0) * 0.3) * 0.099 * std::sin(1.5 * kPi * t);
    // Between 40 and 40.2 s the wobble drops to 0.8 of its size, and it is 0 past
    // kIslandWaterTime.
    p.c = t > kIslandWaterTime ? 0.0 : wobble * (1.0 - clampTo(t - 40.0, 0.0, 0.2));

    // The light is 3.5 before 19 s, 0 from 19 to 25 s, then rises to 3 at 31 s; it is 4 after 46
    // s.
    double light = clampTo((t - 25.0) * 0.5, 0.0, 3.0);
    if (t < 19.0) {
        light = 3.5;
    }
    if (t > 46.0) {
        light = 4.0;
    }
    seedRandom(seedFromValue(100.0 * t));
    const double h = clamp01((t - 54.0) * 0.7);
    if (h > 0.001) {
        // The light stutters as the island dies.
        const double r1 = randomUnit();
        // The && means a second number is drawn only when r1 < 0.99; at h = 1 the light goes up
        // only when that draw exceeds 0.8.
        const bool brighter = r1 < 0.99 && randomUnit() > h - 0.2;
        light += brighter ? 4.0 * h : -4.0 * h;
    }
    // The generator then leaves in the same state each frame, whether or not the stutter drew
    // numbers.
    seedRandom(1000);
    p.t = light;
    return p;
}

void drawIslandLayers(DemoContext& ctx) {
    IslandScene* scene = activeIslandScene;
    if (scene == nullptr) {
        return;
    }
    // The frame is built from the scene's local time and the context's step.
    IslandFrame f{ctx, *scene, scene->localTime, ctx.sceneStep};
    // The pass's own clear and set-up end here, apart from the first layer.
    itemEnded("pass clear");
    // This returns before the push, so no pop is needed.
    if (f.t < 0.15) {
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    glPushMatrix();
    glLoadIdentity();
    loadIdentityTextureMatrix();

    // This runs before the strips and the island, which read the tilted ctx.cameraUp; the jitter
    // is kept for drawGlints.
    const CameraRecord jitter = tiltCameraAndJitter(ctx, f.t);
    drawBackgroundStrips(f);
    itemEnded("strips");
    // These parameters must be computed before drawFans, which reads p.c and p.t; the call also
    // reseeds the generator.
    const IslandEffectParameters parameters = islandEffectParameters(f.t);
    setEffectParameters(ctx, parameters, f.t);
    drawIsland(f);
    itemEnded("island");
    drawFans(f, parameters);
    itemEnded("fans");
    drawSawsAndWater(f);
    itemEnded("water quad");
    drawSawEdges(f);
    itemEnded("saw edges");
    spawnAndStreakSparks(f);
    itemEnded("sparks");
    drawGlints(f, jitter);
    itemEnded("glints");
    drawFlashes(f);
    itemEnded("flashes");
    drawIslandPaths(f);
    itemEnded("paths");
    drawIslandSpirals(f);
    itemEnded("spirals");
    drawIslandFlowers(f);
    itemEnded("flowers");
    drawAnchorGlints(f);
    itemEnded("anchor glints");
    drawIslandPoints(f);
    itemEnded("points");
    drawAnchorVines(f);
    itemEnded("vines");
    drawIslandOverlay(f);
    itemEnded("overlay");

    // Layer 19: the state the pass expects back.
    glDepthMask(GL_TRUE);
    bindTexture(ctx, kIslandBlob);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    islandColour(0.1, 0.2, 0.2);
    enableProfiles(ctx);
    glDisable(GL_CULL_FACE);
    // This pop balances the push made after the early return.
    glPopMatrix();
}

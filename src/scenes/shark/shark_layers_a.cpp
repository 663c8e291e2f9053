// The shark scene's first layer routine, in the order it draws: the two captures into texture
// 798, then the main clear and the world the viewer sees (seconds 0.08 to 100).
#include "scenes/shark/shark_layers_a.h"

#include "assets/textures.h"
#include "framework/demo_context.h"
#include "math/constants.h"
#include "math/matrix4.h"
#include "math/random.h"
#include "math/spline.h"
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
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kSkyBoxSlot = 480;
constexpr int32_t kBirdSlot = 350;
constexpr int32_t kAlphaParameter = 3; // parameter slot of "alpha" on the shark programs

// Where the seeded row puts the aquarium (box 18) once it has settled: the fixed light looks
// down on it and the bubbles of its capture rise inside it.
const Vector3 kAquariumRest(7.39f, -2.16f, -4.33f);

Vector3 plus(const Vector3& a, const Vector3& b) {
    return Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}

Vector3 minus(const Vector3& a, const Vector3& b) {
    return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}

Vector3 times(const Vector3& a, double s) {
    const float f = static_cast<float>(s);
    return Vector3(a.x * f, a.y * f, a.z * f);
}

// unit, but left marked valid (state 1) rather than unit length: a later normalize of the result
// divides by its length once more, as the aquarium path's frames always have.
Vector3 unitMarkedValid(Vector3 v) {
    v = unit(v);
    v.state = 1;
    return v;
}

CameraRecord record(const Vector3& eye, const Vector3& target, const Vector3& up) {
    return CameraRecord{eye, target, up};
}

CameraRecord blendRecords(const CameraRecord& from, const CameraRecord& to, double weight) {
    const Vector3 a[3] = {from.eye, from.target, from.up};
    const Vector3 b[3] = {to.eye, to.target, to.up};
    Vector3 out[3];
    lerpTriangle(out, weight, a, b);
    return CameraRecord{out[0], out[1], out[2]};
}

// The light of most receivers: an orbit round the origin.
CameraRecord orbitLight(double t) {
    return record(vec(12.0 * std::sin(0.83 * t), 9.0 * std::sin(0.8 * t), 18.0 * std::cos(0.8 * t)),
                  vec(0, 0, 0), vec(0, 1, 0));
}

// The aquarium's light: its own orbit, shrinking from 52 s, settling from 48 s on a fixed light
// above and in front of the aquarium.
CameraRecord aquariumLight(double t) {
    const double shrink = 1.0 - 0.3 * clamp01(0.3 * (t - 52.0));
    const CameraRecord orbit =
        record(times(vec(12.0 * std::sin(0.57 * t),
                         9.0 * std::sin(0.5 * t) + std::min(13.0, std::max(0.0, 1.6 * (t - 49.0))),
                         18.0 * std::cos(0.5 * t)),
                     shrink),
               vec(0, 0, 0), vec(0, 1, 0));
    const CameraRecord fixed =
        record(plus(kAquariumRest, vec(0.6, 6.0, 3.0)), kAquariumRest, vec(0, 1, 0));
    return blendRecords(orbit, fixed, clamp01(0.32 * (t - 48.0)));
}

// ---- the aquarium's sharks ------------------------------------------------------------------

// Shark j's path: 20 points on a spiral out from the aquarium (radius 0.16 to 2.06, turning
// one way for shark 0 and the other for shark 1), every fifth point nudged, resampled evenly.
Spline sharkPath(const SharkScene& scene, int32_t j) {
    Spline path;
    path.closed = false;
    const double turn = (4.0 * (j % 2) - 2.0) * kPi / 20.0;
    for (int32_t k = 0; k < 20; ++k) {
        const double radius = 0.1 * k + 0.16;
        const double angle = k * turn;
        Vector3 p = vec(radius * std::cos(angle), 0.0, radius * std::sin(angle));
        if (k % 5 == 0) {
            const Vector3& nudge = scene.scatterVectors[20 * j + k];
            p = plus(p, vec(0.013 * nudge.x, 0.0, 0.013 * nudge.z));
        }
        path.append(p);
    }
    path.resample(40, 4);
    return path;
}

// How far along its 40 resampled points a shark has swum: from 49 s at its own slow pace, so
// that both circle out of the aquarium and stay within about a unit of it, in front of the
// camera that swings round it, until they vanish (shark 0 at 71 s, shark 1 at 74 s).
double sharkProgress(int32_t j, double t) {
    const double pace = j == 0 ? 0.45 : 0.4;
    return std::min(38.5, pace * std::max(0.0, t - 49.0));
}

bool sharkVisible(int32_t j, double t) {
    return t <= (j == 0 ? 71.0 : 74.0);
}

struct PathFrame {
    Vector3 position; // relative to the aquarium
    Vector3 forward;
    Vector3 up;
    Vector3 side; // up x forward: the model's x when its nose is +z and its back +y
};

PathFrame pathFrame(const Spline& path, double u) {
    PathFrame f;
    f.position = path.point(u);
    f.forward = unitMarkedValid(minus(path.point(u + 0.5), path.point(u - 0.5)));
    Vector3 up(0.0f, 1.0f, 0.0f);
    Vector3 side;
    orthonormalize(f.forward, up, side);
    f.up = up;
    f.side = cross(up, f.forward);
    return f;
}

// A horizontal ribbon of the given half-width along the path from parameter `from` to `to`.
void addPathRibbon(VertexBatch& batch, const Spline& path, const Vector3& origin, double from,
                   double to, double halfWidth, float grey) {
    const int32_t steps = std::max(1, static_cast<int32_t>((to - from) * 6.0));
    for (int32_t k = 0; k <= steps; ++k) {
        const double u = from + (to - from) * k / steps;
        const PathFrame f = pathFrame(path, u);
        const Vector3 centre = plus(origin, f.position);
        batch.add(plus(centre, times(f.side, halfWidth)), 0, 0, grey, grey, grey, 1);
        batch.add(minus(centre, times(f.side, halfWidth)), 1, 0, grey, grey, grey, 1);
    }
}

void drawSharkSchool(SharkScene& scene, DemoContext& ctx, const CameraRecord& light, double t) {
    const CameraRecord camera = sceneCamera(ctx);
    for (int32_t j = 0; j < 2; ++j) {
        const Spline path = sharkPath(scene, j);
        const double u = sharkProgress(j, t);
        if (sharkVisible(j, t)) {
            const PathFrame f = pathFrame(path, u);
            ctx.objectOffset = plus(scene.floatOffset, f.position);
            ctx.objectBasisX = f.side;
            ctx.objectBasisY = f.up;
            ctx.objectBasisZ = f.forward;
            ctx.useObjectBasis = true;
            drawShadowReceiver(ctx, kSharkSwimmerMesh, scene.slot(kSharkHoles),
                               scene.slot(kSharkHoles), scene.slot(kSharkMiddle2Program), camera,
                               light, ctx.meshAnimationTime);
            ctx.useObjectBasis = false;
        }
        if (t < 64.0 && u > 0.0) {
            // A dark trail over the last stretch behind the shark.
            disableProfiles(ctx);
            resetFixedState();
            glEnable(GL_BLEND);
            glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
            VertexBatch trail;
            addPathRibbon(trail, path, scene.floatOffset, std::max(0.0, u - 2.5), u, 0.03, 0.1f);
            trail.draw(GL_QUAD_STRIP);
            glDisable(GL_BLEND);
        }
    }
}

void drawSharkWakes(SharkScene& scene, DemoContext& ctx, const CameraRecord& light, double t) {
    (void)light;
    disableProfiles(ctx);
    resetFixedState();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDepthMask(GL_FALSE);
    for (int32_t j = 0; j < 2; ++j) {
        const Spline path = sharkPath(scene, j);
        const double u = sharkProgress(j, t);
        // The wake glows in behind each shark and dies a second after it is gone.
        const double gone = j == 0 ? 71.0 : 74.0;
        const double strength = clamp01(t - 49.0 - j) * (1.0 - clamp01(t - gone));
        if (strength <= 0.0 || u <= 0.0) {
            continue;
        }
        // Two strips from a bright centre line out to black edges, widening behind the shark.
        const double from = std::max(0.0, u - 4.0);
        const int32_t steps = std::max(1, static_cast<int32_t>((u - from) * 6.0));
        for (const double side : {1.0, -1.0}) {
            VertexBatch wake;
            for (int32_t k = 0; k <= steps; ++k) {
                const double s = from + (u - from) * k / steps;
                const double behind = (u - s) / 4.0; // 0 at the shark, 1 at the wake's end
                const PathFrame f = pathFrame(path, s);
                const Vector3 centre = plus(plus(scene.floatOffset, f.position), vec(0, -0.02, 0));
                const double width = 0.03 + 0.22 * behind;
                const float c = static_cast<float>(strength * (1.0 - behind) * (1.0 - behind));
                wake.add(centre, 0, 0, 0.12f * c, 0.4f * c, 0.45f * c, 1);
                wake.add(plus(centre, times(f.side, side * width)), 1, 0, 0, 0, 0, 1);
            }
            wake.draw(GL_QUAD_STRIP);
        }
    }
    // Fins standing on the path frame, darkening what lies behind them.
    bindTexture(ctx, scene.slot(kSharkFin));
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    VertexBatch fins;
    for (int32_t j = 0; j < 2; ++j) {
        const double appear = clamp01(t - 49.0 - j);
        if (appear <= 0.0 || !sharkVisible(j, t)) {
            continue;
        }
        const Spline path = sharkPath(scene, j);
        const PathFrame f = pathFrame(path, sharkProgress(j, t));
        const Vector3 base = plus(plus(scene.floatOffset, f.position), times(f.up, 0.05));
        const Vector3 along = times(f.forward, 0.09);
        const Vector3 height = times(f.up, 0.14);
        const float g = static_cast<float>(appear);
        fins.add(minus(base, along), 0, 0, g, g, g, 1);
        fins.add(plus(base, along), 1, 0, g, g, g, 1);
        fins.add(plus(plus(base, along), height), 1, 1, g, g, g, 1);
        fins.add(plus(minus(base, along), height), 0, 1, g, g, g, 1);
    }
    fins.draw(GL_QUADS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}

// ---- captures ---------------------------------------------------------------------------------

// The aquarium picture (59.5 < t < 77): the sharks on their paths and a shark turning in the
// water, with bubbles, over deep teal; copied into texture 798.
void captureAquarium(SharkScene& scene, DemoContext& ctx, const CameraRecord& light, double t) {
    glClearColor(0.0f, 0.1f, 0.14f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | depthClearBits());
    glPushMatrix();
    glLoadIdentity();
    applyCamera(ctx);
    enableProfiles(ctx);
    drawSharkSchool(scene, ctx, light, t);
    seedRandom(seedFromValue(t * 1000000.0));
    const double y = -0.1 - 0.8 * (0.1 * std::sin(t) + 1.0 - ease(0.2 * (t - 63.0), 1.0)) -
                     0.1 * std::max(0.0, t - 72.0);
    ctx.objectOffset = vec(0.0, y, 0.0);
    ctx.objectScale = Vector3(1.4f, 0.8f, 1.4f);
    ctx.onlyObject = 1;
    ctx.objectAxis = Vector3(0.0f, 1.0f, 0.4f);
    ctx.objectAngle = 26.0 * t;
    const int32_t sharkProgram = scene.slot(kSharkSharkProgram);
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
        const double f = frac((0.9 * r + 0.3) * 0.2 * t + v.y);
        const double c = clamp01(4.0 * std::sin(kPi * f));
        if (c <= 0.0) {
            continue;
        }
        const Vector3 p = plus(times(vec(v.x, 2.0 - 2.0 * f, v.z), 0.34), offset);
        const float rgba[4] = {static_cast<float>(0.4 * c), static_cast<float>(0.8 * c),
                               static_cast<float>(c), 1.0f};
        addBillboard(bubbles, view, p, 0.0, 0.0035, 0.0075, rgba);
    }
    bubbles.drawInEyeSpace(GL_QUADS);
    glEnable(GL_CULL_FACE);
    copyFramebufferToTexture(textureNameOf(ctx, scene.slot(kSharkCapture)), 800, 600);
    glPopMatrix();
}

// The quad of a spark: a square in its x-z plane, turned and moved into place.
void addSpark(VertexBatch& batch, const Vector3& centre, double degrees, const Vector3& axis,
              float r, float g, float b) {
    const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners) {
        const Vector3 local = vec(0.3 * c[0], 0.0, 0.3 * c[1]);
        batch.add(plus(centre, rotatedAboutAxis(local, degrees, axis)), 0, 0, r, g, b, 1);
    }
}

// The intro picture (2 to 23.6 s): the wire curl grows in, filmed by an orbiting camera, with
// sparks, dust, the previous captures' glow and a darkening border; copied into texture 798.
void captureIntro(SharkScene& scene, DemoContext& ctx, double t) {
    const double f = clamp01(0.5 * (t - 2.0)) - clamp01(1.5 * (t - 22.9));
    const double a = -0.219 * t;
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
    ctx.objectAngle = 0.0;
    ctx.objectOffset = Vector3(0.0f, 0.0f, 0.0f);
    ctx.drawFraction = 1.0f;
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    resetFixedState();
    disableProfiles(ctx);
    loadIdentityTextureMatrix();
    if (!drawn) {
        return; // nothing of the intro would be copied
    }
    seedRandom(seedFromValue(t * 10000000.0));
    glPushMatrix();
    drawGrainScaled(0.5, 1.0, ctx);
    glLoadIdentity();
    lookAtRecord(orbit);

    // Sparks: small squares tumbling in a cloud round the curl.
    seedRandom(500);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    const int32_t count = static_cast<int32_t>(420.0 * f);
    VertexBatch sparks;
    for (int32_t k = 0; k < count; ++k) {
        Vector3 v;
        randomVector(v);
        const double r1 = randomUnit();
        const double r2 = randomUnit();
        const double p = frac(r1 + (2.0 * r2 + 1.0) * t * 0.03);
        const double c = clamp01(4.0 * std::sin(kPi * p));
        const double r3 = randomUnit();
        const double r4 = randomUnit();
        Vector3 axis;
        randomVector(axis);
        if (c <= 0.0) {
            continue;
        }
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
    glDisable(GL_DEPTH_TEST);
    const ViewMatrix view = ViewMatrix::current();
    VertexBatch dust;
    for (int32_t k = 0; k < count; ++k) {
        Vector3 v;
        randomVector(v);
        const double r1 = randomUnit();
        const double r2 = randomUnit();
        const double p = frac(r1 + (2.0 * r2 + 1.0) * t * 0.03);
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
    glBlendFunc(GL_ZERO, GL_SRC_COLOR);
    colour3(1.0, 1.0, 1.0);
    drawScreenCopyBillboard(0, &angle, &borderSize, &borderSize);
    glPopMatrix();
    glPopMatrix();
    copyFramebufferToTexture(textureNameOf(ctx, scene.slot(kSharkCapture)), 800, 600);
}

// ---- the world --------------------------------------------------------------------------------

void clearForTheWorld(double t) {
    const double c20 = clamp01(0.2 * (t - 20.0));
    const double c66 = clamp01(0.1 * (t - 66.0));
    const double k = 1.0 - clamp01(0.4 * (t - 77.0));
    glClearColor(static_cast<float>((0.05 * c20 - 0.05 * c66) * k),
                 static_cast<float>(0.04 * c66 * k), static_cast<float>(0.09 * c66 * k), 0.0f);
    // Between 1.1 and 3 s the intro's depth stays.
    glClear(t > 1.1 && t < 3.0 ? GL_COLOR_BUFFER_BIT : GL_COLOR_BUFFER_BIT | depthClearBits());
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

// Twenty boxes rise from 30 units below into view one after another (from -4 to 14 s) and sink
// away after 19 s, each turning about its own axis.
void drawTumblingBoxes(SharkScene& scene, DemoContext& ctx, const CameraRecord& light, double t) {
    seedRandom(9400);
    const CameraRecord camera = sceneCamera(ctx);
    for (int32_t k = 0; k < 20; ++k) {
        const double x = clamp01(0.07 * (t + 4.0 - 0.2 * k)) - clamp01(0.17 * (t - 19.0 - 0.1 * k));
        const double w = 1.0 - ease(x, 4.0);
        Vector3 v;
        randomVector(v);
        randomVector(v);
        ctx.objectOffset =
            plus(vec(12.0, 2.0 * std::sin(0.7 * t + 0.2 * k) - 30.0 * w, -3.0), times(v, 16.0));
        randomUnit();
        randomUnit();
        const double r1 = randomUnit();
        const double r2 = randomUnit();
        const double r3 = randomUnit();
        ctx.objectScale = vec(2.0 * r3, 2.0 * r2, 2.0 * r1);
        ctx.objectAxis = vec(randomUnit() - 0.5, 1.0, 0.0);
        ctx.objectAngle = randomUnit() * 30.1 * t;
        if (w < 0.7) {
            drawShadowReceiver(ctx, kSharkMiddleMesh, scene.slot(kSharkDepth),
                               kSharkEmptyTextureSlot, scene.slot(kSharkMiddleProgram), camera,
                               light, ctx.meshAnimationTime);
        }
    }
    ctx.objectScale = Vector3(1.0f, 1.0f, 1.0f);
    ctx.objectOffset = Vector3(0.0f, 0.0f, 0.0f);
    ctx.drawFraction = 1.0f;
}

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
    glRotatef(static_cast<GLfloat>(5.0 * t), 1.0f, 0.0f, 0.0f);
    const double size = 45.0;
    drawSkyBox(static_cast<int32_t>(textureNameOf(ctx, kSkyBoxSlot)), &size);
    glPopMatrix();
    glEnable(GL_CULL_FACE);
}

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

// Pale violet clouds that rise and drift towards -z from 26 s and fade after 80.5 s.
void drawClouds(SharkScene& scene, DemoContext& ctx, double t) {
    if (t <= 21.0) {
        return;
    }
    bindTexture(ctx, scene.slot(kSharkCloudSprite));
    const double v = clamp01(0.2 * (t - 26.0)) - clamp01(0.4 * (t - 80.5));
    const ViewMatrix view = ViewMatrix::current();
    VertexBatch clouds;
    for (int32_t k = 0; k < 43; ++k) {
        const double rise = std::max(0.0, t - 24.0 - 0.03 * k) * 0.2;
        const double drift = (t - 26.0) * (randomUnit() + 1.0) * 0.1;
        const double size = 1.2 + 0.3 * randomUnit();
        const double x = 8.0 * randomUnit() - 2.0;
        const double y = 4.0 * randomUnit() - 4.5 + rise;
        const double z = 14.0 * randomUnit() - 7.0 - drift;
        const int32_t quarter = randomInt() % 4;
        if (v <= 0.01) {
            continue;
        }
        const float rgba[4] = {0.28f, 0.26f, 0.42f, static_cast<float>(0.7 * v)};
        const float s0 = static_cast<float>(quarter % 2) * 0.5f;
        const float t0 = static_cast<float>(quarter / 2) * 0.5f;
        addBillboard(clouds, view, vec(x, y, z), 0.0, 1.5 * size, 2.0 * size, rgba, s0, t0,
                     s0 + 0.5f, t0 + 0.5f);
    }
    clouds.drawInEyeSpace(GL_QUADS);
}

// Dark birds flapping across the clouds between 26 and 51 s.
void drawBirds(DemoContext& ctx, double t) {
    if (t >= 51.0) {
        return;
    }
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    for (int32_t k = 0; k < 13; ++k) {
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
    const double q = 1.0 + 0.2 * std::sin(1.7 * t);
    const float first[4] = {0.6f, 1.0f, 0.8f, 1.0f};
    const float second[4] = {static_cast<float>(0.1 * q * q), static_cast<float>(0.3 * q),
                             static_cast<float>(0.3 * q * q), 1.0f};
    addBillboard(lamps, view, vec(2.6, -1.0, 8.0), 0.0, 1.2, 1.2, first);
    addBillboard(lamps, view, vec(2.6, -1.0, 8.0), 0.0, 1.4, 1.4, second);
    const double v = clamp01(0.4 * (t - 60.0)) - clamp01(0.4 * (t - 81.0));
    if (v > 0.01) {
        const float third[4] = {static_cast<float>(0.1 * v), static_cast<float>(0.5 * v),
                                static_cast<float>(0.6 * v), 1.0f};
        addBillboard(lamps, view, vec(6.0, -0.6, -5.2), 0.0, 3.0, 3.0, third);
    }
    lamps.drawInEyeSpace(GL_QUADS);
}

// ---- branch trees -----------------------------------------------------------------------------

// A side vector for a ribbon along `span` seen from `eye`.
Vector3 ribbonSide(const Vector3& eye, const Vector3& from, const Vector3& span, double halfWidth) {
    Vector3 side = cross(minus(eye, from), span);
    side = unitMarkedValid(side);
    return times(side, halfWidth);
}

struct TreeBDraw {
    VertexBatch strips;
    VertexBatch blobs;
    Vector3 eye;
    ViewMatrix view;
    double t = 0.0;
    double swell = 0.0; // 1 - u: the blobs swell between 45.5 and 54 s
};

void collectBranchB(TreeBDraw& draw, const BranchNode& node) {
    const double d = 1.0 - ease(0.15 * ((draw.t - 68.0) + 0.27 * (node.seed % 100) / 100.0), 1.0);
    for (const BranchNode& child : node.children) {
        collectBranchB(draw, child);
    }
    if (d < 0.001 || node.growth < 0.0001) {
        return;
    }
    const Vector3 lift(0.0f, 0.0f, 0.3f);
    const double grown = easePulse(clamp01(node.growth), 1.0);
    const Vector3 start = plus(node.start, lift);
    const Vector3 tip = plus(start, times(node.span, grown));
    const Vector3 side = ribbonSide(draw.eye, start, node.span, 0.035);
    // Brightest at the base, fading to the tip.
    const double grades[3] = {0.4, 0.1, 0.05};
    for (int32_t k = 0; k < 2; ++k) {
        const double s0 = 0.5 * k;
        const double s1 = 0.5 * (k + 1);
        const Vector3 a = plus(start, times(minus(tip, start), s0));
        const Vector3 b = plus(start, times(minus(tip, start), s1));
        const float c0 = static_cast<float>(grades[k] * d);
        const float c1 = static_cast<float>(grades[k + 1] * d);
        draw.strips.add(minus(a, side), 0, 0, 0.3f * c0, 0.6f * c0, 0.5f * c0, 1);
        draw.strips.add(plus(a, side), 1, 0, 0.3f * c0, 0.6f * c0, 0.5f * c0, 1);
        draw.strips.add(plus(b, side), 1, 1, 0.3f * c1, 0.6f * c1, 0.5f * c1, 1);
        draw.strips.add(minus(b, side), 0, 1, 0.3f * c1, 0.6f * c1, 0.5f * c1, 1);
    }
    if (node.seed % 3 == 0) {
        const float g = static_cast<float>(0.5 * grown * d);
        const float rgba[4] = {g, g, g, 1.0f};
        const double size = 0.22 * (1.0 + 2.0 * draw.swell);
        addBillboard(draw.blobs, draw.view, tip, 0.0, size, size, rgba);
    }
}

// Tree B glows in the fog: additive ribbons and blobs of light at a third of its tips.
void drawBranchTreeB(SharkScene& scene, DemoContext& ctx, const BranchNode& root, double t) {
    TreeBDraw draw;
    draw.eye = ctx.cameraEye;
    draw.view = ViewMatrix::current();
    draw.t = t;
    draw.swell = std::min(1.0, 1.3 * std::sin(kPi * clamp01(0.12 * (t - 45.5))));
    collectBranchB(draw, root);
    glDisable(GL_TEXTURE_2D);
    draw.strips.draw(GL_QUADS);
    bindTexture(ctx, scene.slot(kSharkFlow));
    glEnable(GL_TEXTURE_2D);
    draw.blobs.drawInEyeSpace(GL_QUADS);
}

struct TreeADraw {
    VertexBatch ribbons;
    double t = 0.0;
    double brightness = 0.0;
};

// Retracts the branch (after 23 s, at the branch's own pace) and gathers its two ribbons.
void collectBranchA(TreeADraw& draw, BranchNode& node) {
    const double rate = 0.0015 + 0.005 * (node.seed % 100) / 100.0;
    node.growth -= std::min(2.0, std::max(0.0, (draw.t - 23.0) * rate));
    for (BranchNode& child : node.children) {
        collectBranchA(draw, child);
    }
    if (node.growth < 0.0001) {
        return;
    }
    const Vector3 lift(0.0f, 0.0f, 0.3f);
    const Vector3 start = plus(node.start, lift);
    const Vector3 tip = plus(start, times(node.span, easePulse(clamp01(node.growth), 1.0)));
    const float w = static_cast<float>(draw.brightness);
    // One ribbon flat in y, one flat in z, so the branch reads from every side.
    const Vector3 sides[2] = {Vector3(0.0f, 0.045f, 0.0f), Vector3(0.0f, 0.0f, 0.045f)};
    const float colours[2][3] = {{0.3f, 0.6f, 0.5f}, {0.2f, 0.5f, 0.8f}};
    for (int32_t k = 0; k < 2; ++k) {
        const float* c = colours[k];
        draw.ribbons.add(minus(start, sides[k]), 0, 0, c[0] * w, c[1] * w, c[2] * w, 1);
        draw.ribbons.add(plus(start, sides[k]), 1, 0, c[0] * w, c[1] * w, c[2] * w, 1);
        draw.ribbons.add(plus(tip, sides[k]), 1, 1, c[0] * w, c[1] * w, c[2] * w, 1);
        draw.ribbons.add(minus(tip, sides[k]), 0, 1, c[0] * w, c[1] * w, c[2] * w, 1);
    }
}

void drawBranchTreeA(DemoContext& ctx, BranchNode& root, double t, double brightness) {
    TreeADraw draw;
    draw.t = t;
    draw.brightness = brightness;
    collectBranchA(draw, root);
    if (brightness <= 0.0) {
        return; // retracted all the same, but nothing to add
    }
    disableProfiles(ctx);
    resetFixedState();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    draw.ribbons.draw(GL_QUADS);
    glDepthMask(GL_TRUE);
}

// ---- floating boxes and the aquarium ------------------------------------------------------

void drawFloatingBoxes(SharkScene& scene, DemoContext& ctx, const CameraRecord& orbit, double t) {
    seedRandom(9659);
    const CameraRecord camera = sceneCamera(ctx);
    const double count = clamp01(t - 24.0) * (1.0 - clamp01(0.8 * (t - 87.0))) * 23.0;
    const CameraRecord tankLight = aquariumLight(t);
    const int32_t plain = scene.slot(kSharkMiddle2Program);
    const int32_t holes = scene.slot(kSharkHoles);
    for (int32_t i = 0; i < count; ++i) {
        // Five draws per box: x, z, a small lift, one unused, the depth. With them box 18, the
        // aquarium, settles on the point the camera swings round from 34 s.
        const double x = 7.0 + 8.0 * randomUnit() - 4.0;
        const double z = -5.4 + 8.0 * randomUnit() - 4.0;
        const double lift = 0.1 * randomUnit();
        randomUnit();
        const double depth = 0.08 + 0.28 * randomUnit();
        double s = -ease(1.0 - clamp01(0.07 * (t - 36.0 + 1.55 * x)), 3.0);
        if (i > 18) {
            s -= clamp01(0.013 * (t - 50.0));
        }
        s -= 3.0 * ease(0.024 * (t - 75.0 + 0.15 * i), 1.0);
        const double y = -2.2 + 10.0 * s + lift;
        ctx.objectOffset = vec(x, y, z);
        ctx.objectScale = vec(0.3, 0.3, depth);
        const double e = ease(1.0 - clamp01(0.2 * (t - 33.0 - 0.3 * x)), 2.0);
        ctx.objectAxis = vec(0.0, 1.0, e * (s + 1.0));
        ctx.objectAngle = 900.0 * (s + 1.0);

        const bool aquarium = i == 18;
        if (aquarium) {
            scene.floatOffset = ctx.objectOffset;
            if (t > 48.0 && t < 77.2) {
                drawSharkSchool(scene, ctx, tankLight, t);
            }
            ctx.objectOffset = scene.floatOffset;
        }
        if (aquarium && t < 77.7) {
            const int32_t fragment = scene.slot(kSharkBox2Program) + 1;
            setNamedParameter1(ctx, fragment, "intersection",
                               1.0 - 0.9 * clamp01(0.3 * (t - 58.0)));
            setNamedParameter1(ctx, fragment, "intersection2", clamp01(0.2 * (t - 59.5)));
            setNamedParameter1(ctx, fragment, "time", 0.05 * t);
            const CameraRecord ownLight =
                blendRecords(tankLight, camera, clamp01(0.2 * (t - 54.0)));
            const int32_t program = t < 48.05  ? plain
                                    : t < 65.0 ? scene.slot(kSharkBox2Program)
                                               : scene.slot(kSharkBox3Program);
            drawShadowReceiver(ctx, kSharkMiddleMesh, scene.slot(kSharkWaterNormals),
                               scene.slot(kSharkCapture), program, camera, ownLight,
                               ctx.meshAnimationTime);
        } else {
            drawShadowReceiver(ctx, kSharkMiddleMesh, holes, holes, plain, camera, orbit,
                               ctx.meshAnimationTime);
        }
        // The box's twin comes down from above as the box comes up from below.
        ctx.objectOffset = vec(x, y + 1.25 - 20.0 * s, z);
        ctx.objectAngle = -1800.0 * (s + 1.0);
        if (t < 79.5) {
            drawShadowReceiver(ctx, kSharkMiddleMesh, holes, holes, plain, camera, orbit,
                               ctx.meshAnimationTime);
        }
        if (aquarium && t > 48.5 && t < 77.8) {
            drawSharkWakes(scene, ctx, tankLight, t);
            ctx.objectOffset = scene.floatOffset;
        }
        ctx.objectAngle = 0.0;
        ctx.objectScale = Vector3(1.0f, 1.0f, 1.0f);
        ctx.objectOffset = Vector3(0.0f, 0.0f, 0.0f);
        if (aquarium && t > 64.0) {
            i += 5; // fewer boxes follow the aquarium
        }
    }
}

// ---- coils ------------------------------------------------------------------------------------

struct CoilSpec {
    float x, z;       // centre before the move to x + 20 and the stretch of z by 6
    int32_t segments; // 501 or 151
    float phaseRate;  // phase = rate x t
    float rate;       // visibility: clamp01(rate (t - 8)) - clamp01(rate (t - 26))
};

// Twenty-nine coils on a loose lattice round the origin.
constexpr CoilSpec kCoils[29] = {
    {-0.6f, -0.6f, 501, 0.6f, 0.1f},    {-0.2f, -0.6f, 151, 0.2f, 0.09f},
    {0.2f, -0.6f, 501, -0.4f, 0.11f},   {0.6f, -0.6f, 151, 0.6f, 0.1f},
    {-0.6f, -0.2f, 151, -0.2f, 0.095f}, {-0.2f, -0.2f, 501, 0.6f, 0.105f},
    {0.2f, -0.2f, 151, 0.2f, 0.09f},    {0.6f, -0.2f, 501, -0.6f, 0.1f},
    {-0.6f, 0.2f, 501, 0.4f, 0.11f},    {-0.2f, 0.2f, 151, -0.6f, 0.1f},
    {0.2f, 0.2f, 501, 0.2f, 0.095f},    {0.6f, 0.2f, 151, 0.6f, 0.105f},
    {-0.6f, 0.6f, 151, -0.2f, 0.1f},    {-0.2f, 0.6f, 501, 0.4f, 0.09f},
    {0.2f, 0.6f, 151, -0.4f, 0.11f},    {0.6f, 0.6f, 501, 0.2f, 0.1f},
    {0.0f, 0.0f, 501, 0.6f, 0.1f},      {-0.4f, 0.0f, 151, -0.2f, 0.095f},
    {0.4f, 0.0f, 151, 0.2f, 0.105f},    {0.0f, -0.4f, 501, -0.6f, 0.09f},
    {0.0f, 0.4f, 501, 0.4f, 0.11f},     {-0.4f, -0.4f, 151, 0.6f, 0.1f},
    {0.4f, 0.4f, 151, -0.4f, 0.1f},     {-0.4f, 0.4f, 501, 0.2f, 0.095f},
    {0.4f, -0.4f, 501, -0.2f, 0.105f},  {-0.8f, 0.0f, 151, 0.6f, 0.09f},
    {0.8f, 0.0f, 151, -0.6f, 0.11f},    {0.0f, -0.8f, 501, 0.2f, 0.1f},
    {0.0f, 0.8f, 501, -0.2f, 0.1f},
};

// One coil: a ribbon spiralling down round its centre from heights 12 and 13 to 0 (down from 0
// after 20 s), tightening and unwinding as it becomes visible, with a darker inner ribbon and a
// fan closing its core at the foot.
void drawCoil(VertexBatch& ribbons, VertexBatch& cores, const Vector3& centre, int32_t segments,
              double radius, double phase, double visibility, float hue) {
    const double r = randomUnit();
    const double t = sharkPassTime;
    if (t > 40.0) {
        return;
    }
    const double v = clamp01(visibility);
    if (v <= 0.0) {
        return;
    }
    const Vector3 c = vec(centre.x + 20.0, centre.y, centre.z * 6.0);
    const double e = (1.0 - std::cos(kPi * v)) / 2.0;
    const double sign = t > 20.0 ? -1.0 : 1.0;
    const double wobble = 0.1 * (clamp01(0.3 * (t - 17.0)) - clamp01(t - 22.0));
    const float red = static_cast<float>((0.08 + 0.12 * hue) * v);
    const float green = static_cast<float>(0.22 * v);
    const float blue = static_cast<float>((0.38 - 0.1 * hue) * v);
    const int32_t n = std::max(segments, 2);
    Vector3 previousOuter[2];
    Vector3 previousInner[2];
    for (int32_t k = 0; k < n; ++k) {
        const double along = static_cast<double>(k) / (n - 1);
        const double angle = k * (5.0 - 3.0 * e) * kPi / (n - 1) + phase + 2.0 * kPi * r;
        const double rho = radius * (0.66 - 0.6 * e) + (k % 2 == 1 ? wobble : 0.0);
        const double ca = std::cos(angle);
        const double sa = std::sin(angle);
        const double low = sign * 12.0 * (1.0 - along);
        const double high = sign * 13.0 * (1.0 - along);
        const float fade = static_cast<float>(0.35 + 0.65 * along);
        const Vector3 outer[2] = {plus(c, vec(rho * ca, low, rho * sa)),
                                  plus(c, vec(rho * ca, high, rho * sa))};
        const Vector3 inner[2] = {plus(c, vec(0.5 * rho * ca, low, 0.5 * rho * sa)),
                                  plus(c, vec(0.5 * rho * ca, high, 0.5 * rho * sa))};
        if (k > 0) {
            // Quads of the two strips (as the quad strips would draw them).
            for (const auto* strip : {&previousOuter, &previousInner}) {
                const bool isOuter = strip == &previousOuter;
                const Vector3* now = isOuter ? outer : inner;
                const float g = isOuter ? fade : 0.4f * fade;
                ribbons.add((*strip)[0], 0, 0, red * g, green * g, blue * g, 1);
                ribbons.add((*strip)[1], 0, 1, red * g, green * g, blue * g, 1);
                ribbons.add(now[1], 1, 1, red * g, green * g, blue * g, 1);
                ribbons.add(now[0], 1, 0, red * g, green * g, blue * g, 1);
            }
        }
        previousOuter[0] = outer[0];
        previousOuter[1] = outer[1];
        previousInner[0] = inner[0];
        previousInner[1] = inner[1];
    }
    // The core at the foot: a small fan, bright in the middle.
    const int32_t spokes = 12;
    for (int32_t k = 0; k < spokes; ++k) {
        const double a0 = 2.0 * kPi * k / spokes;
        const double a1 = 2.0 * kPi * (k + 1) / spokes;
        const double rho = radius * (0.66 - 0.6 * e) + 0.05;
        cores.add(c, 0, 0, 2.0f * red, 2.0f * green, 2.0f * blue, 1);
        cores.add(plus(c, vec(rho * std::cos(a0), 0.0, rho * std::sin(a0))), 0, 0, 0, 0, 0, 1);
        cores.add(plus(c, vec(rho * std::cos(a1), 0.0, rho * std::sin(a1))), 0, 0, 0, 0, 0, 1);
    }
}

void drawCoils(DemoContext& ctx, double t) {
    if (!(t > 7.0 && t < 37.5)) {
        return;
    }
    seedRandom(90000);
    disableProfiles(ctx);
    glPushMatrix();
    glLoadIdentity();
    applyCamera(ctx);
    glDisable(GL_CULL_FACE);
    resetFixedState();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDepthMask(GL_FALSE);
    VertexBatch ribbons;
    VertexBatch cores;
    for (int32_t k = 0; k < 29; ++k) {
        const CoilSpec& coil = kCoils[k];
        const double visibility = clamp01(coil.rate * (t - 8.0)) - clamp01(coil.rate * (t - 26.0));
        drawCoil(ribbons, cores, Vector3(coil.x, 0.0f, coil.z), coil.segments, 1.0,
                 coil.phaseRate * t, visibility, static_cast<float>(k % 3) * 0.5f);
    }
    ribbons.draw(GL_QUADS);
    cores.draw(GL_TRIANGLES);
    glDepthMask(GL_TRUE);
    glPopMatrix();
}

// ---- polaroids --------------------------------------------------------------------------------

struct Polaroid {
    Vector3 centre;
    Vector3 x, y, z; // the tumbling frame
    double size = 0.0;
};

// Corner k (0..3, counter-clockwise from the lower left) of a rectangle in the photo's plane:
// horizontal extent a0..a1 and vertical b0..b1 in units of its half-size, `lift` along its
// normal.
Vector3 photoCorner(const Polaroid& p, double a, double b, double lift) {
    return plus(p.centre,
                plus(times(p.x, a * p.size), plus(times(p.y, b * p.size), times(p.z, lift))));
}

void emitRect(const Polaroid& p, double a0, double b0, double a1, double b1, double lift,
              float s0 = 0.0f, float t0 = 0.0f, float s1 = 1.0f, float t1 = 1.0f) {
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0);
    const Vector3 c0 = photoCorner(p, a0, b0, lift);
    glVertex3f(c0.x, c0.y, c0.z);
    glTexCoord2f(s1, t0);
    const Vector3 c1 = photoCorner(p, a1, b0, lift);
    glVertex3f(c1.x, c1.y, c1.z);
    glTexCoord2f(s1, t1);
    const Vector3 c2 = photoCorner(p, a1, b1, lift);
    glVertex3f(c2.x, c2.y, c2.z);
    glTexCoord2f(s0, t1);
    const Vector3 c3 = photoCorner(p, a0, b1, lift);
    glVertex3f(c3.x, c3.y, c3.z);
    glEnd();
}

// The photo window of the polaroid picture: u 0.08 .. 0.92, v 0.21 .. 0.93 of the frame.
constexpr double kWindowLeft = -0.84;
constexpr double kWindowRight = 0.84;
constexpr double kWindowBottom = -0.58;
constexpr double kWindowTop = 0.86;

// Glowing outlines round the frame at 0.9, 1.2 and 1.5 times its size: strips from a coloured
// inner edge to a black outer one.
void drawPhotoBorders(const Polaroid& p, double t) {
    const double fade = clamp01(t - 5.0) - clamp01(t - 17.0);
    if (fade <= 0.0) {
        return;
    }
    glBegin(GL_QUADS);
    const double scales[3] = {0.9, 1.2, 1.5};
    for (int32_t ring = 0; ring < 3; ++ring) {
        const double in = scales[ring];
        const double out = in + 0.06;
        const float g = static_cast<float>(fade * (0.5 - 0.13 * ring));
        const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int32_t k = 0; k < 4; ++k) {
            const double* a = corners[k];
            const double* b = corners[(k + 1) % 4];
            const Vector3 ia = photoCorner(p, a[0] * in, a[1] * in, 0.01);
            const Vector3 ib = photoCorner(p, b[0] * in, b[1] * in, 0.01);
            const Vector3 ob = photoCorner(p, b[0] * out, b[1] * out, 0.01);
            const Vector3 oa = photoCorner(p, a[0] * out, a[1] * out, 0.01);
            glColor3f(0.45f * g, 0.7f * g, 0.8f * g);
            glVertex3f(ia.x, ia.y, ia.z);
            glVertex3f(ib.x, ib.y, ib.z);
            glColor3f(0.0f, 0.0f, 0.0f);
            glVertex3f(ob.x, ob.y, ob.z);
            glVertex3f(oa.x, oa.y, oa.z);
        }
    }
    glEnd();
}

// A polaroid's size once it has arrived: its corners are (+-1, +-1) times the size.
constexpr double kPolaroidSize = 0.9;

// One polaroid: shadow, frame, glow, picture (the captured intro), the puff it arrives in, the
// print that darkens the picture like a negative, the glowing borders, then two faint clouds.
void drawPolaroid(SharkScene& scene, DemoContext& ctx, int32_t i, double t) {
    const double r1 = randomUnit();
    const double r2 = randomUnit();
    const double rFall = randomUnit();
    const double rDrift = randomUnit();
    const double rTiltA = randomUnit();
    const double rTiltB = randomUnit();
    const double rWobble = randomUnit();
    const int32_t print = randomInt() % 10;

    const double along = 38.0 * r2;
    const double d = 0.04 * i;
    const double arrive = ease(0.3 * (t - 2.5 - d), 3.0);
    if (arrive <= 0.0) {
        return;
    }
    const double fall =
        std::pow(std::max(0.0, (t - 9.0 - 0.28 * along) * (0.8 * rFall + 0.3)), 2.0);
    const double drift =
        std::pow(std::max(0.0, (t - 11.0 - 0.24 * along) * (rDrift + 1.0) * 0.2), 2.0);
    Polaroid p;
    p.centre = vec(along + drift, 6.0 * r1 - 2.5 - fall, 0.09 * i);
    p.size = kPolaroidSize * arrive;
    const double age = t - 0.2 * i;
    const double wobble = 0.16 * std::sin((2.0 * rWobble + 1.0) * t);
    const double a = 0.6 * (2.0 * rTiltA - 1.0) + 0.02 * age + 0.12 * std::sqrt(fall) + wobble;
    const double b = 0.6 * (2.0 * rTiltB - 1.0) + 0.015 * age + 0.2 * std::sqrt(fall);
    const double c = 0.05 * std::sqrt(fall) + 0.5 * wobble;
    p.x = Vector3(1.0f, 0.0f, 0.0f);
    p.y = Vector3(0.0f, 1.0f, 0.0f);
    p.z = Vector3(0.0f, 0.0f, 1.0f);
    rotateByAngles(p.x, a, b, c);
    rotateByAngles(p.y, a, b, c);
    rotateByAngles(p.z, a, b, c);

    // Shadow: a soft dark ellipse behind the frame, a little below it.
    bindTexture(ctx, scene.slot(kSharkShadowDisc));
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    colour3(1.0, 1.0, 0.8);
    {
        Polaroid shadow = p;
        shadow.centre = plus(p.centre, plus(times(p.y, -0.12 * p.size), times(p.z, -0.08)));
        // 2.3 x 1.7 once the photograph has arrived (corners are scaled by its size, 0.9 then).
        const double across = 1.15 / kPolaroidSize;
        const double down = 0.85 / kPolaroidSize;
        emitRect(shadow, -across, -down, across, down, 0.0);
    }
    // Frame.
    bindTexture(ctx, scene.slot(kSharkPolaroid));
    glDisable(GL_BLEND);
    colour3(1.0, 1.0, 1.0);
    emitRect(p, -1.0, -1.0, 1.0, 1.0, 0.0);
    // A faint light over the frame from 1 to 20 s.
    const double glow = 0.19 * (clamp01(t - 1.0) - clamp01(0.5 * (t - 18.0)));
    if (glow > 0.0) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        colour3(glow, glow, glow);
        emitRect(p, -1.0, -1.0, 1.0, 1.0, 0.002);
    }
    // Picture: the captured intro, developing as the photo ages.
    glDisable(GL_BLEND);
    bindTexture(ctx, scene.slot(kSharkCapture));
    const double develop = clamp01(0.2 + 0.4 * (t - 2.5 - d));
    colour3(develop, develop, develop);
    emitRect(p, kWindowLeft, kWindowBottom, kWindowRight, kWindowTop, 0.004, 0.0f, 0.0f,
             kScreenCopyU, kScreenCopyV);
    // Puff: white through yellow and red to nothing while its alpha mask erodes.
    const double threshold = clamp01(0.37 * (t - 2.6 - d));
    if (threshold < 1.0) {
        bindTexture(ctx, scene.slot(kSharkPuff));
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, static_cast<GLfloat>(threshold));
        colour3(1.0 - clamp01(0.68 * (t - 3.1 - d)), 1.0 - clamp01(0.93 * (t - 3.1 - d)),
                1.0 - clamp01(1.1 * (t - 2.5 - d)));
        emitRect(p, -1.4, -1.4, 1.4, 1.4, 0.012);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        emitRect(p, -1.4, -1.4, 1.4, 1.4, 0.012);
        glDisable(GL_ALPHA_TEST);
    }
    // Print: one of the ten photographs, darkening the picture like a negative.
    bindTexture(ctx, scene.slot(kSharkPhotos + print));
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    colour3(1.0, 1.0, 1.0);
    emitRect(p, kWindowLeft, kWindowBottom, kWindowRight, kWindowTop, 0.006, 0.05f, 0.05f, 0.95f,
             0.95f);
    // Borders.
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_TEXTURE_2D);
    drawPhotoBorders(p, t);
    // Two faint warm clouds above the photo.
    const double haze = 1.0 - clamp01(0.13 * (t - 16.0));
    if (haze > 0.01) {
        glEnable(GL_TEXTURE_2D);
        bindTexture(ctx, scene.slot(kSharkClouds));
        const ViewMatrix view = ViewMatrix::current();
        VertexBatch clouds;
        const float rgba[4] = {static_cast<float>(0.099 * haze), static_cast<float>(0.07 * haze),
                               static_cast<float>(0.05 * haze), 1.0f};
        for (int32_t k = 0; k < 2; ++k) {
            const Vector3& v = scene.scatterVectors[(10 * i + k) % kSharkScatterCount];
            const Vector3 at = plus(p.centre, vec(v.x + 0.03, 15.0 * (v.y + 1.0) + 2.0, 5.0 * v.z));
            addBillboard(clouds, view, at, 40.0 * v.z, 2.5, 3.0, rgba);
        }
        clouds.drawInEyeSpace(GL_QUADS);
    }
}

void drawPolaroids(SharkScene& scene, DemoContext& ctx, double t, double w) {
    for (int32_t i = 0; i < 58.0 * w + 1.0; ++i) {
        if (i == 0) {
            drawBranchTreeA(ctx, scene.branchTreeA, t, w);
            glDepthMask(GL_TRUE);
            glEnable(GL_DEPTH_TEST);
        }
        drawPolaroid(scene, ctx, i, t);
    }
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
}

} // namespace

void drawSharkLayersA(SharkScene& scene, DemoContext& ctx) {
    const double t = scene.localTime;
    if (!(t >= 0.08 && t < 100.0)) {
        return;
    }
    const CameraRecord orbit = orbitLight(t);
    if (t > 59.5 && t < 77.0) {
        captureAquarium(scene, ctx, orbit, t);
    }
    itemEnded("aquarium capture");
    captureIntro(scene, ctx, t);
    itemEnded("intro capture");

    clearForTheWorld(t);
    ctx.drawFraction = 1.0f;
    itemEnded("clear");
    drawTumblingBoxes(scene, ctx, orbit, t);
    itemEnded("tumbling boxes");
    drawSky(ctx, t);
    itemEnded("sky");
    setUpFog();
    drawClouds(scene, ctx, t);
    itemEnded("clouds");
    drawBirds(ctx, t);
    itemEnded("birds");
    drawLamps(scene, ctx, t);
    itemEnded("lamps");
    if (t > 20.0 && t < 76.0) {
        glEnable(GL_FOG);
        drawBranchTreeB(scene, ctx, scene.branchTreeB, t);
    }
    glDisable(GL_FOG);
    enableProfiles(ctx);
    glDisable(GL_CULL_FACE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    itemEnded("tree B");

    drawFloatingBoxes(scene, ctx, orbit, t);
    itemEnded("floating boxes, aquarium, sharks");
    drawCoils(ctx, t);
    itemEnded("coils");

    seedRandom(22895);
    const double w = (1.0 - clamp01(0.3 * (t - 24.0))) * (0.16 + 0.84 * clamp01(t - 0.3));
    if (w > 0.001) {
        drawBranchTreeA(ctx, scene.branchTreeA, t, w);
    }
    itemEnded("tree A");
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    drawPolaroids(scene, ctx, t, w);
    itemEnded("polaroids");
}

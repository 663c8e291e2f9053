// What the moon scene draws inside the shadowed pass, in its fixed order: the house and its wire,
// the flash planes, the sparks, the rosettes and their stems, the falling barbed wire, the
// threads with the birds and the roses, the moon with its wire and shards, and the water that
// reflects the picture drawn before it. The generator is reseeded at fixed points so that every
// frame at a given time looks the same.
#include "scenes/moon/moon_layers.h"
#include "assets/textures.h"
#include "framework/demo_context.h"
#include "math/matrix4.h"
#include "math/random.h"
#include "math/spline.h"
#include "render/camera.h"
#include "render/effects.h"
#include "render/passes.h"
#include "render/pipeline_savings.h"
#include "render/primitives.h"
#include "render/render_target.h"
#include "scenes/common/scene_helpers.h"
#include "scenes/moon/moon_scene.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLastActTime = 54.2;
// How far a shard flies from the moon's centre at the end of its burst.
constexpr float kShardReach = 6.0f;
// Birds and roses.
constexpr double kBirdSize = 0.6;
constexpr double kRoseSize = 0.35;
constexpr float kRoseDrop = 1.57f;
// The threads' barbed wire reads as dull steel against the night.
constexpr float kThreadGrey[4] = {0.45f, 0.45f, 0.5f, 1.0f};
constexpr double kGroundRise = 2.9;

void colour3(double r, double g, double b) {
    glColor3f(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
}

void vertex(const Vector3& v) {
    glVertex3f(v.x, v.y, v.z);
}

// 1. The camera on the modelview, lighting on.
void beginLayers(DemoContext& ctx) {
    glPushMatrix();
    glLoadIdentity();
    applyCamera(ctx);
    glEnable(GL_LIGHTING);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

// 2. The house, built up over the first quarter second.
void drawHouse(DemoContext& ctx, double t) {
    ctx.drawFraction = static_cast<float>(clamp01(4.0 * t));
    if (t > 0.05) {
        drawShadowReceiver(ctx, kMoonHouseMesh, kMoonDepth, kMoonUnloadedLight, kMoonHouseEffect,
                           sceneCamera(ctx), ctx.lightCamera, ctx.meshAnimationTime);
    }
    ctx.drawFraction = 0.0f;
    resetFixedState();
    disableProfiles(ctx);
    glDisable(GL_LIGHTING);
    // The beams of drawBeamQuad turn their back to the eye (A + side, A - side, B - side, B + side
    // winds clockwise as seen from it) and the water quad faces down: with the pass's back-face
    // culling none of the wire, nor the water seen from above, would show. Everything after the
    // house is drawn two-sided.
    glDisable(GL_CULL_FACE);
}

// 4. Orange light flickering on both sides of the house: randomly at first, steadily from about
// 10.3 s, dimming from 30 s and returning after 52 s.
void drawFlashPlanes(double t) {
    if (!(t > 4.95)) {
        return;
    }
    seedRandom(seedFromValue(t * 100000000.0));
    const double flicker = randomUnit() < clamp01((t - 7.0) * 0.3) ? 1.0 : 0.0;
    const double v = flicker - clamp01((t - 30.0) * 0.25) + clamp01((t - 52.0) * 0.08);
    colour3(v, 0.4 * v, 0.2 * v);
    glBegin(GL_QUADS);
    for (const float z : {2.0f, -2.0f}) {
        glVertex3f(-10.0f, -10.0f, z);
        glVertex3f(10.0f, -10.0f, z);
        glVertex3f(10.0f, 10.0f, z);
        glVertex3f(-10.0f, 10.0f, z);
    }
    glEnd();
}

// 7. Blended, alpha-tested sprites and strips without depth writes.
void setSpriteState() {
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glAlphaFunc(GL_GREATER, 0.03f);
    glEnable(GL_ALPHA_TEST);
    glDepthMask(GL_FALSE);
}

// Where thread k is tied at its lower end: under the moon (its load-time foot moved 1.3 along x),
// 9 units down until 34.5 s, then rising towards kGroundRise. Rising to 2.9 rather than to the
// ground plane puts the roses that hang 1.57 under the tied threads' ends at the height of the
// final dolly (0.5), and the 1.3 puts thread 13's rose right in its path: the camera flies into
// that rose as it fades.
Vector3 groundPoint(const MoonScene& scene, int32_t k, double t) {
    const double y = kGroundRise - (9.0 + kGroundRise) / (0.5 * std::max(0.0, t - 34.5) + 1.0);
    return add(scene.threadBases[k], Vector3(1.3f, static_cast<float>(y), 0.0f));
}

// Gravity with lifting, sideways gusts and a general lift from 43 s; the pins: threads 0-7 come
// loose from the ground at 42 + 0.3k and from the moon at 45 + 0.3k, threads 8-13 never.
void pinThread(MoonScene& scene, int32_t k, double t) {
    SpringChain& thread = scene.threads[k];
    const double s = std::sin(0.7 * t + 0.3 * k);
    const double gust = 1.2 * (1.0 - clamp01((t - 44.0) * 0.3)) * s * s * s * s;
    thread.setForce(Vector3(0.0f, static_cast<float>(0.7 * clamp01((t - 43.0) * 0.3) + gust - 2.0),
                            static_cast<float>(-0.4 * gust)));
    const bool comesLoose = k < 8;
    if (!comesLoose || t < 42.0 + 0.3 * k) {
        thread.setNode(kMoonThreadNodes - 1, 0.05, groundPoint(scene, k, t));
    }
    if (!comesLoose || t < 45.0 + 0.3 * k) {
        thread.setNode(0, 0.05, add(scene.moonPoints[k], scene.moonOffset));
    }
}

// The camera's screen-right direction: the ribbons open sideways to the view.
Vector3 viewSide(const DemoContext& ctx) {
    Vector3 side = cross(subtract(ctx.cameraTarget, ctx.cameraEye), ctx.cameraUp);
    normalize(side);
    if (side.x == 0.0f && side.y == 0.0f && side.z == 0.0f) {
        return Vector3(1.0f, 0.0f, 0.0f);
    }
    return side;
}

void drawThread(DemoContext& ctx, Spline& curve, const Vector3& side) {
    glColor4fv(kThreadGrey);
    const double tubeHalfWidth = 0.028;
    const double repeat = 24.0;
    SplineTubeC tube;
    tube.eye = ctx.cameraEye;
    tube.spline = &curve;
    tube.segments = kMoonThreadNodes;
    tube.halfWidth = &tubeHalfWidth;
    tube.repeat = &repeat;
    tube.glTexture = static_cast<int32_t>(textureNameOf(ctx, kMoonBarbWire));
    drawSplineTubeC(tube);

    bindTexture(ctx, kMoonBarbRibbon);
    const double uStart = 0.0;
    const double uEnd = 12.0;
    const double vFirst = 0.0;
    const double vSecond = 1.0;
    const double ribbonHalfWidth = 0.045;
    drawSplineRibbon(side, &curve, &uStart, &uEnd, &vFirst, &vSecond, kMoonThreadNodes,
                     &ribbonHalfWidth);
}

// A darkening bird sprite: it takes away up to a fifth of what lies behind it. Four draws
// (its place before the call, its angle here) whether or not it is drawn.
void drawBird(DemoContext& ctx, const Vector3& at, double xOffset, int32_t j, double t) {
    const double angle = 20.0 * randomUnit() - 10.0;
    const double m = 1.0 - std::min(1.0, std::fabs(xOffset));
    if (!(m > 0.0)) {
        return;
    }
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    const int32_t frame = static_cast<int32_t>((j + 25) * t + j);
    bindTexture(ctx, kMoonBirdFirst + frame % 8);
    colour3(0.2 * m, 0.2 * m, 0.1 * m);
    glPushMatrix();
    glTranslatef(at.x, at.y, at.z);
    drawBillboard(&angle, &kBirdSize, &kBirdSize);
    glPopMatrix();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Flock A crosses high over the feet of the threads at the start, flock B spreads out round the
// camera in the last act. A bird is as dark as it is near its flock's line (x offset 0).
void drawBirds(DemoContext& ctx, const Vector3& foot, double t) {
    if (t > 0.14 && t < 5.05) {
        for (int32_t j = 0; j < 5; ++j) {
            const double spread = 6.0 * randomUnit() - 2.0;
            const double y = 3.0 * randomUnit() + 1.0 - 0.5 * t;
            const double z = 5.0 * randomUnit() - 2.0;
            const Vector3 at = add(foot, Vector3(static_cast<float>(spread - 6.1),
                                                 static_cast<float>(y), static_cast<float>(z)));
            drawBird(ctx, at, spread, j, t);
        }
    }
    if (t > kLastActTime) {
        for (int32_t j = 0; j < 10; ++j) {
            const double x = 0.4 * (randomUnit() + 1.0) * (t - 56.5);
            const double y = 4.0 * randomUnit() - 2.0;
            const double z = 5.0 * randomUnit() - 2.5;
            const Vector3 at = add(
                foot, Vector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
            drawBird(ctx, at, x, j, t);
        }
    }
}

// A rose hangs under each thread's end in the last act, fading in from 55 s and out at 60.2 s,
// in the sprites' blend and alpha test.
void drawRose(DemoContext& ctx, const Vector3& end, double t) {
    if (!(t > kLastActTime)) {
        return;
    }
    const double grey =
        easePulse(clamp01((t - 55.0) * 0.12), 1.0) - easePulse(clamp01((t - 60.2) * 0.8), 1.0);
    glEnable(GL_TEXTURE_2D);
    colour3(grey, grey, grey);
    bindTexture(ctx, kMoonRose);
    const double angle = 0.0;
    glPushMatrix();
    glTranslatef(end.x, end.y - kRoseDrop, end.z);
    drawBillboard(&angle, &kRoseSize, &kRoseSize);
    glPopMatrix();
}

// 10. The fourteen threads, the birds and the roses.
void drawThreadsBirdsAndRoses(MoonScene& scene, DemoContext& ctx, double t) {
    seedRandom(400000);
    const Vector3 side = viewSide(ctx);
    for (int32_t k = 0; k < kMoonThreadCount; ++k) {
        pinThread(scene, k, t);
        Spline curve;
        curve.closed = false;
        for (const ChainNode& node : scene.threads[k].nodes) {
            curve.append(node.position);
        }
        drawThread(ctx, curve, side);
        itemEnded("threads");
        drawBirds(ctx, scene.threadBases[k], t);
        itemEnded("birds");
        drawRose(ctx, scene.threads[k].nodes.back().position, t);
        itemEnded("roses");
    }
}

// 11. Solid drawing again.
void endSpriteState(DemoContext& ctx) {
    glDepthMask(GL_TRUE);
    glDisable(GL_ALPHA_TEST);
    enableProfiles(ctx);
    glDisable(GL_BLEND);
    ctx.useObjectBasis = false;
}

// The moon's share of faces still shown: it dissolves between 45 and 48.3 s.
double moonDissolve(double t) {
    return clamp01((t - 45.0) * 0.3);
}

// 12. The moon, rising from 36 s.
void drawMoon(MoonScene& scene, DemoContext& ctx, double t) {
    if (!(t > 36.0)) {
        return;
    }
    ctx.objectOffset = scene.moonOffset;
    ctx.drawFraction = static_cast<float>(1.0 - moonDissolve(t));
    drawShadowReceiver(ctx, kMoonMoonMesh, kMoonDepth, kMoonUnloadedLight, kMoonMoonEffect,
                       sceneCamera(ctx), ctx.lightCamera, ctx.meshAnimationTime);
    ctx.objectOffset = Vector3(0.0f, 0.0f, 0.0f);
    ctx.drawFraction = 1.0f;
    glDisable(GL_LIGHTING);
    disableProfiles(ctx);
    resetFixedState();
}

// 13. A fine wire along an edge of every second face of the moon (43 < t < 50).
void drawMoonWire(MoonScene& scene, DemoContext& ctx, double t) {
    if (!(t > 43.0 && t < 50.0)) {
        return;
    }
    Matrix4 world;
    objectWorldMatrix(ctx, kMoonMoonMesh, 0, 0.0, world);
    glEnable(GL_BLEND);
    // A fine, half-transparent pale wire: a cage over the moon, not a glare.
    glColor4f(0.9f, 0.85f, 0.7f, 0.5f);
    BeamQuad beam;
    beam.ownBatch = false;
    beam.eye = ctx.cameraEye;
    beam.halfWidth = 0.005;
    const int32_t faces = meshFaceCount(ctx, kMoonMoonMesh, 0);
    glBegin(GL_QUADS);
    for (int32_t f = 0; f < faces; f += 2) {
        Vector3 a, b, c;
        meshWorldTriangle(ctx, kMoonMoonMesh, 0, f, world, a, b, c);
        beam.a = add(a, scene.moonOffset);
        beam.b = add(b, scene.moonOffset);
        drawBeamQuad(beam);
    }
    glEnd();
}

// 14. The faces the moon no longer shows fly apart as shards, in the order they vanish.
void drawMoonShards(MoonScene& scene, DemoContext& ctx, double t) {
    if (!(t > 40.0)) {
        return;
    }
    const int32_t faces = meshFaceCount(ctx, kMoonMoonMesh, 0);
    const float shown = static_cast<float>(1.0 - moonDissolve(t));
    const int32_t first = drawnIndexCount(faces, shown) / 3;
    if (first >= faces) {
        return;
    }
    Matrix4 world;
    objectWorldMatrix(ctx, kMoonMoonMesh, 0, 0.0, world);
    const Vector3 centre = add(transformPoint(world, Vector3(0.0f, 0.0f, 0.0f)), scene.moonOffset);
    const bool blackened = t > kLastActTime;
    glBegin(GL_TRIANGLES);
    for (int32_t f = first; f < faces; ++f) {
        seedRandom(wrappedSeedProduct(f, 1000000000u));
        const double burst = clamp01(3.0 * 0.3 * ((t - 45.0) - 0.0014 * (faces - f)));
        Vector3 corners[3];
        meshWorldTriangle(ctx, kMoonMoonMesh, 0, f, world, corners[0], corners[1], corners[2]);
        Vector3 middle;
        for (Vector3& corner : corners) {
            corner = add(corner, scene.moonOffset);
            middle = add(middle, scale(corner, 1.0f / 3.0f));
        }
        Vector3 away = subtract(middle, centre);
        normalize(away);
        const Vector3 push = scale(away, kShardReach * static_cast<float>(burst));
        Matrix4 tumble;
        const double a = (0.04 - 0.08 * randomUnit()) * 5.0 * burst;
        const double b = (0.04 - 0.08 * randomUnit()) * 5.0 * burst;
        const double c = (0.04 - 0.08 * randomUnit()) * 5.0 * burst;
        tumble.fromEulerAngles(a, b, c);
        const double x = 1.0 - burst + 0.5 * randomUnit() + 0.4;
        blackened ? colour3(0.0, 0.0, 0.0) : colour3(0.3 * x, 0.2 * x, 0.0);
        for (const Vector3& corner : corners) {
            vertex(add(add(middle, rotateVector(tumble, subtract(corner, middle))), push));
        }
    }
    glEnd();
}

// 15. The water reflects the picture drawn so far: captured in the first two frames and while
// 5 < t < 12 or 25 < t < 54.2; otherwise it keeps the last capture.
void captureForWater(MoonScene& scene, DemoContext& ctx, double t) {
    if (scene.frameCount < 2 || (t > 5.0 && t < 12.0) || (t > 25.0 && t < kLastActTime)) {
        copyFramebufferToTexture(textureNameOf(ctx, kMoonCapturedFrame), kScreenWidth,
                                 kScreenHeight);
    }
}

// 16. The water: the receiver draw (with no triangles) binds the water effect with the captured
// frame and the normal map; one quad under the house then goes through it.
void drawWater(DemoContext& ctx, double t) {
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    enableProfiles(ctx);
    const int32_t fragment = kMoonWaterEffect + 1;
    setNamedParameter1(ctx, fragment, "intersection", 0.06 * t);
    setNamedParameter1(ctx, fragment, "alpha",
                       t > 45.0 ? 2.0 : 1.0 - 0.58 * clamp01((t - 34.0) * 0.5));
    ctx.objectAngle = 0.0;
    ctx.drawFraction = 0.0f;
    const CameraRecord camera = sceneCamera(ctx);
    drawShadowReceiver(ctx, kMoonHouseMesh, kMoonCapturedFrame, kMoonWaterNormals, kMoonWaterEffect,
                       camera, camera, ctx.meshAnimationTime);
    ctx.objectOffset = Vector3(0.0f, 0.0f, 0.0f);
    ctx.drawFraction = 1.0f;
    enableProfiles(ctx);
    if (t > 0.16) {
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f);
        glVertex3f(-5.0f, -2.2f, -10.0f);
        glTexCoord2f(3.0f, 0.0f);
        glVertex3f(5.0f, -2.2f, -10.0f);
        glTexCoord2f(3.0f, 4.0f);
        glVertex3f(5.0f, -2.2f, 10.0f);
        glTexCoord2f(0.0f, 4.0f);
        glVertex3f(-5.0f, -2.2f, 10.0f);
        glEnd();
    }
}

} // namespace

void drawMoonLayers(MoonScene& scene, DemoContext& ctx) {
    const double t = scene.localTime;
    scene.moonOffset = moonOffsetAt(t);
    // The pass's own clear and set-up end here, apart from the house.
    itemEnded("pass clear");
    beginLayers(ctx);
    drawHouse(ctx, t);
    itemEnded("house");
    drawHouseWire(scene, ctx, t);
    itemEnded("house wire");
    drawFlashPlanes(t);
    itemEnded("flash planes");
    if (t > 0.06) {
        drawWireSparks(scene, ctx, t);
    }
    itemEnded("sparks");
    drawRosettes(t);
    itemEnded("rosettes");
    setSpriteState();
    drawRosetteStems(ctx, t);
    itemEnded("rosette stems");
    drawFallingWire(scene, ctx, t);
    itemEnded("falling wire");
    drawThreadsBirdsAndRoses(scene, ctx, t);
    endSpriteState(ctx);
    drawMoon(scene, ctx, t);
    itemEnded("moon");
    drawMoonWire(scene, ctx, t);
    itemEnded("moon wire");
    drawMoonShards(scene, ctx, t);
    itemEnded("moon shards");
    captureForWater(scene, ctx, t);
    itemEnded("water capture");
    drawWater(ctx, t);
    itemEnded("water");
    glPopMatrix();
}

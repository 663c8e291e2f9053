// The moon scene's wire: the barbed wire wound round the house (built at load from the house's
// horizontal edges and the wire anchors), the black outline drawn along the house's edges, the
// green sparks that run along the inner wire and the wire falling away piece by piece.
#include "framework/demo_context.h"
#include "math/matrix4.h"
#include "math/random.h"
#include "math/spline.h"
#include "render/camera.h"
#include "render/primitives.h"
#include "render/render_target.h"
#include "scenes/common/scene_helpers.h"
#include "scenes/moon/moon_layers.h"
#include "scenes/moon/moon_scene.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kFirstPathFace = 30;
constexpr int32_t kPathFaceStep = 31;

// An edge the wire follows: level in z (front or back of the house) and longer than 0.2.
bool isWireEdge(const Vector3& a, const Vector3& b) {
    return std::fabs(a.z - b.z) < 0.01f && length(subtract(a, b)) > 0.2f;
}

// A second, shorter strand just under an edge: the middle 60 % of a-b, 0.1 lower.
void drawSecondStrand(BeamQuad beam) {
    const Vector3 middle = scale(add(beam.a, beam.b), 0.5f);
    const Vector3 lower(0.0f, -0.1f, 0.0f);
    beam.a = add(add(middle, scale(subtract(beam.a, middle), 0.6f)), lower);
    beam.b = add(add(middle, scale(subtract(beam.b, middle), 0.6f)), lower);
    drawBeamQuad(beam);
}

} // namespace

int32_t wirePathEdgeCount(DemoContext& ctx, int32_t meshSlot) {
    Matrix4 world;
    objectWorldMatrix(ctx, meshSlot, 0, 0.0, world);
    const int32_t faces = meshFaceCount(ctx, meshSlot, 0);
    int32_t edges = 0;
    for (int32_t f = kFirstPathFace; f < faces * 0.5; f += kPathFaceStep) {
        Vector3 a, b, c;
        meshWorldTriangle(ctx, meshSlot, 0, f, world, a, b, c);
        edges += isWireEdge(a, b) ? 1 : 0;
    }
    return edges;
}

void buildWirePaths(MoonScene& scene, DemoContext& ctx) {
    Matrix4 world;
    objectWorldMatrix(ctx, kMoonHouseMesh, 0, scene.localTime, world);
    seedRandom(400);
    scene.wirePath.clear();
    scene.wirePathInner.clear();
    const int32_t faces = meshFaceCount(ctx, kMoonHouseMesh, 0);
    int32_t edges = 0;
    for (int32_t f = kFirstPathFace; f < faces * 0.5; f += kPathFaceStep) {
        Vector3 a, b, c;
        meshWorldTriangle(ctx, kMoonHouseMesh, 0, f, world, a, b, c);
        if (isWireEdge(a, b)) {
            scene.wirePath.append(scale(a, 0.9f));
            scene.wirePathInner.append(scale(b, 0.9f));
            ++edges;
        }
        if (randomUnit() < 0.1) {
            const Vector3& anchor = scene.wireAnchors[static_cast<size_t>(4.0 * randomUnit())];
            scene.wirePath.append(anchor);
            scene.wirePathInner.append(anchor);
        }
    }
    // Fewer than two edges give no path to follow (and nothing to write the falling wire into):
    // the wire stays empty and its layers draw nothing.
    if (edges < 2) {
        scene.wirePath.clear();
        scene.wirePathInner.clear();
        return;
    }
    scene.wirePath.resample(kMoonWirePathPoints, 4);
    scene.wirePathInner.resample(kMoonWirePathPoints, 4);
}

void drawHouseWire(MoonScene&, DemoContext& ctx, double t) {
    Matrix4 world;
    objectWorldMatrix(ctx, kMoonHouseMesh, 0, t, world);
    colour3(0.0, 0.0, 0.0);
    seedRandom(100);
    const int32_t faces = meshFaceCount(ctx, kMoonHouseMesh, 0);
    const double drawn = faces * clamp01(t - 5.0);
    BeamQuad beam;
    beam.ownBatch = false;
    beam.eye = ctx.cameraEye;
    beam.halfWidth = 0.035;
    const bool lightingUp = t > 45.0;
    glBegin(GL_QUADS);
    for (int32_t f = 0; f < drawn; ++f) {
        Vector3 a, b, c;
        meshWorldTriangle(ctx, kMoonHouseMesh, 0, f, world, a, b, c);
        // Front and back strands sag apart a little, each edge by its own amount.
        const float sag = (a.z <= 0.0f ? -1.0f : 1.0f) * static_cast<float>(randomUnit() * 0.05);
        a.y += sag;
        b.y += sag;
        if (!isWireEdge(a, b)) {
            continue;
        }
        if (lightingUp) {
            const double e = easePulse(clamp01((t - 46.0 + 0.0002 * f) * 0.3), 3.0);
            colour3(0.8 * e, e, 0.4 * e);
        }
        beam.a = a;
        beam.b = b;
        drawBeamQuad(beam);
        if (lightingUp && (f & 1) != 0) {
            drawSecondStrand(beam);
        }
    }
    glEnd();
}

void drawWireSparks(MoonScene& scene, DemoContext& ctx, double t) {
    bindTexture(ctx, kMoonDisc);
    glDisable(GL_TEXTURE_2D);
    seedRandom(100000);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDepthMask(GL_FALSE);
    glFogi(GL_FOG_MODE, GL_EXP);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glFogfv(GL_FOG_COLOR, black);
    glFogf(GL_FOG_DENSITY, 0.51f);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glEnable(GL_FOG);
    double v = clamp01((t - 30.0) * 0.25);
    if (t > 45.0) {
        colour3(0.6, 0.3, 0.2);
        v = 1.0 - 3.0 * easePulse(clamp01((t - 47.0) * 0.4), 4.0);
    } else {
        colour3(0.3, 0.6, 0.4);
    }
    const double halfWidth = 0.014;
    for (int32_t i = 0; i < 90; ++i) {
        const double r = randomUnit();
        const double r2 = randomUnit();
        const double from = 40.0 * frac((r + 0.5) * 0.02 * t + 10.0 * r2);
        if (v < 0.999) {
            const double to = from + 0.03 - 0.03 * v;
            SplineRibbon spark;
            spark.eye = ctx.cameraEye;
            spark.spline = &scene.wirePathInner;
            spark.segments = 10;
            spark.start = &from;
            spark.end = &to;
            spark.halfWidth = &halfWidth;
            spark.glTexture = 0;
            drawSplineTube(spark);
        }
    }
    glDisable(GL_FOG);
}

void drawFallingWire(MoonScene& scene, DemoContext& ctx, double t) {
    Spline& path = scene.wirePath;
    const Spline& inner = scene.wirePathInner;
    if (t > 17.0) {
        const int32_t n = std::min({kMoonWirePathPoints, path.count, inner.count});
        for (int32_t k = 0; k < n; ++k) {
            const double drop = std::max(0.0, t - 17.0 - 0.05 * k);
            const Vector3& from = inner.points[static_cast<size_t>(k)];
            path.points[static_cast<size_t>(k)] =
                Vector3(from.x, static_cast<float>(from.y - drop * drop), from.z);
        }
    }
    if (t > 5.0 && t < 25.0) {
        glColor4f(0.75f, 0.75f, 0.78f, 1.0f);
        const double halfWidth = 0.059;
        const double repeat = 1000.0;
        SplineTubeC tube;
        tube.eye = ctx.cameraEye;
        tube.spline = &path;
        tube.segments = 1300;
        tube.halfWidth = &halfWidth;
        tube.repeat = &repeat;
        tube.glTexture = static_cast<int32_t>(textureNameOf(ctx, kMoonBarbWire));
        drawSplineTubeC(tube);
    }
}

// The ground of the water scene: a Delaunay mesh over random points whose heights follow the
// fluid's speed image, grown out from the centre and lit by the scene's light, and the glowing
// first edges of its triangles.
#include "framework/demo_context.h"
#include "math/random.h"
#include "render/camera.h"
#include "render/effects.h"
#include "render/primitives.h"
#include "scenes/common/scene_helpers.h"
#include "scenes/water/water_layers.h"
#include "scenes/water/water_scene.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kGroundEnd = 61.0;
constexpr int32_t kImageSize = kWaterFluidSize;

// Column (or row) 0 .. 62 of the doubled image grid for a ground coordinate in -25 .. 25. The
// super-triangle's corners lie far outside the ground, so the index is clamped at 0 as well.
int32_t reliefIndex(float coordinate) {
    const double index = std::min((coordinate + 25.0) * 0.02 * 64.0, 62.0);
    return std::max(0, static_cast<int32_t>(index));
}

// Share of the triangles still drawn: all until 53 s, none from 56.3 s.
double groundShare(double t) {
    return 1.0 - clamp01((t - 53.0) * 0.3);
}

// The corners of a quad facing the eye between a and b, as drawBeamQuad emits them.
void appendBeamQuad(std::vector<float>& out, const Vector3& eye, const Vector3& a, const Vector3& b,
                    float halfWidth) {
    Vector3 side = cross(subtract(eye, a), subtract(eye, b));
    normalize(side);
    side = scale(side, halfWidth);
    for (const Vector3& v : {add(a, side), subtract(a, side), subtract(b, side), add(b, side)}) {
        out.insert(out.end(), {v.x, v.y, v.z});
    }
}

} // namespace

int32_t groundReliefPixel(const Vector3& p) {
    const int32_t column = reliefIndex(p.x) / 2;
    const int32_t row = reliefIndex(p.y) / 2;
    return 3 * (row * kImageSize + column);
}

void raiseGroundRelief(WaterScene& scene) {
    const std::vector<uint8_t>& image = scene.fluid.image;
    if (image.size() < static_cast<size_t>(3 * kImageSize * kImageSize)) {
        return;
    }
    for (Vector3& p : scene.groundPoints) {
        const int32_t ix = reliefIndex(p.x);
        const int32_t iy = reliefIndex(p.y);
        const double s = std::min<int32_t>(image[groundReliefPixel(p)], 128);
        const double rho =
            2.4 * std::sqrt(static_cast<double>((ix - 32) * (ix - 32) + (iy - 32) * (iy - 32)));
        p.z = static_cast<float>(0.05 * s + 2.0 - 200.0 / (rho + 1.0));
    }
}

void drawGround(WaterScene& scene, DemoContext& ctx, double t) {
    applyLight(ctx);
    const double c = clamp01(t - 30.0);
    const double ambient[3] = {0.01, 0.045, 0.03};
    const double diffuse[3] = {(0.2 + 0.75 * c) / 2.0, (0.99 - 0.5 * c) / 2.0,
                               (0.9 - 0.6 * c) / 2.0};
    setMaterialColours(ctx, &ambient[0], &ambient[1], &ambient[2], &diffuse[0], &diffuse[1],
                       &diffuse[2]);
    applyMaterialColours(ctx);
    seedRandom(10000);
    const double g = std::max(4.0 * t, 0.0);
    const double k = groundShare(t);
    if (!(t < kGroundEnd)) {
        return;
    }
    // One batch, as the triangles come: flat normal and three corners each.
    static std::vector<float> positions;
    static std::vector<float> normals;
    positions.clear();
    normals.clear();
    const double limit = scene.groundTriangleCount * k;
    for (int32_t i = 0; i < limit; ++i) {
        const Triangle& tri = scene.groundTriangles[i];
        const Vector3& a = scene.groundPoints[tri.p1];
        const Vector3& b = scene.groundPoints[tri.p2];
        const Vector3& cc = scene.groundPoints[tri.p3];
        if (!(length(a) < g)) {
            continue;
        }
        Vector3 ab = subtract(b, a);
        Vector3 ac = subtract(cc, a);
        normalize(ab);
        normalize(ac);
        const Vector3 n = scale(cross(ab, ac), 2.0f);
        for (const Vector3* v : {&a, &b, &cc}) {
            normals.insert(normals.end(), {n.x, n.y, n.z});
            positions.insert(positions.end(), {v->x, v->y, v->z});
        }
    }
    if (positions.empty()) {
        return;
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    glNormalPointer(GL_FLOAT, 0, normals.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(positions.size() / 3));
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void drawGroundEdges(WaterScene& scene, DemoContext& ctx, double t) {
    glDisable(GL_FOG);
    const double ambient[3] = {0.07, 0.02, 0.25};
    const double diffuse[3] = {0.1, 0.4, 0.5};
    setMaterialColours(ctx, &ambient[0], &ambient[1], &ambient[2], &diffuse[0], &diffuse[1],
                       &diffuse[2]);
    applyMaterialColours(ctx);
    resetFixedState();
    disableProfiles(ctx);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDepthMask(GL_FALSE);
    const double g6 = std::max(6.0 * t, 0.0);
    seedRandom(1000);
    const double c = 1.0 - clamp01(0.15 * t);
    // One quad batch from an array: each quad as drawBeamQuad makes it, facing the eye between
    // the triangle's first two corners, in the edge colour.
    static std::vector<float> corners;
    corners.clear();
    if (t < kGroundEnd) {
        const double limit = scene.groundTriangleCount * groundShare(t) - 40.0;
        for (int32_t i = 0; i < limit; ++i) {
            const Triangle& tri = scene.groundTriangles[i];
            const Vector3& a = scene.groundPoints[tri.p1];
            if (length(a) < g6) {
                appendBeamQuad(corners, ctx.cameraEye, a, scene.groundPoints[tri.p2], 0.06f);
            }
        }
    }
    glColor3f(static_cast<float>(0.2 * c), static_cast<float>(0.8 * c), static_cast<float>(c));
    if (!corners.empty()) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, corners.data());
        glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(corners.size() / 3));
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_FOG);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    enableProfiles(ctx);
}

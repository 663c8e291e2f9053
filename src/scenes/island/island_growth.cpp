// What the island grows at load: the vines that come down from the anchors and creep over the
// island, the paths that corkscrew over its surface samples, and the spirals along the paths.
// Everything is drawn from fixed seeds, so every run grows the same shapes.
#include "scenes/island/island_scene.h"

#include "framework/demo_context.h"
#include "math/geometry.h"
#include "math/random.h"
#include "render/camera.h"
#include "render/particles.h"

#include <algorithm>
#include <cmath>

const Vector3 kIslandAnchors[kIslandAnchorCount] = {
    Vector3(2.59f, 2.66f, 0.4f),       Vector3(1.8725f, -0.863333f, 0.8f),
    Vector3(1.785f, -0.63f, 1.6f),     Vector3(2.5725f, -2.03f, 1.8f),
    Vector3(1.7675f, -1.82f, 0.2f),    Vector3(-1.68f, -3.05667f, 0.4f),
    Vector3(-2.625f, -1.21333f, 1.2f), Vector3(0.525f, -2.35667f, 2.0f),
    Vector3(-2.345f, 3.66333f, 0.8f),  Vector3(-3.85f, 0.84f, -6.0f),
    Vector3(2.275f, -4.50333f, -8.2f),
};

namespace {

constexpr double kTwoPi = 6.28318530717958647692;
constexpr int32_t kVinePoints = 12;
constexpr int32_t kPathSteps = 60;
constexpr double kSpiralParameters[kIslandSpiralsPerPath] = {0.0, 30.0, 60.0, 90.0, 120.0};

// r in [-1, 1].
double signedUnit() {
    return 2.0 * randomUnit() - 1.0;
}

// Two unit vectors across the normal.
void tangentFrame(const Vector3& normal, Vector3& u, Vector3& v) {
    u = cross(normal, Vector3(0.0f, 0.0f, 1.0f));
    if (length(u) < 1e-3f) {
        u = cross(normal, Vector3(1.0f, 0.0f, 0.0f));
    }
    u = unit(u);
    v = unit(cross(normal, u));
}

// Where the island lies under `point` along `inward`: the vine is laid on the surface, a little
// above it so that its strips do not sink into the faces. The point itself when nothing is hit.
Vector3 layOnIsland(DemoContext& ctx, const Vector3& point, const Vector3& inward) {
    Ray ray;
    ray.origin = subtract(point, scale(inward, 1.5f));
    ray.direction = inward;
    Vector3 hit, hitNormal;
    if (!pickSurface(ctx, kIslandMeshSlot, 0, ray, hit, hitNormal)) {
        return point;
    }
    return add(hit, scale(unit(hitNormal), 0.04f));
}

// Three draws in turn: x, y, z, each in [-1, 1], scaled.
Vector3 signedUnitVector(double scale) {
    const double x = scale * signedUnit();
    const double y = scale * signedUnit();
    const double z = scale * signedUnit();
    return vec(x, y, z);
}

// One vine: from near the anchor down to where its ray meets the island, then a curling walk
// over the surface. Draws 25 random numbers: three for the point it hangs from, its heading and
// its curl, then two for each of the ten steps of the walk.
Spline growVine(DemoContext& ctx, const Vector3& anchor) {
    Ray ray;
    ray.origin = anchor;
    ray.direction = negate(anchor);
    Vector3 hit = anchor;
    Vector3 normal = anchor;
    if (!pickSurface(ctx, kIslandMeshSlot, 0, ray, hit, normal)) {
        hit = scale(anchor, 0.5f);
    }
    normal = unit(normal);
    const Vector3 inward = negate(normal);
    Vector3 u, v;
    tangentFrame(normal, u, v);

    Spline vine;
    // The vine hangs from a point beside the anchor and reaches the island at the hit.
    const Vector3 hang = add(anchor, signedUnitVector(0.25));
    vine.append(hang);
    double heading = kTwoPi * randomUnit();
    const double curl = 0.9 * signedUnit(); // a left or right hand for the whole vine
    Vector3 at = add(hit, scale(normal, 0.04f));
    vine.append(at);
    for (int32_t k = 2; k < kVinePoints; ++k) {
        heading += curl + 0.5 * signedUnit();
        const double stride = 0.22 + 0.16 * randomUnit();
        const Vector3 across = add(scale(u, static_cast<float>(std::cos(heading))),
                                   scale(v, static_cast<float>(std::sin(heading))));
        // Laid back onto the island along the negated normal of the hit.
        at = layOnIsland(ctx, add(at, scale(across, static_cast<float>(stride))), inward);
        vine.append(at);
    }
    vine.closed = false;
    vine.resample(80, 4);
    return vine;
}

} // namespace

void growIslandVines(DemoContext& ctx, IslandScene& scene) {
    seedRandom(50);
    scene.vines.clear();
    scene.vines.reserve(kIslandVineRounds * kIslandAnchorCount);
    for (int32_t round = 0; round < kIslandVineRounds; ++round) {
        for (const Vector3& anchor : kIslandAnchors) {
            scene.vines.push_back(growVine(ctx, anchor));
        }
    }
}

Spline islandSpiral(const Spline& path, double u) {
    const Vector3 p = path.point(u);
    const Vector3 t = unit(subtract(path.point(u + 0.02), p));
    const Vector3 j = unit(cross(t, Vector3(0.0f, 1.0f, 0.0f)));
    Spline spiral;
    for (int32_t i = 0; i < 20; ++i) {
        const double a = 0.4712389 * i;
        const Vector3 turn = subtract(scale(j, static_cast<float>(std::sin(a))),
                                      scale(t, static_cast<float>(std::cos(a))));
        spiral.append(add(p, scale(turn, static_cast<float>(0.25 * i))));
    }
    spiral.closed = false;
    spiral.resample(20, 2);
    return spiral;
}

void growIslandPaths(DemoContext& ctx, IslandScene& scene) {
    seedRandom(600);
    scene.paths.clear();
    scene.pathBases.clear();
    scene.spirals.clear();
    scene.paths.reserve(kIslandPathCount);
    scene.pathBases.reserve(kIslandPathCount);
    scene.spirals.reserve(kIslandPathCount * kIslandSpiralsPerPath);
    const int32_t samples = static_cast<int32_t>(scene.samplePositions.size());
    for (int32_t i = 0; i < kIslandPathCount; ++i) {
        Spline path;
        // Some paths reach down into the dark under the island, some up into the sky.
        for (const double z : {-8.0, 8.0}) {
            if (i % (z < 0.0 ? 5 : 3) == 1) {
                const double x = 3.0 * signedUnit();
                const double y = 3.0 * signedUnit();
                path.append(vec(x, y, z));
            }
        }
        const int32_t first = static_cast<int32_t>(randomUnit() * (samples - 1));
        const Vector3 start = samples > 0 ? scene.samplePositions[first] : Vector3();
        const double stepScale = 0.45 + 0.35 * randomUnit();
        const double angleOffset = kTwoPi * randomUnit();
        const double angleRate = 2.0 + 6.0 * randomUnit();
        const double direction = randomUnit() < 0.5 ? -1.0 : 1.0;
        const double axialStep = direction * (0.05 + 0.07 * randomUnit());
        HelixPath walk;
        traceHelixOverPoints(ctx, walk, scene.samplePositions.data(), start, samples, kPathSteps,
                             &stepScale, &angleOffset, &angleRate, &axialStep);
        for (const Vector3& p : walk.points) {
            path.append(p);
        }
        path.resample(80, 4);
        scene.paths.push_back(path);
        scene.pathBases.push_back(path);
        for (const double u : kSpiralParameters) {
            scene.spirals.push_back(islandSpiral(path, u));
        }
    }
}

// The saws' sparks: two sets of trail records, thrown from where the saws meet the island and
// falling back along -x. A record holds its velocity in slotA and its position in slotB; it
// advances only when it is drawn.
#include "scenes/island/island_scene.h"

#include "math/constants.h"
#include "math/random.h"
#include "render/primitives.h"
#include "scenes/common/scene_helpers.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSparkLifetime = 3.5;

TrailRecord& recordAt(TrailSet& set, int32_t index) {
    const int32_t last = static_cast<int32_t>(set.records.size()) - 1;
    return set.records[static_cast<size_t>(std::min(std::max(index, 0), last))];
}

// How far the cut has come: 0 at 46 s to 1.4 at 50.67 s.
double cutDepth(double t) {
    return std::min(std::max((t - 46.0) * 0.3, 0.0), 1.4);
}

// The record's step: age and position forward, the fall along -x; returns its brightness.
double advanceSpark(TrailRecord& r, double step) {
    r.age += step;
    r.slotB = add(r.slotB, scale(r.slotA, static_cast<float>(step)));
    r.slotA.x = static_cast<float>(r.slotA.x - 2.6 * step);
    return clamp01(2.0 * std::sin(kPi * r.age / r.lifetime));
}

} // namespace

void spawnSparkA(TrailSet& set, int32_t index, double t) {
    TrailRecord& r = recordAt(set, index);
    r.expired = false;
    r.age = 0.0;
    r.lifetime = kSparkLifetime;
    const double c = cutDepth(t);
    const double r1 = randomUnit(), r2 = randomUnit(), r3 = randomUnit();
    r.slotB = vec(r3 - 0.5, 0.0, 0.4 * r1 - 0.2 + 3.6 - (1.0 - 0.2 * r2) * 7.0 * c);
    const double r4 = randomUnit(), r5 = randomUnit(), r6 = randomUnit();
    r.slotA = vec(2.2 * r6 + 2.1, 0.6 * r5 - 0.3, 1.0 + 0.5 * r4);
}

void spawnSparkB(TrailSet& set, int32_t index, double t) {
    TrailRecord& r = recordAt(set, index);
    r.expired = false;
    r.age = 0.5 * randomUnit();
    r.lifetime = kSparkLifetime;
    const double c = cutDepth(t);
    const double r1 = randomUnit(), r2 = randomUnit(), r3 = randomUnit();
    r.slotB = vec(r3 - 0.5, -1.0, 0.4 * r2 - 0.2 - 3.6 + (1.0 - 0.2 * r1) * 6.0 * c);
    const double r4 = randomUnit(), r5 = randomUnit(), r6 = randomUnit();
    r.slotA = vec(2.2 * r6 + 2.1, 0.4 * r5 - 0.2, -1.0 - 0.5 * r4);
}

void drawSparkStreaks(TrailSet& set, double step, const Vector3& eye) {
    BeamQuad beam;
    beam.ownBatch = false;
    beam.eye = eye;
    for (int32_t k = 0; k < set.count; ++k) {
        int32_t index = k;
        if (!set.alive(index)) {
            continue;
        }
        TrailRecord& r = set.records[static_cast<size_t>(index)];
        const double e = advanceSpark(r, step);
        const double life = r.age / r.lifetime;
        glColor3f(static_cast<float>(e), static_cast<float>(0.6 * e * e),
                  static_cast<float>(0.2 * e * e));
        beam.a = r.slotB;
        beam.b = add(r.slotB, scale(r.slotA, static_cast<float>(0.2 * (1.0 - life))));
        beam.halfWidth = 0.026 * (1.0 - 0.7 * life * life);
        drawBeamQuad(beam);
    }
}

void drawSparkPoints(TrailSet& set, double step) {
    for (int32_t k = 0; k < set.count; ++k) {
        seedRandom(static_cast<uint32_t>(k + 1000));
        int32_t index = k;
        if (!set.alive(index)) {
            continue;
        }
        TrailRecord& r = set.records[static_cast<size_t>(index)];
        const double e = advanceSpark(r, step);
        glColor3f(static_cast<float>(e), static_cast<float>(0.4 * e * e),
                  static_cast<float>(0.1 * e * e));
        glVertex3f(r.slotB.x, r.slotB.y, r.slotB.z);
    }
}

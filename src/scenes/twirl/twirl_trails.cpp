// The twirl scene's trails: dark blue flakes and warm sparks thrown out of a ring around the x
// axis between seconds 22 and 40, falling and then floating up over their three-second lives.
#include "scenes/twirl/twirl_layers.h"

#include "framework/demo_context.h"
#include "math/constants.h"
#include "math/random.h"
#include "render/primitives.h"
#include "scenes/common/quad_batch.h"
#include "scenes/common/scene_helpers.h"
#include "scenes/twirl/twirl_scene.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

// Every spawned record gets this lifetime; ageTrail divides age by it, so a trail's share of life
// reaches 1 after 3 s.
constexpr double kTrailLifetime = 3.0;
// The lift is added to the velocity's y after the position step, so a throw starting downward at
// -20 per second turns upward after about 20 / 32.6 ≈ 0.61 s.
constexpr double kLift = 32.6; // upward pull on the velocity per second

// The spawner both kinds share: a ring of `ringRadius` round the x axis that slides towards -x
// from 32 s, thrown out at `speedFactor` with a downward pull of (pullScale r)^4.
void spawnTrail(double t, TrailSet& set, int32_t index, double ringRadius, double pullScale,
                double speedFactor, double scaleBase) {
    // The chosen record is overwritten whatever it held; resetting expired and age restarts it. A
    // negative index is clamped to record 0.
    TrailRecord& record = set.records[static_cast<size_t>(std::clamp(index, 0, set.count))];
    record.expired = false;
    record.age = 0.0;
    record.lifetime = kTrailLifetime;
    const double a = 2.0 * kPi * randomUnit();
    // x stays 40 until 32 s and then slides 7 units per second towards -x (at t = 36 the ring sits
    // at x = 12). y and z lie on the ring at angle a.
    record.slotB = vec(40.0 - 7.0 * std::max(0.0, t - 32.0), ringRadius * std::sin(a),
                       ringRadius * std::cos(a));
    // For a draw u this is speedFactor (10 + 8u); a leaf with u = 0.5 gets 1.4 · 14 = 19.6.
    const double speed = speedFactor * (10.0 + 8.0 * randomUnit());
    // The fourth power keeps most pulls small: with pullScale 1.15, u = 1 gives about 1.75 but u =
    // 0.5 gives only about 0.11.
    const double pull = std::pow(pullScale * randomUnit(), 4.0);
    Vector3 scatter;
    randomVector(scatter);
    // Before the scatter is added, the y velocity is -speed (pull + |sin a|), never upward, so
    // every trail starts out falling. The z velocity follows cos a, the ring's own z direction.
    record.slotA = add(vec(0.0, speed * (-pull - std::fabs(std::sin(a))), speed * std::cos(a)),
                       scale(scatter, 3.6f));
    // slotC serves leaves as the axis their quad spins about.
    randomVector(record.slotC);
    const double shade = randomUnit() - 0.5;
    const double scale1 = scaleBase + 0.7 * randomUnit();
    const double scale2 = scaleBase + 0.7 * randomUnit();
    // slotD packs the shade and, for leaves, the two quad extents. Spark drawing reads only
    // slotD.x, and uses it as a brightness factor.
    record.slotD = vec(shade, scale1, scale2);
}

// Ages and moves a record; returns its share of life.
double ageTrail(TrailRecord& record, double step) {
    record.age += step;
    const double f = record.age / record.lifetime;
    // The position moves with the velocity from before this step's lift, so lift first shows one
    // step later.
    record.slotB = add(record.slotB, scale(record.slotA, static_cast<float>(step)));
    record.slotA.y = static_cast<float>(record.slotA.y + kLift * step);
    return f;
}

} // namespace

void spawnLeafTrail(double t, TrailSet& set, int32_t index) {
    spawnTrail(t, set, index, 4.6, 1.15, 1.4, 0.6);
}

void spawnSparkTrail(double t, TrailSet& set, int32_t index) {
    spawnTrail(t, set, index, 2.6, 1.17, 0.8, 0.4);
}

void drawLeafTrail(TrailSet& set, double step, int32_t index, QuadBatch& batch) {
    if (!set.alive(index)) {
        return;
    }
    TrailRecord& record = set.records[static_cast<size_t>(index)];
    const double f = ageTrail(record, step);
    // c climbs to 1 once 3 sin(πf) reaches 1, at f ≈ 0.108 (about 0.32 s). It holds until f ≈
    // 0.892 and falls to 0 at f = 1, so flakes grow in and shrink out.
    const double c = clamp01(3.0 * std::sin(kPi * f));
    const double shade = record.slotD.x;
    // A flake scaled to nothing covers no pixel.
    if (!(c > 0.0)) {
        return;
    }
    // g maps shade -0.5..0.5 to 0.25..0.75, so the darkest flakes get a third of the brightest's
    // colour.
    const double g = (shade + 1.0) * 0.5 * c;
    const float rgba[4] = {static_cast<float>(0.16 * g), static_cast<float>(0.23 * g),
                           static_cast<float>(0.36 * g), 1.0f};
    const float sx = static_cast<float>(record.slotD.y * c);
    const float sz = static_cast<float>(record.slotD.z * c);
    // The quad lies flat in the local xz-plane. Its second corner's z follows shade, so each flake
    // has its own skew.
    const Vector3 local[4] = {Vector3(-1.0f, 0.0f, -1.0f),
                              Vector3(-1.0f, 0.0f, static_cast<float>(0.8 * shade)),
                              Vector3(1.3f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, -1.0f)};
    // The spin rate runs from 165 (shade -0.5) to 335 (shade 0.5) per second of age.
    const double spin = (170.0 * shade + 250.0) * record.age;
    Vector3 corners[4];
    for (int k = 0; k < 4; ++k) {
        // Scaling comes before rotation, so the flake turns rigidly about slotC around its own
        // position.
        const Vector3 scaled(local[k].x * sx, 0.0f, local[k].z * sz);
        corners[k] = add(record.slotB, rotatedAboutAxis(scaled, spin, record.slotC));
    }
    batch.add(corners, rgba);
}

void drawSparkTrail(TrailSet& set, const Vector3& eye, double step, int32_t index,
                    QuadBatch& batch) {
    if (!set.alive(index)) {
        return;
    }
    TrailRecord& record = set.records[static_cast<size_t>(index)];
    const double f = ageTrail(record, step);
    const double k = record.slotD.x * clamp01(3.0 * std::sin(kPi * f));
    // Sparks of no brightness (or a negative one, which comes out black) add nothing.
    if (skipBlankDraw(k)) {
        return;
    }
    const float rgba[4] = {static_cast<float>(k), static_cast<float>(0.81 * k),
                           static_cast<float>(0.5 * k), 1.0f};
    // The streak reaches 0.3 (1 - f)^4 seconds of travel ahead: 0.3 at birth, about 0.019 at
    // mid-life and 0 at the end.
    const double tail = 1.0 - f;
    const Vector3 end =
        add(record.slotB, scale(record.slotA, static_cast<float>(0.3 * tail * tail * tail * tail)));
    Vector3 corners[4];
    beamQuadCorners(eye, record.slotB, end, 0.27 * k, corners);
    batch.add(corners, rgba);
}

void drawTrails(TwirlScene& scene, DemoContext& ctx, const TwirlFrame& frame) {
    const double t = frame.t;
    glDisable(GL_LIGHTING);
    glColor3f(1.0f, 1.0f, 1.0f);
    // Reseeding from t makes the spawned throws depend only on the frame time, not on earlier
    // frames.
    seedRandom(seedFromValue(t * 100000.0 + 1000.0));
    if (t > 22.0 && t < 40.0) {
        // At a 1/60 s step, 170 · step ≈ 2.83 rounds up to 3, giving 6 leaves and 24 sparks this
        // frame. A step of 0 spawns none.
        const int32_t repeats = static_cast<int32_t>(std::ceil(170.0 * frame.step));
        for (int32_t n = 0; n < repeats; ++n) {
            for (int k = 0; k < 2; ++k) {
                // The counter wraps to 0 past its limit, so new trails overwrite the oldest slots
                // in turn.
                scene.leafRing = scene.leafRing + 1 > kLeafRingLimit ? 0 : scene.leafRing + 1;
                spawnLeafTrail(t, scene.leafTrails, scene.leafRing);
            }
            for (int k = 0; k < 8; ++k) {
                scene.sparkRing = scene.sparkRing + 1 > kSparkRingLimit ? 0 : scene.sparkRing + 1;
                spawnSparkTrail(t, scene.sparkTrails, scene.sparkRing);
            }
        }
    }
    glDisable(GL_TEXTURE_2D);
    // The batch is static and reused by both passes, each clearing it first.
    static QuadBatch batch;
    glDisable(GL_BLEND);
    // Leaves are drawn, and so aged, only from 22 s on, and opaquely with blending off. Sparks are
    // aged and drawn every frame.
    if (t > 22.0) {
        batch.clear();
        for (int32_t index = 0; index < scene.leafTrails.count; ++index) {
            drawLeafTrail(scene.leafTrails, frame.step, index, batch);
        }
        batch.draw();
    }
    glEnable(GL_BLEND);
    batch.clear();
    for (int32_t index = 0; index < scene.sparkTrails.count; ++index) {
        drawSparkTrail(scene.sparkTrails, ctx.cameraEye, frame.step, index, batch);
    }
    batch.draw();
    // After the fixed state is reset, additive blending is left switched on for whatever draws
    // next.
    resetFixedState();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
}

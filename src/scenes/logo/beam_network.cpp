#include "scenes/logo/beam_network.h"

#include "math/random.h"

#include <cmath>

namespace {

constexpr int kRingBeams = 10;
constexpr double kRingStep = 0.6283185307179586; // 2 pi / 10
constexpr double kRingRadius = 3.0;
constexpr double kStartSpeed = 0.5;
constexpr int32_t kStartId = 6;
constexpr float kTailOffset = 0.001f; // segments start just off the origin
constexpr float kHeadZone = 0.98f;    // a crossing stops a beam only in its last 2 %
constexpr int kBranchPoints = 6;
constexpr int32_t kBranchingLimit = 100; // no branching after an update with this many active

struct Segment {
    Vector3 a;
    Vector3 b;
};

Segment segmentOf(const Beam& beam) {
    return {add(beam.origin, scale(beam.direction, kTailOffset)),
            add(beam.origin, scale(beam.direction, static_cast<float>(beam.length)))};
}

// True when beam i's head has reached another beam's segment; the scan stops at the first one.
bool headHitsAnotherBeam(const std::vector<Beam>& beams, size_t i) {
    const Segment own = segmentOf(beams[i]);
    for (size_t j = 0; j < beams.size(); ++j) {
        if (j == i) {
            continue;
        }
        const Segment other = segmentOf(beams[j]);
        const CrossingParameters p = segmentCrossing(own.a, own.b, other.a, other.b);
        if (p.s > kHeadZone && p.s < 1.0f && p.u > 0.0f && p.u < 1.0f) {
            return true;
        }
    }
    return false;
}

// Up to six branches, each at right angles to the parent in the xy plane, once the beam has
// grown past 0.3 + its random value for that branch point.
void branchFrom(std::vector<Beam>& beams, size_t i) {
    for (int k = 0; k < kBranchPoints; ++k) {
        const Beam& parent = beams[i];
        if (!(parent.speed > 0.1 && parent.markers[k] == 0 &&
              parent.randomValues[k] < parent.length - 0.3)) {
            continue;
        }
        beams[i].markers[k] = 1;
        const Vector3 head = headOf(parent);
        Vector3 side(0.0f, 0.0f, 1.0f);
        if (randomUnit() < 0.5) {
            side = Vector3(0.0f, 0.0f, -1.0f);
        }
        Vector3 n = cross(side, parent.direction);
        randomUnit(); // drawn without effect; keeps the sequence of draws
        normalize(n);
        const double speed = (randomUnit() * 0.25 + 0.75) * parent.speed;
        const int32_t id = parent.id - 1;
        Beam branch;
        branch.start(add(head, scale(n, kTailOffset)), n, &speed, id);
        beams.push_back(branch); // invalidates `parent`; it is read again next round
    }
}

} // namespace

CrossingParameters segmentCrossing(const Vector3& a, const Vector3& b, const Vector3& c,
                                   const Vector3& d) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float ex = d.x - c.x;
    const float ey = d.y - c.y;
    const float wx = a.x - c.x;
    const float wy = a.y - c.y;
    float den = dx * ey - dy * ex;
    if (std::fabs(den) < 1e-6f) {
        den = 1e-6f;
    }
    CrossingParameters p;
    p.s = (ex * wy - wx * ey) / den;
    p.u = (dx * wy - dy * wx) / den;
    return p;
}

void BeamNetwork::build() {
    beams.clear();
    activeCount = 0;
    const double speed = kStartSpeed;
    for (int i = 0; i < kRingBeams; ++i) {
        const double a = i * kRingStep;
        const Vector3 origin(static_cast<float>(kRingRadius * std::sin(a)),
                             static_cast<float>(kRingRadius * std::cos(a)), 0.0f);
        Vector3 inwards(static_cast<float>(-std::sin(a)), static_cast<float>(-std::cos(a)), 0.0f);
        normalize(inwards);
        randomUnit(); // drawn and discarded
        const double r = randomUnit();
        const Vector3 direction = add(inwards, Vector3(static_cast<float>(0.1 * r), 0.0f, 0.0f));
        Beam beam;
        beam.start(origin, direction, &speed, kStartId);
        beams.push_back(beam);
        // The second beam is started (and draws its random values) at every ring position but
        // kept only at the odd ones.
        const Vector3 nearby(static_cast<float>(kRingRadius * std::sin(a + 0.01)),
                             static_cast<float>(kRingRadius * std::cos(a + 0.01)), 0.0f);
        Beam second;
        second.start(nearby, direction, &speed, kStartId);
        if (i % 2 == 1) {
            beams.push_back(second);
        }
    }
    for (int j = -3; j <= 2; ++j) {
        Beam tooth;
        tooth.start(Vector3(1.3f, static_cast<float>(0.04 * j), 0.0f), Vector3(-1.0f, 0.0f, 0.0f),
                    &speed, kStartId);
        beams.push_back(tooth);
    }
}

void BeamNetwork::update(double dt) {
    const int32_t previous = activeCount;
    activeCount = 0;
    // The size is read again every round: branches appended below are handled in this update.
    for (size_t i = 0; i < beams.size(); ++i) {
        if (beams[i].active) {
            activeCount += 1;
            if (headHitsAnotherBeam(beams, i)) {
                beams[i].active = false;
                beams[i].length -= 0.001;
            }
        }
        beams[i].advance(&dt);
        if (previous < kBranchingLimit && beams[i].active) {
            branchFrom(beams, i);
        }
    }
}

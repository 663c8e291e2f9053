// The logo scene's beam network: beams that grow from a ring and a short comb, branch at random
// at right angles and stop where a beam's head runs into another beam.
#pragma once

#include "render/particles.h"

#include <cstdint>
#include <vector>

struct BeamNetwork {
    std::vector<Beam> beams; // append-only while the scene runs; index order is the draw order
    int32_t activeCount = 0; // beams found active by the last update

    // The 21 starting beams: ten from the ring, five second ring beams at the odd ring
    // positions, and the comb of six. Draws random numbers (the caller seeds the generator).
    void build();
    // One growth step of dt seconds: collisions, growth and branching, in index order. Beams
    // appended during the update are handled in the same update, after the older ones.
    void update(double dt);
};

// A beam's head: its origin moved its length along its direction.
inline Vector3 headOf(const Beam& beam) {
    return add(beam.origin, scale(beam.direction, static_cast<float>(beam.length)));
}

// Where the segment a-b first crosses the segment c-d in the xy plane: s along a-b, u along
// c-d. Parallel segments use a tiny positive determinant instead of 0.
struct CrossingParameters {
    float s = 0.0f;
    float u = 0.0f;
};
CrossingParameters segmentCrossing(const Vector3& a, const Vector3& b, const Vector3& c,
                                   const Vector3& d);

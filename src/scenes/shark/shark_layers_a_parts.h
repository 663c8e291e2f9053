// The pieces of the shark scene's first layer routine (shark_layers_a.cpp), one file for each
// thing it draws, and the small vector and camera-record helpers they share.
#pragma once

#include "framework/demo_context.h"
#include "math/vector3.h"

#include <cstdint>

class SharkScene;
struct BranchNode;

// Where the seeded row puts the aquarium (box 18) once it has settled: the fixed light looks
// down on it and the bubbles of its capture rise inside it.
const Vector3 kAquariumRest(7.39f, -2.16f, -4.33f);

inline Vector3 plus(const Vector3& a, const Vector3& b) {
    return Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}

inline Vector3 minus(const Vector3& a, const Vector3& b) {
    return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}

inline Vector3 times(const Vector3& a, double s) {
    const float f = static_cast<float>(s);
    return Vector3(a.x * f, a.y * f, a.z * f);
}

// unit, but left marked valid (state 1) rather than unit length: a later normalize of the result
// divides by its length once more, as the aquarium path's frames always have.
inline Vector3 unitMarkedValid(Vector3 v) {
    v = unit(v);
    v.state = 1;
    return v;
}

inline CameraRecord record(const Vector3& eye, const Vector3& target, const Vector3& up) {
    return CameraRecord{eye, target, up};
}

inline CameraRecord blendRecords(const CameraRecord& from, const CameraRecord& to, double weight) {
    const Vector3 a[3] = {from.eye, from.target, from.up};
    const Vector3 b[3] = {to.eye, to.target, to.up};
    Vector3 out[3];
    lerpTriangle(out, weight, a, b);
    return CameraRecord{out[0], out[1], out[2]};
}

// ---- shark_aquarium.cpp -------------------------------------------------------------------------

// The aquarium's light: its own orbit, shrinking from 52 s, settling from 48 s on a fixed light
// above and in front of the aquarium.
CameraRecord aquariumLight(double t);

// The two sharks swimming their spirals out of the aquarium (at scene.floatOffset), each with a
// dark trail over its last stretch until 64 s.
void drawSharkSchool(SharkScene& scene, DemoContext& ctx, const CameraRecord& light, double t);

// Glowing wakes behind the two sharks and their fins standing on the path (`light` is unused).
void drawSharkWakes(SharkScene& scene, DemoContext& ctx, const CameraRecord& light, double t);

// ---- shark_captures.cpp -------------------------------------------------------------------------

// The aquarium picture (59.5 < t < 77): the sharks on their paths and a shark turning in the
// water, with bubbles, over deep teal; copied into texture 798.
void captureAquarium(SharkScene& scene, DemoContext& ctx, const CameraRecord& light, double t);

// The intro picture (2 to 23.6 s): the wire curl grows in, filmed by an orbiting camera, with
// sparks, dust, the previous captures' glow and a darkening border; copied into texture 798.
void captureIntro(SharkScene& scene, DemoContext& ctx, double t);

// ---- shark_boxes.cpp ----------------------------------------------------------------------------

// Twenty boxes rise from 30 units below into view one after another (from -4 to 14 s) and sink
// away after 19 s, each turning about its own axis.
void drawTumblingBoxes(SharkScene& scene, DemoContext& ctx, const CameraRecord& light, double t);

// The floating boxes and their twins from 24 s. Box 18 is the aquarium: the sharks swim in it,
// its surface shows the aquarium capture and the wakes follow it.
void drawFloatingBoxes(SharkScene& scene, DemoContext& ctx, const CameraRecord& orbit, double t);

// ---- shark_sky.cpp ------------------------------------------------------------------------------

// The night sky box, turning and fading in from 17 s.
void drawSky(DemoContext& ctx, double t);

// Black exponential fog (left off until tree B) and the blend state the clouds, birds and lamps
// start from.
void setUpFog();

// Pale violet clouds that rise and drift towards -z from 26 s and fade after 80.5 s.
void drawClouds(SharkScene& scene, DemoContext& ctx, double t);

// Dark birds flapping across the clouds between 26 and 51 s.
void drawBirds(DemoContext& ctx, double t);

// Two lamps glowing from 28 s, and a third between 60 and 81 s.
void drawLamps(SharkScene& scene, DemoContext& ctx, double t);

// ---- shark_trees.cpp ----------------------------------------------------------------------------

// Tree B glows in the fog: additive ribbons and blobs of light at a third of its tips.
void drawBranchTreeB(SharkScene& scene, DemoContext& ctx, const BranchNode& root, double t);

// Retracts tree A (from 23 s, each branch at its own pace) and adds its ribbons in their own
// colours, without writing depth.
void drawBranchTreeA(DemoContext& ctx, BranchNode& root, double t);

// ---- shark_coils.cpp ----------------------------------------------------------------------------

// Twenty-nine coils spiralling down round a lattice, between 7 and 37.5 s.
void drawCoils(DemoContext& ctx, double t);

// ---- shark_polaroids.cpp ------------------------------------------------------------------------

// The falling polaroids, 58 w + 1 of them; before the first, tree A once more.
void drawPolaroids(SharkScene& scene, DemoContext& ctx, double t, double w);

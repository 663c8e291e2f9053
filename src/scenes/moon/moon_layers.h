// The moon scene's layer routines, shared between its files: the wire (paths built at load, the
// house outline, the sparks and the falling barbed wire) and the rosettes with their stems.
#pragma once

#include "math/vector3.h"

#include <cstdint>

class MoonScene;
struct DemoContext;

// ---- wire (moon_wire.cpp) ---------------------------------------------------------------------

// Load: the barbed wire and its inner twin from the house's horizontal edges (every 31st face
// from 30 in the first half of object 0) and the wire anchors, resampled to 100 points each. A
// house with fewer than two such edges leaves both paths empty.
void buildWirePaths(MoonScene& scene, DemoContext& ctx);
// How many faces of object 0 build the wire path: those whose a-to-b edge is horizontal
// (|dz| < 0.01) and longer than 0.2, among faces 30, 61, 92, ... of the first half.
int32_t wirePathEdgeCount(DemoContext& ctx, int32_t meshSlot);
// Black wire drawn on along the house's horizontal edges from 5 s, lighting up after 45 s.
void drawHouseWire(MoonScene& scene, DemoContext& ctx, double t);
// Green sparks running along the inner wire (t > 0.06).
void drawWireSparks(MoonScene& scene, DemoContext& ctx, double t);
// From 17 s the wire hangs from its inner twin and drops piece by piece; drawn while 5 < t < 25.
void drawFallingWire(MoonScene& scene, DemoContext& ctx, double t);

// ---- rosettes (moon_rosettes.cpp) ------------------------------------------------------------

constexpr int32_t kRosetteCount = 64;

// Cell i of the 4 x 4 x 4 lattice this frame: its jittered rest place, where it is after the
// burst, and its spin.
struct RosetteCell {
    Vector3 rest;
    Vector3 place;
    Vector3 axes[3];
    double growth = 0.0;
};

// Seeds the generator and lays out the 64 cells for time t (the same layout for the rosettes
// and their stems).
void layOutRosettes(double t, RosetteCell cells[kRosetteCount]);
// Dark red ragged discs (20 < t < 38).
void drawRosettes(double t);
// Barbed-wire stems from the lattice anchors down to the rosettes (7 < t < 37).
void drawRosetteStems(DemoContext& ctx, double t);
// One rosette: a spiral fan of 70 ragged rim points in greys, and a dark red strip curling out
// of the disc along the third axis. Growth 0 draws a point, 1 the full size.
void drawRosette(double growth, const Vector3& centre, const Vector3 axes[3]);

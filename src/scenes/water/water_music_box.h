// The music box of the water scene's second half: the clockwork table that places and turns
// every metal part, and the box's choreography (lid, base, hourglass) as functions of the scene
// time, so the drawing routine and the tests read the same numbers.
#pragma once

#include "math/vector3.h"

#include <cstdint>

constexpr double kMusicBoxStart = 61.0;
constexpr int32_t kClockworkRowCount = 23;

// One part of the clockwork: a music-box object placed on a vertical axis above the box base.
struct ClockworkRow {
    int32_t object;
    float x, y, z;         // offset from the box base
    double speed;          // degrees per degree of the master angle A = 2t (unused when striking)
    bool strike;           // swings 0 .. 56.5 degrees and back once a second instead of turning
    double throwStart;     // the second from which the part is thrown up
    double liftWeight;     // weight of the row's random value in its lift
    bool tiltFromPrevious; // tips over with the lift of the row before it, not its own
    double bobAmplitude;   // z += amplitude clamp01(3 sin(pi t + bobPhase))
    double bobPhase;
};

extern const ClockworkRow kClockworkRows[kClockworkRowCount];

// Where a part is drawn this frame.
struct ClockworkPose {
    int32_t object = 0;
    Vector3 offset;
    Vector3 axis;
    double angle = 0.0; // degrees
    double lift = 0.0;  // its own J
};

// The strike swing: 18 pi |sin(pi t + 2.92...)|^5 degrees.
double clockworkStrikeAngle(double t);

// Every row's pose at time t over the box base `base`, in table order. Reseeds the generator
// (400) and draws one random value per row, as the drawing does.
void clockworkPoses(double t, const Vector3& base, ClockworkPose poses[kClockworkRowCount]);

// The height of the box base: up 17 units between 65 and 72.7 s, settling 4.5 units by 78.3 s;
// with `falling`, also the drop from 87 s.
double musicBoxBaseHeight(double t, bool falling);

// The fade of the box and glass effects ("alpha2"): in over 0.67 s from 61 s, out from 84 s.
double musicBoxFade(double t);

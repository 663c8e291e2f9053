// Catmull-Rom splines through Vector3 control points (camera paths, ropes, vines, ribbons), and
// the two scalar curves that shape time-driven values.
//
// The parameter runs in control-point units: t = i is control point i.
#pragma once

#include <cstdint>
#include <vector>

#include "math/vector3.h"

struct Spline {
    std::vector<Vector3> points;
    std::vector<Vector3> second; // optional channel (for example per-point up vectors)
    std::vector<Vector3> third;  // optional channel
    int32_t channels = 3;        // how many arrays frame() evaluates
    bool closed = true;          // point(): wrap around at the ends, or clamp
    int32_t count = 0;           // control points in use

    // Frees the three arrays, count 0, channels 3; closed is kept.
    void clear();
    void append(const Vector3& v);

    // Position at t, wrapping when closed and clamping to the end points otherwise.
    Vector3 point(double t) const;

    // Position and, when channels allows, the second and third channels at t, always wrapping.
    // Writes nothing for fewer than two points; with no points at all every output becomes
    // (100, 0, 0). A null output is skipped, as is a channel whose array is shorter than count.
    void frame(double t, Vector3* position, Vector3* secondOut, Vector3* thirdOut) const;

    // Replaces the control points by newCount points evenly spaced by arc length, measured with
    // perSegment chords per control point. All three arrays then hold the new points.
    void resample(int32_t newCount, int32_t perSegment);
};

// Cosine ease from 0 (t = 0) to 1 (t = 1); larger k rises later and steeper. t must be in [0, 1].
double easePulse(double t, double k);

// t0 until t reaches t0, then a saturating rise from t0 towards target at the given rate.
double softApproach(double t, double t0, double target, double rate);

// The layer routines of the twirl scene's shadowed pass, in the order drawTwirlLayers calls them.
// Each takes what the frame shares (the scene, its time and step, the rope's path this frame).
#pragma once

#include "math/spline.h"
#include "math/vector3.h"
#include "render/particles.h"

#include <cstdint>

class TwirlScene;
struct DemoContext;

struct TwirlFrame {
    double t = 0.0;    // the scene's localTime
    double step = 0.0; // the scene's scaled step, the simulations' step
    Spline ropePath;   // the rope's nodes this frame, an open curve
};

// twirl_sprites.cpp
void drawRisingClouds(DemoContext& ctx, const TwirlFrame& f);
void drawDustPoints(DemoContext& ctx, const TwirlFrame& f);
void drawDriftingClouds(DemoContext& ctx, const TwirlFrame& f);
void drawRopeBlobs(DemoContext& ctx, const TwirlFrame& f);
void drawLeaves(DemoContext& ctx, const TwirlFrame& f);

// twirl_lines.cpp
void drawHelixFilaments(TwirlScene& scene, DemoContext& ctx, const TwirlFrame& f);
void drawHelixRibbons(TwirlScene& scene, DemoContext& ctx, const TwirlFrame& f);
void drawCurl(TwirlScene& scene, DemoContext& ctx, const TwirlFrame& f);
// A tube along the path: `length` parameter units in `ringsPerLength` rings of `sides` sides,
// drawn only where the arc length from the path's start exceeds `cutOff`. Nothing below radius
// 0.001.
void drawTubeAlongPath(const Spline& path, const Vector3& up, double cutOff, double length,
                       int32_t ringsPerLength, int32_t sides, double uRepeat, double vRepeat,
                       double radius);

// twirl_trails.cpp: the records are TrailSet records (slotA velocity, slotB position, slotC spin
// axis, slotD shade and two scales).
void spawnLeafTrail(double t, TrailSet& set, int32_t index);
void spawnSparkTrail(double t, TrailSet& set, int32_t index);
// Age and move a live record, then add its quad to the batch (the flakes: opaque quads; the
// sparks: beam quads seen from `eye`). A record that is not alive is left alone.
struct QuadBatch;
void drawLeafTrail(TrailSet& set, double step, int32_t index, QuadBatch& batch);
void drawSparkTrail(TrailSet& set, const Vector3& eye, double step, int32_t index,
                    QuadBatch& batch);
void drawTrails(TwirlScene& scene, DemoContext& ctx, const TwirlFrame& f);

// Building blocks for particle-like effects shared by several scenes: point-sprite state, random
// samples over a mesh surface, a helix walk snapped to a point cloud, a growing beam and a store
// of trail records with a lifetime test. Scenes own the drawing and most field meanings.
#pragma once

#include "math/spline.h"
#include "math/vector3.h"

#include <cstdint>
#include <vector>

struct DemoContext;

void enablePointSprites();
void disablePointSprites();
// Point size falls with the square of the eye distance: attenuation (0, 0, q).
void setPointAttenuation(const double* q);

// n area-uniform random points on the mesh at the animation time, with interpolated normals,
// tangent attributes and cross(attribute, normal). Exactly three random draws per sample: face,
// then u, then v.
void scatterOnMesh(DemoContext& ctx, int32_t meshSlot, int32_t count, double time,
                   Vector3* positions, Vector3* normals, Vector3* crosses, Vector3* attributes);

struct HelixPath {
    std::vector<Vector3> points;
    int32_t count = 0; // incremented with every appended point
};

// A corkscrew along x from `start`, each step snapped to the nearest cloud point; the stored
// points sit 5 % further from the origin than the cloud points. An empty cloud adds nothing.
void traceHelixOverPoints(DemoContext& ctx, HelixPath& out, const Vector3* cloud,
                          const Vector3& start, int32_t cloudSize, int32_t steps,
                          const double* stepScale, const double* angleOffset,
                          const double* angleRate, const double* axialStep);

struct Beam {
    Vector3 origin;
    Vector3 direction; // unit length
    Vector3 startDirection;
    double length = 0.0;
    double progress = 0.0;
    double speed = 0.0;
    bool active = false;
    int32_t id = 0;
    double randomValues[10] = {};
    int32_t markers[10] = {};

    // Ten random draws, one per random value.
    void start(const Vector3& from, const Vector3& towards, const double* newSpeed, int32_t newId);
    // Grows while active until the tip leaves |x| <= 4, |y| <= 4; a negative step shrinks it.
    void advance(const double* timeStep);
};

struct TrailRecord {
    bool expired = true;
    Vector3 slotA;
    Vector3 slotB;
    Vector3 slotC;
    Vector3 slotD;
    Vector3 slotE;
    float scalar1 = 1.0f;
    float scalar2 = 0.0f;
    float scalar3 = 0.0f;
    float scalar4 = 0.0f;
    Spline history;
    double age = 0.0;
    double lifetime = 0.0;
    int32_t tail = 0;
};

struct TrailSet {
    std::vector<TrailRecord> records; // count + 1 records
    int32_t count = 0;

    explicit TrailSet(int32_t size);
    // Clamps the index to 0 .. count - 1 (written back). A live record has not expired and has
    // age <= lifetime; the first test past its lifetime marks it expired.
    bool alive(int32_t& index);
};

/*
 * Sets up GL point sprites and builds sample data for particle effects on the CPU. scatterOnMesh
 * builds a cumulative area table over the faces of a mesh slot and picks faces by searching it. It
 * places each sample with barycentric weights and interpolates the stored per-vertex normals and
 * tangents. traceHelixOverPoints walks a helix and snaps each step onto a supplied point cloud.
 * Beam and TrailSet hold small per-effect state that scenes advance and query.
 */
#include "render/particles.h"

#include "framework/demo_context.h"
#include "math/matrix4.h"
#include "math/random.h"
#include "platform/gl_entry.h"
#include "render/camera.h"
#include "render/framework_pending.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

// One sampleable triangle, kept in step with the cumulative weight table: object index within the
// slot, face index within that object.
struct WeightedFace {
    int32_t object;
    int32_t face;
};

// a + (b - a) u + (c - a) v
Vector3 blend(const Vector3& a, const Vector3& b, const Vector3& c, float u, float v) {
    return add(add(a, scale(subtract(b, a), u)), scale(subtract(c, a), v));
}

// Reads one vertex's packed xyz triple; an index whose triple would run past the end yields a
// default Vector3.
Vector3 storedVector(const std::vector<float>& values, uint16_t vertex) {
    const size_t at = 3 * static_cast<size_t>(vertex);
    if (at + 2 >= values.size()) {
        return Vector3();
    }
    return Vector3(values[at], values[at + 1], values[at + 2]);
}

float distanceBetween(const Vector3& a, const Vector3& b) {
    return length(subtract(a, b));
}

} // namespace

void enablePointSprites() {
    ext::glPointParameterfARB(GL_POINT_SIZE_MIN_ARB, 0.0f);
    ext::glPointParameterfARB(GL_POINT_SIZE_MAX_ARB, 15540.0f);
    glTexEnvf(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, 1.0f);
    glPointSize(1.0f);
    glEnable(GL_POINT_SPRITE_ARB);
}

void disablePointSprites() {
    glDisable(GL_POINT_SPRITE_ARB);
}

void setPointAttenuation(const double* q) {
    // Only the quadratic term is set, so the point size is divided by sqrt(q) times the eye
    // distance; q = 4 at distance 2 gives a quarter size.
    const GLfloat coefficients[3] = {0.0f, 0.0f, static_cast<GLfloat>(*q)};
    ext::glPointParameterfvARB(GL_POINT_DISTANCE_ATTENUATION_ARB, coefficients);
}

void scatterOnMesh(DemoContext& ctx, int32_t meshSlot, int32_t count, double time,
                   Vector3* positions, Vector3* normals, Vector3* crosses, Vector3* attributes) {
    // Cumulative face weights (twice the face areas) over all objects, in object order. The
    // world matrix of an object is the same for every face and sample, so it is built once.
    const int32_t objects = meshObjectCount(ctx, meshSlot);
    std::vector<Matrix4> worlds(static_cast<size_t>(std::max(objects, 0)));
    // The leading 0 makes cumulative[k]..cumulative[k + 1] the interval of faces[k].
    std::vector<double> cumulative{0.0};
    std::vector<WeightedFace> faces;
    for (int32_t j = 0; j < objects; ++j) {
        objectWorldMatrix(ctx, meshSlot, j, time, worlds[j]);
        const int32_t faceTotal = meshFaceCount(ctx, meshSlot, j);
        for (int32_t f = 0; f < faceTotal; ++f) {
            Vector3 a, b, c;
            meshWorldTriangle(ctx, meshSlot, j, f, worlds[j], a, b, c);
            // The cross product's length is twice the world-space triangle area, so larger faces
            // get proportionally wider intervals; the factor 2 cancels in the lookup.
            cumulative.push_back(cumulative.back() + length(cross(subtract(b, a), subtract(c, a))));
            faces.push_back(WeightedFace{j, f});
        }
    }
    const double total = cumulative.back();
    const Mesh& mesh = slotMesh(ctx, meshSlot);

    for (int32_t i = 0; i < count; ++i) {
        const double r = randomInt() * total / kRandomMax;
        size_t k = 0;
        // Linear search for the first interval holding r. With cumulative {0, 2, 5} and r = 3, k =
        // 0 fails (3 > 2) and k = 1 matches; with no match k stops on the last face.
        while (k + 1 < faces.size() && !(cumulative[k] <= r && r <= cumulative[k + 1])) {
            ++k;
        }
        double u = randomUnit();
        double v = randomUnit();
        // Folds points from the far half of the unit square back into u + v <= 1 and keeps them
        // uniform: u = 0.7, v = 0.6 becomes u = 0.3, v = 0.4.
        if (v > 1.0 - u) {
            u = 1.0 - u;
            v = 1.0 - v;
        }
        // Tested only after the three draws, so an empty mesh still uses up the same random
        // numbers per sample.
        if (faces.empty()) {
            positions[i] = normals[i] = crosses[i] = attributes[i] = Vector3();
            continue;
        }
        const WeightedFace& chosen = faces[k];
        Vector3 a, b, c;
        meshWorldTriangle(ctx, meshSlot, chosen.object, chosen.face, worlds[chosen.object], a, b,
                          c);
        const MeshObject& o = object(mesh, chosen.object);
        const uint16_t* corners = triangle(o, chosen.face);
        Vector3 n[3], t[3];
        for (int corner = 0; corner < 3; ++corner) {
            n[corner] = storedVector(o.normals, corners[corner]);
            t[corner] = storedVector(o.tangents, corners[corner]);
        }
        const auto fu = static_cast<float>(u);
        const auto fv = static_cast<float>(v);
        positions[i] = blend(a, b, c, fu, fv);
        normals[i] = blend(n[0], n[1], n[2], fu, fv);
        attributes[i] = blend(t[0], t[1], t[2], fu, fv);
        crosses[i] = cross(attributes[i], normals[i]);
        glPointSize(1.0f);
    }
}

void traceHelixOverPoints(DemoContext&, HelixPath& out, const Vector3* cloud, const Vector3& start,
                          int32_t cloudSize, int32_t steps, const double* stepScale,
                          const double* angleOffset, const double* angleRate,
                          const double* axialStep) {
    if (cloudSize <= 0) {
        return;
    }
    Vector3 current = start;
    for (int32_t i = 0; i < steps; ++i) {
        // The constant is 2π/100, so angleRate counts hundredths of a turn per step; angleRate 25
        // turns a quarter per step.
        const double angle = i * *angleRate * 0.06283185307179587 + *angleOffset;
        const Vector3 step(static_cast<float>(*axialStep * *stepScale),
                           static_cast<float>(0.4 * std::sin(angle) * *stepScale),
                           static_cast<float>(0.4 * std::cos(angle) * *stepScale));
        const Vector3 candidate = add(current, step);
        // Cloud points 100000 or more from the candidate never win, which leaves nearest at 0.
        float best = 100000.0f;
        int32_t nearest = 0;
        for (int32_t k = 0; k < cloudSize; ++k) {
            const float d = distanceBetween(candidate, cloud[k]);
            if (d < best) {
                best = d;
                nearest = k;
            }
        }
        current = cloud[nearest];
        out.points.push_back(scale(current, 1.05f));
        ++out.count;
    }
}

void Beam::start(const Vector3& from, const Vector3& towards, const double* newSpeed,
                 int32_t newId) {
    active = true;
    speed = *newSpeed;
    id = newId;
    length = 0.0;
    origin = from;
    // A fresh state-1 copy, so a direction that was scaled after normalising is normalised too.
    direction = Vector3(towards.x, towards.y, towards.z);
    normalize(direction);
    startDirection = direction;
    progress = 1.0;
    for (int k = 0; k < 10; ++k) {
        randomValues[k] = randomUnit();
        markers[k] = 0;
    }
}

void Beam::advance(const double* timeStep) {
    const double dt = *timeStep;
    const double b = dt * speed;
    // A negative step only adds dt·speed to length, floored at zero; progress, active and the
    // bounds test are left untouched.
    if (dt < 0.0) {
        length = std::max(0.0, length + b);
        return;
    }
    progress += b;
    // Progress starts at 1 in start, so with a non-negative step growth begins on the first call;
    // speed 2 and dt 0.5 add 1 to length.
    if (progress > 0.0 && active) {
        length += speed * dt;
        const Vector3 tip = add(origin, scale(direction, static_cast<float>(length)));
        if (std::fabs(tip.x) > 4.0f || std::fabs(tip.y) > 4.0f) {
            active = false;
        }
    }
}

TrailSet::TrailSet(int32_t size)
    : records(static_cast<size_t>(std::max(size, 0)) + 1), count(size) {}

bool TrailSet::alive(int32_t& index) {
    // The upper clamp runs first: with count 0 any index goes to -1, then to 0, the spare record.
    if (index > count - 1) {
        index = count - 1;
    }
    if (index < 0) {
        index = 0;
    }
    TrailRecord& record = records[static_cast<size_t>(index)];
    if (record.expired) {
        return false;
    }
    if (record.age <= record.lifetime) {
        return true;
    }
    record.expired = true;
    return false;
}

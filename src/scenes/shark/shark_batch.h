// Vertex batches for the shark scene's many small quads (sprites, branch ribbons, coils, wakes):
// the vertices immediate mode would emit, gathered and sent in one draw from client arrays. The
// billboard corners are worked out on the CPU exactly as the billboard routines place them.
#pragma once

#include "math/vector3.h"
#include "scenes/common/quad_batch.h" // rotatedAboutAxis

#include <cstddef>
#include <cstdint>
#include <vector>

struct SharkVertexBatch {
    std::vector<float> positions; // three per vertex
    std::vector<float> texCoords; // two per vertex
    std::vector<float> colours;   // four per vertex

    void clear();
    bool empty() const { return positions.empty(); }
    size_t vertexCount() const { return positions.size() / 3; }
    void add(const Vector3& p, float s, float t, float r, float g, float b, float a);
    // One draw of every vertex with the given primitive (GL_QUADS, GL_QUAD_STRIP, ...) under the
    // current matrices, texture and blend state. Leaves the client arrays disabled and the
    // current colour unspecified.
    void draw(uint32_t mode) const;
    // The same with the positions taken as eye coordinates (identity modelview meanwhile).
    void drawInEyeSpace(uint32_t mode) const;
};

// The modelview matrix as GL holds it now.
struct SharkView {
    float m[16];
    static SharkView current();
    Vector3 toEye(const Vector3& p) const;
};

// The four eye-space corners (texture corners (0, 0), (1, 0), (1, 1), (0, 1)) of the quad that
// drawBillboard(angle, sx, sy) draws after a translation to `centre` under `view`.
void billboardCorners(const SharkView& view, const Vector3& centre, double angle, double sx,
                      double sy, Vector3 out[4]);
// Appends that quad with texture coordinates spanning (s0, t0) .. (s1, t1) in one colour.
void addBillboard(SharkVertexBatch& batch, const SharkView& view, const Vector3& centre,
                  double angle, double sx, double sy, const float rgba[4], float s0 = 0.0f,
                  float t0 = 0.0f, float s1 = 1.0f, float t1 = 1.0f);

// Many small textured, coloured quads (or strips) sent in one draw call instead of one
// immediate-mode quad each: sprites, flakes, leaves, ribbons and beam quads of the particle-like
// layers. The corners are those
// the immediate-mode routines would emit (drawBillboard, drawBeamQuad, a rotated quad), worked
// out on the CPU, so the picture stays the same.
#pragma once

#include "math/vector3.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Vertices (position, texture coordinate, colour) gathered for one draw from client arrays.
struct VertexBatch {
    std::vector<float> positions; // three per vertex
    std::vector<float> texCoords; // two per vertex
    std::vector<float> colours;   // four per vertex

    void clear();
    bool empty() const { return positions.empty(); }
    size_t vertexCount() const { return positions.size() / 3; }
    void add(const Vector3& p, float s, float t, float r, float g, float b, float a);
    // One draw of every vertex with the given primitive (GL_QUADS, GL_QUAD_STRIP, ...) under the
    // current matrices, with the caller's texture and blend state; leaves the vertex, colour and
    // texture-coordinate arrays disabled and the current colour unspecified (the colour array
    // overwrites it).
    void draw(uint32_t mode) const;
    // The same with the positions taken as eye coordinates: the modelview is identity meanwhile.
    void drawInEyeSpace(uint32_t mode) const;
};

// Whole quads, four vertices each.
struct QuadBatch : VertexBatch {
    size_t quadCount() const { return vertexCount() / 4; }
    // Corners in drawing order with texture coordinates (0, 0), (1, 0), (1, 1), (0, 1).
    void add(const Vector3 corners[4], const float rgba[4]);
    void draw() const;
    void drawInEyeSpace() const;
};

struct TextureCoverage;

// Appends the quad QuadBatch::add would (corners in drawing order, texture coordinates (0, 0) ..
// (1, 1) over a parallelogram) as triangles; with a coverage (null: the whole quad) and a colour
// as faint as drawCoveredBillboard asks, only the part where the texture adds anything. Ask
// coverageTrimUsable() for the state first. Draw the batch with GL_TRIANGLES.
void addCoveredQuad(VertexBatch& triangles, const Vector3 corners[4], const float rgba[4],
                    const TextureCoverage* coverage);

// The modelview matrix as GL holds it now (column-major).
struct ViewMatrix {
    float m[16];
    static ViewMatrix current();
    // The point moved into eye space.
    Vector3 toEye(const Vector3& p) const;
};

// The eye-space corners of the quad drawBillboard(angle, sx, sy) draws after a translation to
// `centre` under `view`: facing the viewer, rotated by `angle` degrees, unscaled by the view.
void billboardCorners(const ViewMatrix& view, const Vector3& centre, double angle, double sx,
                      double sy, Vector3 out[4]);
// The corners drawBeamQuad emits for a beam from a to b seen from `eye` (world space).
void beamQuadCorners(const Vector3& eye, const Vector3& a, const Vector3& b, double halfWidth,
                     Vector3 out[4]);
// glRotatef(degrees, axis) applied to v (the axis is normalised; a zero axis leaves v as it is).
Vector3 rotatedAboutAxis(const Vector3& v, double degrees, const Vector3& axis);
// Appends the quad drawBillboard(angle, sx, sy) draws after a translation to `centre` under
// `view`, with texture coordinates spanning (s0, t0) .. (s1, t1), in one colour.
void addBillboard(VertexBatch& batch, const ViewMatrix& view, const Vector3& centre, double angle,
                  double sx, double sy, const float rgba[4], float s0 = 0.0f, float t0 = 0.0f,
                  float s1 = 1.0f, float t1 = 1.0f);

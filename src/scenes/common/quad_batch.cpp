/*
 * Builds vertex batches on the CPU and sends each one to GL in a single glDrawArrays call from
 * client arrays. VertexBatch keeps three parallel float vectors that grow together, one entry set
 * per vertex. QuadBatch appends four vertices per quad and draws them as GL_QUADS, while
 * addCoveredQuad appends triangles, so its batch is drawn with GL_TRIANGLES. The corner helpers
 * work out the positions the immediate-mode routines would emit. billboardCorners gives eye-space
 * corners, so batches filled through it or addBillboard are drawn with drawInEyeSpace.
 */
#include "scenes/common/quad_batch.h"

#include "render/primitives.h"
#include "render/texture_coverage.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// Corner k in drawing order takes its (s, t) from entries 2k and 2k + 1, so corner 2 is (1, 1).
constexpr float kCornerTexCoords[8] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

} // namespace

void VertexBatch::clear() {
    positions.clear();
    texCoords.clear();
    colours.clear();
}

void VertexBatch::add(const Vector3& p, float s, float t, float r, float g, float b, float a) {
    positions.insert(positions.end(), {p.x, p.y, p.z});
    texCoords.insert(texCoords.end(), {s, t});
    colours.insert(colours.end(), {r, g, b, a});
}

// GL reads the three vectors through their data() pointers during glDrawArrays, so they must not
// change in between. An empty batch returns before any GL state is touched. All three client
// arrays are disabled again before returning.
void VertexBatch::draw(uint32_t mode) const {
    if (positions.empty()) {
        return;
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    glColorPointer(4, GL_FLOAT, 0, colours.data());
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
    glDrawArrays(static_cast<GLenum>(mode), 0, static_cast<GLsizei>(vertexCount()));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// The identity modelview sits between a push and a pop, so positions already in eye space are not
// transformed a second time. The matrix mode is left at GL_MODELVIEW.
void VertexBatch::drawInEyeSpace(uint32_t mode) const {
    if (positions.empty()) {
        return;
    }
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    draw(mode);
    glPopMatrix();
}

void QuadBatch::add(const Vector3 corners[4], const float rgba[4]) {
    for (int k = 0; k < 4; ++k) {
        VertexBatch::add(corners[k], kCornerTexCoords[2 * k], kCornerTexCoords[2 * k + 1], rgba[0],
                         rgba[1], rgba[2], rgba[3]);
    }
}

void QuadBatch::draw() const {
    VertexBatch::draw(GL_QUADS);
}

void QuadBatch::drawInEyeSpace() const {
    VertexBatch::drawInEyeSpace(GL_QUADS);
}

// at(u, v) maps texture coordinates onto the parallelogram spanned from corners[0] by its edges to
// corners[1] and corners[3]. For example, (1, 1) gives corners[1] + corners[3] - corners[0], which
// is corners[2] only when the quad really is a parallelogram.
void addCoveredQuad(VertexBatch& triangles, const Vector3 corners[4], const float rgba[4],
                    const TextureCoverage* coverage) {
    // A point of the parallelogram at texture coordinates (u, v).
    auto at = [&](float u, float v) {
        return add(corners[0], add(scale(subtract(corners[1], corners[0]), u),
                                   scale(subtract(corners[3], corners[0]), v)));
    };
    auto vertex = [&](float u, float v) {
        triangles.add(at(u, v), u, v, rgba[0], rgba[1], rgba[2], rgba[3]);
    };
    // When there is no coverage, or when the colour allows no cut (limit below 1), the whole quad
    // is emitted as triangles 0-1-2 and 0-2-3 with the standard corner coordinates.
    const int32_t limit = coverageTexelLimit(rgba);
    if (coverage == nullptr || limit < kLeastCoverageCutLimit) {
        for (const int k : {0, 1, 2, 0, 2, 3}) {
            triangles.add(corners[k], kCornerTexCoords[2 * k], kCornerTexCoords[2 * k + 1], rgba[0],
                          rgba[1], rgba[2], rgba[3]);
        }
        return;
    }
    // The polygon is fanned from its corner 0, so n corners give n - 2 triangles. A polygon with
    // fewer than three corners, such as the empty one of a texture with no texel above the
    // threshold, adds nothing.
    const CoveragePolygon& polygon = coverageWithin(*coverage, limit);
    for (int32_t i = 1; i + 1 < polygon.corners; ++i) {
        vertex(polygon.u[0], polygon.v[0]);
        vertex(polygon.u[i], polygon.v[i]);
        vertex(polygon.u[i + 1], polygon.v[i + 1]);
    }
}

ViewMatrix ViewMatrix::current() {
    ViewMatrix view;
    // GL returns the matrix column-major, which is the layout toEye indexes.
    glGetFloatv(GL_MODELVIEW_MATRIX, view.m);
    return view;
}

// In column-major order, m[12..14] is the translation. The fourth row is ignored, so only affine
// modelview matrices give the right point.
Vector3 ViewMatrix::toEye(const Vector3& p) const {
    return Vector3(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                   m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                   m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

// The centre goes to eye space. Each unit corner (±1, ±1) is rotated by `angle` in the eye x-y
// plane, then scaled along the eye axes by sx and sy, all at the centre's depth. With angle 90, sx
// 2 and sy 1, corner (-1, -1) becomes c + (2, -1).
void billboardCorners(const ViewMatrix& view, const Vector3& centre, double angle, double sx,
                      double sy, Vector3 out[4]) {
    const Vector3 c = view.toEye(centre);
    const double radians = angle * kDegreesToRadians;
    const float cs = static_cast<float>(std::cos(radians));
    const float sn = static_cast<float>(std::sin(radians));
    const float fx = static_cast<float>(sx);
    const float fy = static_cast<float>(sy);
    static const float kCorners[4][2] = {
        {-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    for (int k = 0; k < 4; ++k) {
        const float x = kCorners[k][0];
        const float y = kCorners[k][1];
        out[k] = Vector3(c.x + fx * (cs * x - sn * y), c.y + fy * (sn * x + cs * y), c.z);
    }
}

// The cross product is perpendicular to the plane through the eye, a and b, so `side` lies across
// the beam as seen from the eye. Its length is halfWidth, giving a quad 2 * halfWidth wide with
// corners a+, a-, b-, b+.
void beamQuadCorners(const Vector3& eye, const Vector3& a, const Vector3& b, double halfWidth,
                     Vector3 out[4]) {
    Vector3 side = cross(subtract(eye, a), subtract(eye, b));
    normalize(side);
    side = scale(side, static_cast<float>(halfWidth));
    out[0] = add(a, side);
    out[1] = subtract(a, side);
    out[2] = subtract(b, side);
    out[3] = add(b, side);
}

Vector3 rotatedAboutAxis(const Vector3& v, double degrees, const Vector3& axis) {
    const double length =
        std::sqrt(double(axis.x) * axis.x + double(axis.y) * axis.y + double(axis.z) * axis.z);
    // The negated test also returns v unchanged when the length is NaN.
    if (!(length > 0.0)) {
        return v;
    }
    const double x = axis.x / length;
    const double y = axis.y / length;
    const double z = axis.z / length;
    const double radians = degrees * kDegreesToRadians;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double k = 1.0 - c;
    // Rodrigues' rotation, the matrix glRotate builds.
    const double rx = (x * x * k + c) * v.x + (x * y * k - z * s) * v.y + (x * z * k + y * s) * v.z;
    const double ry = (y * x * k + z * s) * v.x + (y * y * k + c) * v.y + (y * z * k - x * s) * v.z;
    const double rz = (x * z * k - y * s) * v.x + (y * z * k + x * s) * v.y + (z * z * k + c) * v.z;
    return Vector3(static_cast<float>(rx), static_cast<float>(ry), static_cast<float>(rz));
}

// Corner k takes st[k], so the defaults give the same (0, 0)..(1, 1) order as QuadBatch::add.
void addBillboard(VertexBatch& batch, const ViewMatrix& view, const Vector3& centre, double angle,
                  double sx, double sy, const float rgba[4], float s0, float t0, float s1,
                  float t1) {
    Vector3 corners[4];
    billboardCorners(view, centre, angle, sx, sy, corners);
    const float st[4][2] = {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
    for (int k = 0; k < 4; ++k) {
        batch.add(corners[k], st[k][0], st[k][1], rgba[0], rgba[1], rgba[2], rgba[3]);
    }
}

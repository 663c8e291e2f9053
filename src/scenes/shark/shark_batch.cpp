/*
 * Gathers positions, texture coordinates and colours in three parallel float arrays and sends them
 * to GL in one glDrawArrays call from client arrays. SharkView reads the current modelview so that
 * billboardCorners can place camera-facing quads directly in eye coordinates. drawInEyeSpace draws
 * such positions under an identity modelview.
 */
#include "scenes/shark/shark_batch.h"

#include <GL/gl.h>

#include <cmath>

namespace {

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

} // namespace

void SharkVertexBatch::clear() {
    positions.clear();
    texCoords.clear();
    colours.clear();
}

void SharkVertexBatch::add(const Vector3& p, float s, float t, float r, float g, float b, float a) {
    positions.insert(positions.end(), {p.x, p.y, p.z});
    texCoords.insert(texCoords.end(), {s, t});
    colours.insert(colours.end(), {r, g, b, a});
}

void SharkVertexBatch::draw(uint32_t mode) const {
    if (positions.empty()) {
        return;
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
    glColorPointer(4, GL_FLOAT, 0, colours.data());
    glDrawArrays(static_cast<GLenum>(mode), 0, static_cast<GLsizei>(vertexCount()));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void SharkVertexBatch::drawInEyeSpace(uint32_t mode) const {
    if (positions.empty()) {
        return;
    }
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // The identity is needed because eye-space positions already include the view. The push and
    // pop give the caller back its matrix, and the matrix mode is left at GL_MODELVIEW.
    glLoadIdentity();
    draw(mode);
    glPopMatrix();
}

SharkView SharkView::current() {
    SharkView v;
    glGetFloatv(GL_MODELVIEW_MATRIX, v.m);
    return v;
}

Vector3 SharkView::toEye(const Vector3& p) const {
    // The matrix is column-major as GL stores it, with m[12..14] the translation. The bottom row
    // is not applied.
    return Vector3(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                   m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                   m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

void billboardCorners(const SharkView& view, const Vector3& centre, double angle, double sx,
                      double sy, Vector3 out[4]) {
    const Vector3 eye = view.toEye(centre);
    const double a = angle * kDegreesToRadians;
    const double c = std::cos(a);
    const double s = std::sin(a);
    const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // Each unit corner is rotated in the eye's xy plane and then scaled by sx and sy along the eye
    // axes, at the centre's eye depth. For example, at 90 degrees corner (1, -1) becomes (1, 1)
    // and so lands at (sx, sy).
    for (int k = 0; k < 4; ++k) {
        const double x = c * corners[k][0] - s * corners[k][1];
        const double y = s * corners[k][0] + c * corners[k][1];
        out[k] =
            Vector3(eye.x + static_cast<float>(sx * x), eye.y + static_cast<float>(sy * y), eye.z);
    }
}

void addBillboard(SharkVertexBatch& batch, const SharkView& view, const Vector3& centre,
                  double angle, double sx, double sy, const float rgba[4], float s0, float t0,
                  float s1, float t1) {
    Vector3 corners[4];
    billboardCorners(view, centre, angle, sx, sy, corners);
    const float st[4][2] = {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
    for (int k = 0; k < 4; ++k) {
        batch.add(corners[k], st[k][0], st[k][1], rgba[0], rgba[1], rgba[2], rgba[3]);
    }
}

/*
 * Builds and draws a cube with a square pyramid on each face as 24 flat-coloured triangles.
 * kCubeFaces gives each face its four corners in order, its apex, a sign that flips the computed
 * normal and a flag for which triangles take which colour. shadedCubeTriangles walks each face's
 * four edges, makes the triangle edge start, edge end, apex, and shades it by how squarely its
 * normal meets the eye direction. drawShadedCube fills a local array through it and sends the
 * triangles in one immediate-mode batch.
 */
#include "scenes/water/shaded_cube.h"

#include <GL/gl.h>

#include <algorithm>

namespace {

struct CubeFace {
    float corners[4][3];
    float apex[3];
    // The cross product's direction follows the corner order, and sign corrects it: for the +z
    // face, p - apex = (-5, 5, -3.5) and q - apex = (5, 5, -3.5) give (0, -35, -50), and -1 turns
    // that towards +z.
    float sign;
    bool firstColourA; // triangles 1 and 3 take colour A, 2 and 4 colour B (else the reverse)
};

constexpr CubeFace kCubeFaces[6] = {
    {{{-5, 5, 5}, {5, 5, 5}, {5, -5, 5}, {-5, -5, 5}}, {0, 0, 8.5f}, -1.0f, true},
    {{{5, 5, -5}, {5, 5, 5}, {5, -5, 5}, {5, -5, -5}}, {8.5f, 0, 0}, 1.0f, false},
    {{{-5, 5, -5}, {5, 5, -5}, {5, -5, -5}, {-5, -5, -5}}, {0, 0, -8.5f}, -1.0f, true},
    {{{-5, 5, -5}, {-5, 5, 5}, {-5, -5, 5}, {-5, -5, -5}}, {-8.5f, 0, 0}, -1.0f, false},
    {{{-5, 5, 5}, {5, 5, 5}, {5, 5, -5}, {-5, 5, -5}}, {0, 8.5f, 0}, 1.0f, false},
    {{{-5, -5, 5}, {5, -5, 5}, {5, -5, -5}, {-5, -5, -5}}, {0, -8.5f, 0}, 1.0f, false},
};

Vector3 point(const float p[3]) {
    return Vector3(p[0], p[1], p[2]);
}

} // namespace

void shadedCubeTriangles(const Vector3& eye, double brightness, int32_t redVariant,
                         ShadedCubeTriangle out[kShadedCubeTriangles]) {
    Vector3 towardsEye = eye;
    towardsEye.state = 1;
    normalize(towardsEye);
    const double b = brightness;
    // a and c are the two base colours. Normally a is grey (0.55 b on all channels) and c is blue
    // (0.1 b, 0.1 b, 0.55 b). With redVariant 1 only the red channel survives: a becomes (0.55 b,
    // 0, 0) and c becomes (0.1 b, 0, 0).
    const double a[3] = {0.55 * b, redVariant == 1 ? 0.0 : 0.55 * b,
                         redVariant == 1 ? 0.0 : 0.55 * b};
    const double c[3] = {0.1 * b, redVariant == 1 ? 0.0 : 0.1 * b,
                         redVariant == 1 ? 0.0 : 0.55 * b};
    int32_t n = 0;
    for (const CubeFace& face : kCubeFaces) {
        const Vector3 apex = point(face.apex);
        for (int32_t k = 0; k < 4; ++k) {
            const Vector3 p = point(face.corners[k]);
            const Vector3 q = point(face.corners[(k + 1) % 4]);
            Vector3 normal = cross(subtract(p, apex), subtract(q, apex));
            normalize(normal);
            normal = scale(normal, face.sign);
            // A null eye normalises to zero and faces nothing: the floor of 0.35 holds.
            const double facing = std::max(static_cast<double>(dot(normal, towardsEye)), 0.35);
            // Even k matches firstColourA. On the +z face (flag true), triangles k = 0 and 2 take
            // a and k = 1 and 3 take c; a face with the flag false swaps them.
            const bool colourA = (k % 2 == 0) == face.firstColourA;
            const double* base = colourA ? a : c;
            // n runs 0 to 23, four triangles for each of the six faces, matching
            // kShadedCubeTriangles.
            ShadedCubeTriangle& tri = out[n++];
            for (int32_t ch = 0; ch < 3; ++ch) {
                tri.rgba[ch] = static_cast<float>(base[ch] * facing * facing);
            }
            tri.rgba[3] = 0.4f;
            tri.corners[0] = p;
            tri.corners[1] = q;
            tri.corners[2] = apex;
        }
    }
}

void drawShadedCube(const Vector3& eye, double brightness, int32_t redVariant) {
    ShadedCubeTriangle triangles[kShadedCubeTriangles];
    shadedCubeTriangles(eye, brightness, redVariant, triangles);
    // Culling is off while these triangles are sent, so they show whichever way they are wound; it
    // is switched back on at the end.
    glDisable(GL_CULL_FACE);
    glBegin(GL_TRIANGLES);
    for (const ShadedCubeTriangle& tri : triangles) {
        glColor4fv(tri.rgba);
        for (const Vector3& v : tri.corners) {
            glVertex3f(v.x, v.y, v.z);
        }
    }
    glEnd();
    glEnable(GL_CULL_FACE);
}

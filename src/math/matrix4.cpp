/*
 * Row-major 4x4 operations: filling, transposing, building a rotation block from three angles,
 * scaling, inverting the upper-left 3x3, and applying the matrix to points and vectors.
 * rotateByAngles joins fromEulerAngles to rotateVector on a temporary matrix.
 */
#include "math/matrix4.h"

#include <cmath>

void Matrix4::identity() {
    for (int k = 0; k < 16; ++k) {
        // k % 5 == 0 picks indices 0, 5, 10 and 15, the diagonal in row-major order.
        m[k] = (k % 5 == 0) ? 1.0 : 0.0;
    }
}

void Matrix4::set(const double values[16]) {
    for (int k = 0; k < 16; ++k) {
        m[k] = values[k];
    }
}

void Matrix4::transpose() {
    for (int r = 0; r < 4; ++r) {
        // Starting c at r + 1 swaps each off-diagonal pair once; visiting every pair would swap
        // each one back.
        for (int c = r + 1; c < 4; ++c) {
            const double t = m[4 * r + c];
            m[4 * r + c] = m[4 * c + r];
            m[4 * c + r] = t;
        }
    }
}

void Matrix4::fromEulerAngles(double a, double b, double c) {
    const double ca = std::cos(a), sa = std::sin(a);
    const double cb = std::cos(b), sb = std::sin(b);
    const double cc = std::cos(c), sc = std::sin(c);
    // Row r of the rotation goes to indices 4r .. 4r + 2; the translation column and the last row
    // are left as they were.
    m[0] = cb * cc;
    m[1] = -cb * sc;
    m[2] = sb;
    m[4] = sa * sb * cc + ca * sc;
    m[5] = ca * cc - sa * sb * sc;
    m[6] = -sa * cb;
    m[8] = sa * sc - ca * sb * cc;
    m[9] = ca * sb * sc + sa * cc;
    m[10] = ca * cb;
}

Matrix4 Matrix4::scaled(const Matrix4& src, double s) {
    Matrix4 r;
    for (int k = 0; k < 16; ++k) {
        r.m[k] = src.m[k] * s;
    }
    return r;
}

void Matrix4::inverse3x3(const Matrix4& src, Matrix4& out) {
    const double* a = src.m;
    // Cofactors, transposed into the adjugate. Computed before out is touched so src may be out.
    const double adj[9] = {
        a[5] * a[10] - a[6] * a[9], a[2] * a[9] - a[1] * a[10], a[1] * a[6] - a[2] * a[5],
        a[6] * a[8] - a[4] * a[10], a[0] * a[10] - a[2] * a[8], a[2] * a[4] - a[0] * a[6],
        a[4] * a[9] - a[5] * a[8],  a[1] * a[8] - a[0] * a[9],  a[0] * a[5] - a[1] * a[4],
    };
    // Expansion along the first row: adj is transposed, so adj[0], adj[3] and adj[6] are the
    // cofactors of a[0], a[1] and a[2].
    const double det = a[0] * adj[0] + a[1] * adj[3] + a[2] * adj[6];
    if (std::fabs(det) < 1e-8) {
        out.identity();
        return;
    }
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out.m[4 * r + c] = adj[3 * r + c];
        }
    }
    const double invDet = 1.0 / det;
    // All 16 elements are scaled, including the seven outside the 3x3 block, which keep whatever
    // out held.
    for (double& e : out.m) {
        e *= invDet;
    }
}

Vector3 transformPoint(const Matrix4& mat, const Vector3& p) {
    const double* m = mat.m;
    // Adds the translation in elements 3, 7 and 11; the last row is ignored and there is no
    // perspective divide.
    return Vector3(static_cast<float>(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3]),
                   static_cast<float>(m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7]),
                   static_cast<float>(m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]));
}

Vector3 rotateVector(const Matrix4& mat, const Vector3& v) {
    const double* m = mat.m;
    return Vector3(static_cast<float>(m[0] * v.x + m[1] * v.y + m[2] * v.z),
                   static_cast<float>(m[4] * v.x + m[5] * v.y + m[6] * v.z),
                   static_cast<float>(m[8] * v.x + m[9] * v.y + m[10] * v.z));
}

void rotateByAngles(Vector3& v, double a, double b, double c) {
    // Default-constructed as identity; only its 3x3 block is written and read.
    Matrix4 rotation;
    rotation.fromEulerAngles(a, b, c);
    v = rotateVector(rotation, v);
}

// 4x4 double matrix, row-major (element [r][c] at index 4r + c), points as column vectors: the
// translation sits in elements 3, 7 and 11.
#pragma once

#include "math/vector3.h"

struct Matrix4 {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    void identity();
    // The 16 values in row-major order.
    void set(const double values[16]);
    void transpose();
    // Writes only the upper-left 3x3 with Rx(a) * Ry(b) * Rz(c) (radians); the rest stays.
    void fromEulerAngles(double a, double b, double c);

    static Matrix4 scaled(const Matrix4& src, double s);
    // Adjugate of src's upper-left 3x3 into out's upper-left 3x3, then all 16 elements of out are
    // divided by the determinant (the outer seven included). A near-singular src gives the
    // identity.
    static void inverse3x3(const Matrix4& src, Matrix4& out);
};

Vector3 transformPoint(const Matrix4& mat, const Vector3& p);
// Upper-left 3x3 times v.
Vector3 rotateVector(const Matrix4& mat, const Vector3& v);
void rotateByAngles(Vector3& v, double a, double b, double c);

// Three float components behind a validity word. The state word travels with every result so
// that an undefined input can never pass for a real direction:
//   0 undefined, 1 valid, 2 valid and unit length (or the zero vector left by normalising a null
//   vector, so it is not normalised again).
#pragma once

#include <cmath>
#include <cstdint>

struct Vector3 {
    int32_t state = 1;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vector3() = default;
    Vector3(float x, float y, float z) : x(x), y(y), z(z) {}

    // A vector with state 0, for callers that need to mark "no value".
    static Vector3 undefined() {
        Vector3 v;
        v.state = 0;
        return v;
    }
};

// A vector from double components, each narrowed to float: the scenes compute positions in
// double and store them as float.
inline Vector3 vec(double x, double y, double z) {
    return Vector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

// Meshes, splines and GL calls read arrays of vectors as packed 16-byte records.
static_assert(sizeof(Vector3) == 16, "Vector3 must stay four packed 32-bit words");

// Binary operations yield the zero vector with state 1 when either input is undefined. They are
// inline because the chains and splines call them in their innermost loops.
inline Vector3 add(const Vector3& a, const Vector3& b) {
    if (a.state == 0 || b.state == 0) {
        return Vector3();
    }
    return Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}

inline Vector3 subtract(const Vector3& a, const Vector3& b) {
    if (a.state == 0 || b.state == 0) {
        return Vector3();
    }
    return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}

inline Vector3 cross(const Vector3& a, const Vector3& b) {
    if (a.state == 0 || b.state == 0) {
        return Vector3();
    }
    return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// scale and negate keep the input's state (a scaled unit vector still claims state 2).
inline Vector3 scale(const Vector3& v, float s) {
    if (v.state == 0) {
        return Vector3();
    }
    Vector3 r(v.x * s, v.y * s, v.z * s);
    r.state = v.state;
    return r;
}

inline Vector3 negate(const Vector3& v) {
    if (v.state == 0) {
        return Vector3();
    }
    Vector3 r(-v.x, -v.y, -v.z);
    r.state = v.state;
    return r;
}

// Only touches state-1 vectors; the result has state 2. Near-null vectors become (0, 0, 0).
void normalize(Vector3& v);

// A normalised copy of v, whatever its state: it is taken as valid (state 1) and comes back with
// state 2.
inline Vector3 unit(Vector3 v) {
    v.state = 1;
    normalize(v);
    return v;
}

// 0 when either input is undefined.
inline float dot(const Vector3& a, const Vector3& b) {
    if (a.state == 0 || b.state == 0) {
        return 0.0f;
    }
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline float squareRoot(float f) {
    return std::sqrt(f);
}

// Euclidean length of the components, whatever the state.
inline float length(const Vector3& v) {
    return squareRoot(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Rebuilds an orthogonal frame around dir: up and side are rewritten in place. The final side is
// not normalised, so its length follows dir's.
void orthonormalize(const Vector3& dir, Vector3& up, Vector3& side);

// out[k] = from[k] + (to[k] - from[k]) * t for the three corners of a triangle.
void lerpTriangle(Vector3 out[3], double t, const Vector3 from[3], const Vector3 to[3]);

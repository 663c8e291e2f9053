/*
 * Out-of-line vector helpers: normalisation that respects the state word, frame rebuilding and
 * blending of triangle corners.
 */
#include "math/vector3.h"

void normalize(Vector3& v) {
    if (v.state != 1) {
        return;
    }
    const float len = length(v);
    // A length below 1e-8 gives the zero vector, still marked state 2 so later calls leave it
    // alone.
    if (len < 1e-8) {
        v.x = v.y = v.z = 0.0f;
    } else {
        v.x /= len;
        v.y /= len;
        v.z /= len;
    }
    v.state = 2;
}

void orthonormalize(const Vector3& dir, Vector3& up, Vector3& side) {
    side = cross(dir, up);
    normalize(side);
    up = cross(side, dir);
    normalize(up);
    side = cross(dir, up);
    normalize(side);
    up = cross(side, dir);
    normalize(up);
    side = cross(dir, up);
}

void lerpTriangle(Vector3 out[3], double t, const Vector3 from[3], const Vector3 to[3]) {
    const float tf = static_cast<float>(t);
    for (int k = 0; k < 3; ++k) {
        out[k] = add(from[k], scale(subtract(to[k], from[k]), tf));
    }
}

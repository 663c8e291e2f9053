#include "math/vector3.h"

#include <cmath>

namespace {

bool eitherUndefined(const Vector3& a, const Vector3& b) { return a.state == 0 || b.state == 0; }

} // namespace

Vector3 add(const Vector3& a, const Vector3& b) {
    if (eitherUndefined(a, b)) {
        return Vector3();
    }
    return Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}

Vector3 subtract(const Vector3& a, const Vector3& b) {
    if (eitherUndefined(a, b)) {
        return Vector3();
    }
    return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}

Vector3 cross(const Vector3& a, const Vector3& b) {
    if (eitherUndefined(a, b)) {
        return Vector3();
    }
    return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

Vector3 scale(const Vector3& v, float s) {
    if (v.state == 0) {
        return Vector3();
    }
    Vector3 r(v.x * s, v.y * s, v.z * s);
    r.state = v.state;
    return r;
}

Vector3 negate(const Vector3& v) {
    if (v.state == 0) {
        return Vector3();
    }
    Vector3 r(-v.x, -v.y, -v.z);
    r.state = v.state;
    return r;
}

void normalize(Vector3& v) {
    if (v.state != 1) {
        return;
    }
    const float len = length(v);
    if (len < 1e-8) {
        v.x = v.y = v.z = 0.0f;
    } else {
        v.x /= len;
        v.y /= len;
        v.z /= len;
    }
    v.state = 2;
}

float squareRoot(float f) { return std::sqrt(f); }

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

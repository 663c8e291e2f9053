// A cube of side 10 with a square pyramid on each face (apex 8.5 from the centre), each triangle
// shaded flat by how far it faces the eye's direction from the origin. The water scene's bouncing
// glass cube is drawn with it, once solid and once as an additive glow.
#pragma once

#include "math/vector3.h"

#include <cstdint>

constexpr int32_t kShadedCubeTriangles = 24;

struct ShadedCubeTriangle {
    float rgba[4];
    Vector3 corners[3];
};

// The 24 triangles in drawing order, face by face (+z, +x, -z, -x, +y, -y), with their colours:
// base colour times the squared facing max(n . normalize(eye), 0.35), alpha 0.4. With
// redVariant 1 the two base colours are red instead of grey and blue.
void shadedCubeTriangles(const Vector3& eye, double brightness, int32_t redVariant,
                         ShadedCubeTriangle out[kShadedCubeTriangles]);

// One GL_TRIANGLES batch of the 24 triangles, without normals, culling off meanwhile; culling is
// on afterwards and the last triangle's colour stays current.
void drawShadedCube(const Vector3& eye, double brightness, int32_t redVariant);

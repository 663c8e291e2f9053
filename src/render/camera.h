// Scene camera, light 0 and material colours of the DemoContext, and the CPU-side queries on
// loaded meshes that scenes use to place things on surfaces: object world matrices, transformed
// vertices and triangles, and ray picks against one object.
#pragma once

#include "math/geometry.h"
#include "math/matrix4.h"
#include "math/vector3.h"

#include <cstdint>
#include <vector>

struct DemoContext;

struct RayHit {
    double t = 0.0; // in multiples of the ray direction
    int32_t face = 0;
};

// Stores eye, target and up (narrowed to float).
void setCamera(DemoContext& ctx, const double* eyeX, const double* eyeY, const double* eyeZ,
               const double* targetX, const double* targetY, const double* targetZ,
               const double* upX, const double* upY, const double* upZ);
// gluLookAt of the scene camera on the current matrix.
void applyCamera(DemoContext& ctx);
// Directional light 0 from lightPosition, the light-model ambient colour; lighting on.
void applyLight(DemoContext& ctx);
// Ambient and diffuse material colours with alpha `fade`, through colour material.
void applyMaterialColours(DemoContext& ctx);
// How far the eye moved along the view direction since previousCamera, scaled by 0.001 / scale.
// 0 when scale is not positive or the result is not finite.
double viewDepthFactor(DemoContext& ctx, const double* scale);

// Object j's transform at the animation time as drawMeshWithEffect composes it, but without the
// basis override and with the uniform scale objectScale.x. Row-major, for column vectors.
void objectWorldMatrix(DemoContext& ctx, int32_t meshSlot, int32_t objectIndex, double time,
                       Matrix4& out);

// Queries on a mesh slot. An object, face or vertex index the mesh does not have reads as empty:
// no faces, zero indices, the origin.
int32_t meshObjectCount(DemoContext& ctx, int32_t meshSlot);
int32_t meshFaceCount(DemoContext& ctx, int32_t meshSlot, int32_t objectIndex);
void meshFace(DemoContext& ctx, int32_t meshSlot, int32_t objectIndex, int32_t face, uint16_t* a,
              uint16_t* b, uint16_t* c);
// The stored (object-space) normal; the matrix is not applied.
void meshVertexNormal(DemoContext& ctx, int32_t meshSlot, int32_t objectIndex, int32_t vertex,
                      const Matrix4& ignored, Vector3& out);
void meshWorldVertex(DemoContext& ctx, int32_t meshSlot, int32_t objectIndex, int32_t vertex,
                     const Matrix4& matrix, Vector3& out);
void meshWorldTriangle(DemoContext& ctx, int32_t meshSlot, int32_t objectIndex, int32_t face,
                       const Matrix4& matrix, Vector3& a, Vector3& b, Vector3& c);

// Faces of the object hit in front of the ray origin (t > 0), sorted by ascending t.
int32_t rayMeshHits(DemoContext& ctx, int32_t meshSlot, int32_t objectIndex, const Matrix4& matrix,
                    const Ray& ray, std::vector<RayHit>& hits);
// The nearest hit: its point, and the mean of the face's stored vertex normals (object space,
// not renormalised).
bool rayMeshNearest(DemoContext& ctx, int32_t meshSlot, int32_t objectIndex, const Matrix4& matrix,
                    const Ray& ray, Vector3& point, Vector3& normal);
// rayMeshNearest with the object's world matrix at time 0.
bool pickSurface(DemoContext& ctx, int32_t meshSlot, int32_t objectIndex, const Ray& ray,
                 Vector3& point, Vector3& normal);
